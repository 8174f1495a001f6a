// The controller's alarms as they came and went: the last kMax changes of
// its error code, each with its start and, once over, its end. Kept across
// restarts in a small text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

struct AlarmEntry {
  uint8_t code = 0;
  int64_t startMs = 0;           // UTC, milliseconds since 1970
  std::optional<int64_t> endMs;  // none while the alarm is still on
  friend bool operator==(const AlarmEntry&, const AlarmEntry&) = default;
};

class AlarmHistory {
 public:
  static constexpr std::size_t kMax = 100;

  AlarmHistory() = default;
  // Entries as read back from the file, oldest first; only the newest kMax
  // are kept. An entry still on at the end goes on as the current alarm.
  explicit AlarmHistory(std::deque<AlarmEntry> entries);

  // The error code of a status frame that arrived at `nowMs`. Code 0 is
  // "Ok": no alarm. True when the history changed.
  bool Observe(uint8_t code, int64_t nowMs);

  const std::deque<AlarmEntry>& Entries() const { return m_entries; }  // oldest first

 private:
  std::deque<AlarmEntry> m_entries;
};

// One line per entry, oldest first: "CODE START_MS END_MS", END_MS "-"
// while the alarm is on.
std::string FormatAlarmHistory(const std::deque<AlarmEntry>& entries);
// nullopt for a text that is not a whole history file (a line that is not
// three fields, a code over 255, an end before its start, an entry still
// on before the last one, more than kMax lines).
std::optional<std::deque<AlarmEntry>> ParseAlarmHistory(std::string_view text);
