/*
 * Turns each event into one bounded, printable line and hands it to the installed sink or to
 * stderr. Writef formats its arguments and passes the text to Write, which settles the priority
 * and has FormatLine put a time stamp or a journal prefix in front and Printable escape and cut
 * the rest. WriteText goes its own way: it adds no program name and writes to stderr even when a
 * sink is set. One mutex guards the name, the sink and the output.
 */
#include "util/event_log.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace event_log {
namespace {

// Audio and MQTT threads may log too: one mutex keeps lines whole.
std::mutex g_mutex;
std::string g_name = "tarnex";
// Empty means stderr. Read and replaced only under g_mutex.
Sink g_sink;

// Asked per line (one fstat): stderr may be redirected after the start.
bool StderrIsJournal() { return IsJournalStream(std::getenv("JOURNAL_STREAM"), 2); }

// How a line is recognised: by its start, or by a part anywhere in it.
struct PriorityRule {
  std::string_view text;
  bool anywhere;
  Priority priority;
};

// clang-format off
constexpr PriorityRule kPriorityRules[] = {
    // The cleared alarm first: it is good news.
    {"controller error 0: ",          false, Priority::Info},
    {"cannot save ",                  false, Priority::Error},
    {"not saving ",                   false, Priority::Error},
    {"cannot read ",                  false, Priority::Error},
    {"cannot remove ",                false, Priority::Error},
    {"cannot bind local port ",       false, Priority::Error},
    {" is not a file: ",              true,  Priority::Error},
    {"link lost",                     false, Priority::Warning},
    {"controller error ",             false, Priority::Warning},
    {"no sound: ",                    false, Priority::Warning},
    {"MQTT: not publishing",          false, Priority::Warning},
    {"MQTT: cannot connect",          false, Priority::Warning},
    {"MQTT: connection to ",          false, Priority::Warning},
    {" not used: ",                   true,  Priority::Warning},
    {": lines that are neither ",     true,  Priority::Warning},
    {" without a number read as 0",   true,  Priority::Warning},
    {" is not a usable factor",       true,  Priority::Warning},
    {"left by an unfinished save",    true,  Priority::Warning},
    {"(arrow drawn instead)",         true,  Priority::Warning},
    {": the panel would stand off the screen", true, Priority::Warning},
    {" larger than its monitor",      true,  Priority::Warning},
    {"cannot tell the service manager", false, Priority::Warning},
};
// clang-format on

// Length of the UTF-8 sequence at text[i], 0 when it is not a valid one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  // char may be signed, and bytes from 0x80 up would then compare as negative numbers.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms. They end in the last branch, as does
  // a continuation byte with no lead before it.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused here, before the reads below could pass
  // that end.
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

void SetProgramName(std::string_view name) {
  std::lock_guard lock(g_mutex);
  g_name = name;
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own struct, where localtime would share a static one between the logging
  // threads.
  localtime_r(&now, &local);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

Priority PriorityOf(std::string_view text) {
  // The first matching rule wins, so a longer start must stand above a shorter one: "controller
  // error 0: ..." is Info, while "controller error 12: ..." falls through to the later rule and is
  // Warning.
  for (const PriorityRule& rule : kPriorityRules) {
    const bool found = rule.anywhere ? text.find(rule.text) != std::string_view::npos
                                     : text.substr(0, rule.text.size()) == rule.text;
    if (found) return rule.priority;
  }
  return Priority::Info;
}

std::string Printable(std::string_view text, std::size_t maxBytes) {
  std::string out;
  // Where each piece (a character or an escape) ends, in `out` and in
  // `text`: a cut goes back to one of these.
  std::vector<std::pair<std::size_t, std::size_t>> ends{{0, 0}};
  std::size_t i = 0;
  // Stops at the first piece that passes maxBytes, so a huge text costs no more work than the
  // limit allows.
  while (i < text.size() && out.size() <= maxBytes) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      i += 1;
    } else if (const std::size_t n = b >= 0x80 ? Utf8Length(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      char escape[8];
      // Only this one byte is escaped; decoding starts again at the next, so a broken sequence
      // does not swallow valid characters after it.
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
      i += 1;
    }
    ends.emplace_back(out.size(), i);
  }
  if (i == text.size() && out.size() <= maxBytes) return out;
  // Cut: the longest start that leaves room for the note.
  for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
    // The note is rebuilt at each step because its length depends on the digits of the count. With
    // maxBytes 20 and 30 letters "a", the walk goes back to 4 letters: "aaaa [26 more bytes]" is
    // exactly 20 bytes.
    const std::string note = " [" + std::to_string(text.size() - end->second) + " more bytes]";
    if (end->first + note.size() <= maxBytes) {
      out.resize(end->first);
      return out + note;
    }
  }
  // Not even the note fits in maxBytes.
  return {};
}

std::string Quoted(std::string_view value) { return "\"" + Printable(value, 200) + "\""; }

bool IsJournalStream(const char* journalStream, int fd) {
  if (!journalStream) return false;
  unsigned long long device = 0, inode = 0;
  int end = 0;
  // %n is not counted in sscanf's result, so 2 means both numbers were read; `end` then exposes
  // trailing characters, as in "8:12x".
  if (std::sscanf(journalStream, "%llu:%llu%n", &device, &inode, &end) != 2 ||
      journalStream[end] != '\0')
    return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device &&
         static_cast<unsigned long long>(st.st_ino) == inode;
}

std::string FormatLine(std::string_view program, std::string_view text, bool journal) {
  return FormatLine(program, text, journal, PriorityOf(text));
}

std::string FormatLine(std::string_view program, std::string_view text, bool journal,
                       Priority priority) {
  std::string line;
  if (journal) {
    line = "<" + std::to_string(static_cast<int>(priority)) + ">";
  } else {
    line = TimeStamp();
    line += ' ';
  }
  line += program;
  line += ": ";
  // One byte is kept for the newline that Write adds. After "<4>tarnex: " (11 bytes) the text may
  // take 4084.
  line += Printable(text, kMaxLineBytes - 1 - line.size());
  return line;
}

void Write(std::string_view text) { Write(PriorityOf(text), text); }

void Write(Priority priority, std::string_view text) {
  const bool journal = StderrIsJournal();
  std::lock_guard lock(g_mutex);
  std::string line = FormatLine(g_name, text, journal, priority);
  if (g_sink) {
    // Called with g_mutex held and without the newline: a sink that logs or calls SetSink itself
    // would deadlock.
    g_sink(line);
    return;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void WriteText(Priority priority, std::string_view text) {
  std::string out;
  if (StderrIsJournal()) {
    const std::string prefix = "<" + std::to_string(static_cast<int>(priority)) + ">";
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      // "a\n\nb" gives two prefixed lines; the empty one between them is skipped.
      if (end > start)
        out += prefix +
               Printable(text.substr(start, end - start), kMaxLineBytes - 1 - prefix.size()) + '\n';
      start = end + 1;
    }
  } else {
    out = text;
  }
  std::lock_guard lock(g_mutex);
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void Writef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it runs on a copy and `args` stays fresh for
  // the real one.
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // One byte more than the length, for the terminating NUL. A format error (negative n) still logs
  // a line, with empty text.
  std::vector<char> text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  Write(std::string_view(text.data(), n > 0 ? static_cast<size_t>(n) : 0));
}

Sink SetSink(Sink sink) {
  std::lock_guard lock(g_mutex);
  // Write calls the sink under the same lock, so once this returns no call into the previous sink
  // is still running.
  return std::exchange(g_sink, std::move(sink));
}

}  // namespace event_log
