/*
 * Checks how log lines are built: time stamp or priority in front, escaping, the length limit and
 * the choice between the two forms. Tests that need only the text of a line call the formatting
 * functions directly or collect lines in a LogCapture. Tests of what really reaches stderr fork a
 * child, point its fd 2 at an unlinked temporary file and set JOURNAL_STREAM before anything is
 * written. DevIno builds that variable's value, either naming the file or missing it by one inode,
 * which decides the form expected. Qt's messages take the same route once the handler is installed
 * in the child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/forked_check.h"
#include "support/log_capture.h"
#include "util/event_log.h"
#include "util/qt_messages.h"

// The expected shape doubles as a mask: 'd' can stand for a digit because the fixed part, "tarnex:
// link lost", has no 'd' of its own.
TEST(EventLog, OneStampedLineNamedAfterTheProgram) {
  LogCapture log;
  event_log::Write("link lost");
  event_log::Writef("port %d: %s", 9999, "in use");
  // Fatal on failure, since the lines are indexed below.
  ASSERT_EQ(log.lines().size(), 2u);
  // "YYYY-MM-DD HH:MM:SS tarnex: link lost": digits where the stamp has them.
  const std::string shape = "dddd-dd-dd dd:dd:dd tarnex: link lost";
  const std::string& line = log.lines()[0];
  // Equal sizes keep the index into `line` in range in the loop, which runs over `shape`.
  ASSERT_EQ(line.size(), shape.size()) << line;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd')
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i]))) << line;
    else
      EXPECT_EQ(line[i], shape[i]) << line;
  }
  EXPECT_NE(log.lines()[1].find("tarnex: port 9999: in use"), std::string::npos);
}

// Captures nest: the inner one takes the lines while it lives. The outer one must end with one
// line, not two, which shows both that "inner" never reached it and that it receives again after
// the block.
TEST(EventLog, CaptureRestoresThePreviousSink) {
  LogCapture outer;
  {
    LogCapture inner;
    event_log::Write("inner");
    EXPECT_EQ(inner.lines().size(), 1u);
  }
  event_log::Write("outer");
  ASSERT_EQ(outer.lines().size(), 1u);
  EXPECT_NE(outer.lines()[0].find("outer"), std::string::npos);
}

// clang-format off
TEST(EventLog, PrintableEscapesWhatIsNotTextAndKeepsUtf8) {
  // A sequence that is not valid UTF-8 is escaped byte by byte, so a cut euro sign gives \xE2\x82
  // and not one replacement mark. The row with a NUL passes its length, 8, because a std::string
  // made from the bare literal would stop at the NUL.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain ASCII ~",                 "plain ASCII ~"},
      {"tab\there",                      "tab\\x09here"},
      {"line\nfeed\r",                   "line\\x0Afeed\\x0D"},
      {std::string("nul\0byte", 8),      "nul\\x00byte"},
      {"del\x7f",                        "del\\x7F"},
      {"esc \x1b[31m",                   "esc \\x1B[31m"},
      {"\xc2\xb5m and \xe2\x82\xac",     "\xc2\xb5m and \xe2\x82\xac"},   // µ, €
      {"\xf0\x9f\x94\xa7",               "\xf0\x9f\x94\xa7"},             // four bytes
      {"lone \xff byte",                 "lone \\xFF byte"},
      {"cut \xe2\x82",                   "cut \\xE2\\x82"},               // sequence cut short
      {"overlong \xc0\xaf",              "overlong \\xC0\\xAF"},
      {"surrogate \xed\xa0\x80",         "surrogate \\xED\\xA0\\x80"},
      {"above U+10FFFF \xf4\x90\x80\x80", "above U+10FFFF \\xF4\\x90\\x80\\x80"},
      {"stray continuation \x80",        "stray continuation \\x80"},
  };
  // The limit of 100 is well above the longest result here, so these rows test escaping without
  // any cutting.
  for (const auto& c : cases) EXPECT_EQ(event_log::Printable(c.in, 100), c.out) << c.out;
}
// clang-format on

TEST(EventLog, PrintableCutsAtACharacterAndSaysHowMuchWasLeft) {
  EXPECT_EQ(event_log::Printable("0123456789", 10), "0123456789");
  // The note counts towards the limit: " [86 more bytes]" takes 16 of the 30 bytes, which leaves
  // 14 for the text, and 100 - 14 = 86.
  EXPECT_EQ(event_log::Printable(std::string(100, 'a'), 30),
            std::string(14, 'a') + " [86 more bytes]");
  // Three-byte characters: never half of one.
  std::string euros;
  for (int i = 0; i < 20; ++i) euros += "\xe2\x82\xac";
  // 20 characters make 60 bytes. The note takes 16 of the 24, and the 8 left hold two whole
  // characters (6 bytes), so 54 remain and the result is 22 bytes long, under the limit. The count
  // is of input bytes: in the next check one escape fills 4 places but stands for one byte, hence
  // 19 of 20 left.
  const std::string cut = event_log::Printable(euros, 24);
  EXPECT_EQ(cut, "\xe2\x82\xac\xe2\x82\xac [54 more bytes]");
  // An escape is never split either.
  EXPECT_EQ(event_log::Printable(std::string(20, '\x01'), 22), "\\x01 [19 more bytes]");
}

TEST(EventLog, NoLineIsLongerThanFourKibAndNoneCarriesRawBytes) {
  LogCapture log;
  event_log::Write(std::string(10 * 1024 * 1024, 'x'));
  std::string binary;
  // In ascending order no lead byte is followed by a continuation byte, so nothing from 0x80 up
  // forms valid UTF-8. Every such byte has to be escaped, which is why the check below may demand
  // plain ASCII.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  event_log::Write("value " + binary);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].size(), event_log::kMaxLineBytes - 1);  // the newline is the last
  EXPECT_NE(log.lines()[0].find(" more bytes]"), std::string::npos);
  for (unsigned char c : log.lines()[1]) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
}

TEST(EventLog, QuotedValueIsShortPrintableAndQuoted) {
  EXPECT_EQ(event_log::Quoted("127.0.0.1"), "\"127.0.0.1\"");
  EXPECT_EQ(event_log::Quoted("a\x01"), "\"a\\x01\"");
  const std::string q = event_log::Quoted(std::string(5000, 'v'));
  // At most 200 bytes of value plus the two quotes; the note on what was cut stands inside the
  // quotes.
  EXPECT_LE(q.size(), 202u);
  EXPECT_NE(q.find("more bytes]\""), std::string::npos);
}

// The texts the panel writes, by the table that decides their priority.
// The core tests check the same for lines its handlers really write.
TEST(EventLog, PriorityFollowsWhatTheLineSays) {
  using P = event_log::Priority;
  // Several rows differ little on purpose. "cannot save" is an error but "cannot tell the service
  // manager" a warning; controller error 5 is a warning but error 0 information; a missing picture
  // is a warning but a missing Data.txt information. The last row speaks of saving that failed
  // without being such a message. A changed or new rule must keep these apart.
  const struct {
    const char* text;
    P priority;
  } cases[] = {
      {"cannot save /var/lib/tarnex/Data.txt: Permission denied", P::Error},
      {"not saving /d/Data.txt: it could not be read at start, and its contents would be lost",
       P::Error},
      {"cannot read /d/Data.txt: not a regular file; it is left as it is and not saved to",
       P::Error},
      {"cannot read /etc/tarnex/Tarnex.ini (Permission denied): built-in defaults", P::Error},
      {"/d/Tarnex.ini is not a file: built-in defaults", P::Error},
      {"cannot bind local port 9999: The bound address is already in use", P::Error},
      {"cannot remove /d/Data.txt.tmp", P::Error},
      {"link lost: no status frame from 127.0.0.1 for 1 s", P::Warning},
      {"link lost: no status frame from 127.0.0.1 yet", P::Warning},
      {"controller error 5: Nood STOP is ingedrukt", P::Warning},
      {"controller error 0: Ok", P::Info},
      {"Link/Timeout=\"5\" not used: unknown key", P::Warning},
      {"/d/Tarnex.ini: lines that are neither [Section] nor Key=value were skipped", P::Warning},
      {"/d/Data.txt: 2 line(s) without a number read as 0", P::Warning},
      {"/d/YDS-calibratie.txt: line 2 is not a usable factor; factor kept", P::Warning},
      {"removed 1 temporary file(s) of /d/Data.txt left by an unfinished save", P::Warning},
      {"pictures: sp_normal.bmp missing (arrow drawn instead), sp_black.bmp read", P::Warning},
      {"no sound: no output device (click.mp3 read)", P::Warning},
      {"MQTT: cannot connect to broker:1883 (refused); retrying", P::Warning},
      {"MQTT: connection to broker:1883 lost (timeout); reconnecting", P::Warning},
      {"cannot tell the service manager that the panel is ready: refused", P::Warning},
      {"link up: first status frame from 127.0.0.1", P::Info},
      {"link restored: status frames from 127.0.0.1 again after 1.5 s lost", P::Info},
      {"slot 1 saved: +012.500", P::Info},
      {"SIGTERM: stopping", P::Info},
      {"settings read from /etc/tarnex/Tarnex.ini", P::Info},
      {"/d/Data.txt missing: starting with empty slots", P::Info},
      {"a line saying that nothing could not be saved", P::Info},
  };
  for (const auto& c : cases) EXPECT_EQ(event_log::PriorityOf(c.text), c.priority) << c.text;
}

// The last argument of FormatLine selects the journal form. The number in angle brackets is the
// syslog level: 3 error, 4 warning, 6 information.
TEST(EventLog, JournalLinesCarryThePriorityAndNoTimeStamp) {
  EXPECT_EQ(event_log::FormatLine("tarnex", "link lost: no status frame from 127.0.0.1 yet", true),
            "<4>tarnex: link lost: no status frame from 127.0.0.1 yet");
  EXPECT_EQ(event_log::FormatLine("tarnex", "cannot save /d/Data.txt: full", true),
            "<3>tarnex: cannot save /d/Data.txt: full");
  EXPECT_EQ(event_log::FormatLine("tarnex-sim", "a\nb", true), "<6>tarnex-sim: a\\x0Ab");
  const std::string plain = event_log::FormatLine("tarnex", "link lost", false);
  // The stamp "YYYY-MM-DD HH:MM:SS" is 19 characters long, so the rest starts at 19 whatever the
  // time.
  EXPECT_EQ(plain.substr(19), " tarnex: link lost");
  // The priority and the program name count towards the limit too; the byte kept free is for the
  // newline.
  EXPECT_EQ(event_log::FormatLine("tarnex", std::string(8000, 'x'), true).size(),
            event_log::kMaxLineBytes - 1);
}

namespace {

// Device and inode of the open file as "device:inode", the form systemd gives JOURNAL_STREAM. A
// non-zero offset yields a well-formed value that names another inode.
std::string DevIno(int fd, long long inodeOffset = 0) {
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return std::to_string(st.st_dev) + ":" +
         std::to_string(static_cast<long long>(st.st_ino) + inodeOffset);
}

// In a child: stderr to a fresh file, JOURNAL_STREAM as made by `stream`
// from that file's fd, one line written; returns what the file holds.
std::string StderrAfterOneLine(const std::function<std::string(int)>& stream) {
  // Forked because the changed fd 2 and environment would otherwise stay with the tests that
  // follow.
  const ForkedResult r = RunForked([&] {
    // An array and not a pointer to a literal, as mkstemp writes the final name into it. The file
    // is unlinked at once and lives on through its descriptor, so nothing is left behind.
    char path[] = "/tmp/tarnex-journal-XXXXXX";
    const int fd = ::mkstemp(path);
    ::unlink(path);
    ::dup2(fd, 2);
    ::setenv("JOURNAL_STREAM", stream(fd).c_str(), 1);
    event_log::Write("cannot save /d/Data.txt: disk full");
    std::string text(4096, '\0');
    // Reads from offset 0 explicitly: fd and fd 2 share one file position, which the write has
    // moved to the end.
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    // A failed read gives -1, which must not become a huge size; it counts as empty text.
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
  });
  // EXPECT, since gtest's ASSERT macros only work in functions that return void.
  EXPECT_TRUE(r.finished) << r.failure;
  return r.report;
}

}  // namespace

TEST(EventLog, JournalStreamMustNameStderrItself) {
  char path[] = "/tmp/tarnex-journal-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  const std::string same = DevIno(fd);
  // Near misses: a trailing or leading colon, or one digit more, must not pass as the file's own
  // value.
  const struct {
    std::string value;
    bool journal;
  } cases[] = {
      {same, true},        {"", false},         {"journal", false},
      {same + ":", false}, {same + "0", false}, {DevIno(fd, 1), false},
      {":" + same, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(event_log::IsJournalStream(c.value.c_str(), fd), c.journal) << c.value;
  // Null is what getenv returns when the variable is not set.
  EXPECT_FALSE(event_log::IsJournalStream(nullptr, fd));
  ::close(fd);
}

TEST(EventLog, UnderTheJournalStderrGetsPrioritiesElsewhereTimeStamps) {
  EXPECT_EQ(StderrAfterOneLine([](int fd) { return DevIno(fd); }),
            "<3>tarnex: cannot save /d/Data.txt: disk full\n");
  // Another file (what a shell redirect in the unit would leave): plain.
  const std::string plain = StderrAfterOneLine([](int fd) { return DevIno(fd, 1); });
  // Checked first and fatally, so that substr(19) below cannot throw on a shorter text.
  ASSERT_EQ(plain.size(), 19 + std::string(" tarnex: cannot save /d/Data.txt: disk full\n").size())
      << plain;
  EXPECT_EQ(plain.substr(19), " tarnex: cannot save /d/Data.txt: disk full\n");
}

namespace {

// In a child: stderr to a fresh file, JOURNAL_STREAM naming it (or not),
// Qt's messages to the log; returns what `write` left in the file.
std::string StderrOf(const std::function<void()>& write, bool journal) {
  const ForkedResult r = RunForked([&] {
    char path[] = "/tmp/tarnex-journal-XXXXXX";
    const int fd = ::mkstemp(path);
    ::unlink(path);
    ::dup2(fd, 2);
    ::setenv("JOURNAL_STREAM", DevIno(fd, journal ? 0 : 1).c_str(), 1);
    ::unsetenv("QT_MESSAGE_PATTERN");
    // Installed only after QT_MESSAGE_PATTERN is gone, because a pattern from the caller's
    // environment could change the text Qt puts round a message.
    event_log::InstallQtMessageHandler();
    write();
    std::string text(16384, '\0');
    const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
  });
  EXPECT_TRUE(r.finished) << r.failure;
  return r.report;
}

}  // namespace

// A category as Qt's platform plugin has one.
Q_LOGGING_CATEGORY(lcXcb, "qt.qpa.xcb")

// Qt's own messages: the priority from the message's type (never from the
// table), the category in front as Qt writes it, escaped and cut.
TEST(QtMessages, UnderTheJournalEachLineCarriesThePriorityOfItsType) {
  const std::string tooLong(10000, 'q');
  // The qInfo row begins with "cannot read", which the text table rates as an error in the panel's
  // own lines, yet it stays at 6. In the long row 11 bytes of prefix, 4066 of text and 18 of note
  // make 4095, one below 4 KiB, and 10000 - 4066 = 5934.
  const struct {
    std::function<void()> send;
    std::string line;
  } cases[] = {
      {[] { qDebug("spindle %d", 3); }, "<6>tarnex: spindle 3"},
      {[] { qInfo("cannot read /etc/x: a Qt information"); },
       "<6>tarnex: cannot read /etc/x: a Qt information"},
      {[] { qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '%s'", "/tmp/r"); },
       "<4>tarnex: QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/r'"},
      {[] { qCWarning(lcXcb, "could not connect to display"); },
       "<4>tarnex: qt.qpa.xcb: could not connect to display"},
      {[] { qCritical("line\nfeed \x1b[31m\x7f"); }, "<3>tarnex: line\\x0Afeed \\x1B[31m\\x7F"},
      {[&] { qWarning("%s", tooLong.c_str()); },
       "<4>tarnex: " + std::string(4066, 'q') + " [5934 more bytes]"},
  };
  // One child sends all messages, so the order of the lines is checked as well.
  const std::string written = StderrOf(
      [&] {
        for (const auto& c : cases) c.send();
      },
      true);
  std::size_t at = 0;
  for (const auto& c : cases) {
    const std::size_t end = std::min(written.find('\n', at), written.size());
    EXPECT_EQ(written.substr(at, end - at), c.line);
    at = end + 1;
  }
  // After the last expected line `at` stands at or past the end; anything left over would leave it
  // short of that.
  EXPECT_GE(at, written.size()) << "more lines than messages";
  // Elsewhere the time stamp, as for the panel's own lines.
  const std::string plain = StderrOf([] { qWarning("QStandardPaths: not set"); }, false);
  // The min keeps substr from throwing on a text shorter than a stamp; the comparison then simply
  // fails.
  EXPECT_EQ(plain.substr(std::min<std::size_t>(plain.size(), 19)),
            " tarnex: QStandardPaths: not set\n");
}

// qFatal: logged as critical, then the process ends as Qt ends it.
TEST(QtMessages, FatalIsCriticalAndAborts) {
  char path[] = "/tmp/tarnex-journal-XXXXXX";
  // Opened before the fork, unlike in the helpers above: the child dies in qFatal and returns no
  // report, so the parent reads the file through its own descriptor.
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  // The return type is spelled out because the body never returns, and it would otherwise be
  // deduced as void.
  const ForkedResult r = RunForked([&]() -> std::string {
    // Both limits zero, so that the intended abort leaves no core file.
    const struct rlimit noCore {};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::dup2(fd, 2);
    ::setenv("JOURNAL_STREAM", DevIno(fd).c_str(), 1);
    event_log::InstallQtMessageHandler();
    qFatal("no platform plugin %s", "xcb");
  });
  EXPECT_FALSE(r.finished);
  EXPECT_EQ(r.failure, std::string("killed by ") + ::strsignal(SIGABRT));
  std::string text(4096, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  ::close(fd);
  // Level 2, one more severe than the 3 that qCritical gets.
  EXPECT_EQ(text, "<2>tarnex: no platform plugin xcb\n");
}

// Text with a layout of its own: as it is on a terminal; under the journal
// every line with the priority, printable, and no empty ones.
TEST(EventLog, TextUnderTheJournalHasThePriorityOnEveryLine) {
  // Under the journal the tab becomes \x09, the empty second line disappears and the indent of the
  // last line stays, so four lines become three.
  const std::string text = "tarnex: unknown option '-x\ty'\n\nUsage: tarnex\n  H   first\n";
  const struct {
    bool journal;
    std::string written;
  } cases[] = {
      {false, text},
      {true, "<3>tarnex: unknown option '-x\\x09y'\n<3>Usage: tarnex\n<3>  H   first\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StderrOf([&] { event_log::WriteText(event_log::Priority::Error, text); }, c.journal),
              c.written)
        << c.journal;
}
