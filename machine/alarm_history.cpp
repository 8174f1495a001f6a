/*
 * Keeps a bounded log of alarm intervals and converts it to and from text. Observe drives it from
 * the stream of error codes: the last entry, while it has no end, is the current alarm, so no
 * separate flag is kept. FormatAlarmHistory and ParseAlarmHistory share one line format, and the
 * constructor takes a parsed deque back in.
 */
#include "machine/alarm_history.h"

#include <algorithm>
#include <charconv>
#include <utility>

AlarmHistory::AlarmHistory(std::deque<AlarmEntry> entries) : m_entries(std::move(entries)) {
  while (m_entries.size() > kMax) m_entries.pop_front();
}

bool AlarmHistory::Observe(uint8_t code, int64_t nowMs) {
  const bool on = !m_entries.empty() && !m_entries.back().endMs;
  if (on && m_entries.back().code == code) return false;
  if (!on && code == 0) return false;
  // A clock set back never makes an alarm end before it began.
  if (on) m_entries.back().endMs = std::max(nowMs, m_entries.back().startMs);
  // A direct change from 5 to 7 closes 5 and opens 7 in the same call; a change to 0 only closes.
  if (code != 0) {
    m_entries.push_back({code, nowMs, std::nullopt});
    if (m_entries.size() > kMax) m_entries.pop_front();
  }
  return true;
}

std::string FormatAlarmHistory(const std::deque<AlarmEntry>& entries) {
  std::string text;
  for (const AlarmEntry& e : entries) {
    text += std::to_string(e.code) + ' ' + std::to_string(e.startMs) + ' ' +
            (e.endMs ? std::to_string(*e.endMs) : std::string("-")) + '\n';
  }
  return text;
}

namespace {

bool ReadInt(std::string_view text, int64_t* value) {
  if (text.empty()) return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Overflow sets ec, and the ptr test refuses trailing characters, as in "12x".
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

std::optional<std::deque<AlarmEntry>> ParseAlarmHistory(std::string_view text) {
  std::deque<AlarmEntry> entries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Each line needs its newline, so a text cut off mid-line is refused whole.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::string_view fields[3];
    for (auto& field : fields) {
      const std::size_t space = line.find(' ');
      field = line.substr(0, space);
      line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    int64_t code = 0, start = 0, stop = 0;
    if (!line.empty() || !ReadInt(fields[0], &code) || code < 1 || code > 255 ||
        !ReadInt(fields[1], &start))
      return std::nullopt;
    AlarmEntry e{static_cast<uint8_t>(code), start, std::nullopt};
    if (fields[2] != "-") {
      if (!ReadInt(fields[2], &stop) || stop < start) return std::nullopt;
      e.endMs = stop;
    }
    // Looks at the entry before this one, so only the last line may have "-" as its end.
    if (!entries.empty() && !entries.back().endMs) return std::nullopt;
    if (entries.size() == AlarmHistory::kMax) return std::nullopt;
    entries.push_back(e);
  }
  return entries;
}
