// Running hours a shop plans maintenance by: the panel on, the link up,
// the spindle running, the feed running. Counted from what the panel
// knows at each tick and kept across restarts in a small text file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HourMeters {
  int64_t panelOn = 0;  // seconds
  int64_t linkUp = 0;
  int64_t spindle = 0;
  int64_t feed = 0;
  friend bool operator==(const HourMeters&, const HourMeters&) = default;
};

// Adds up time in milliseconds and shows it in whole seconds, so that many
// short ticks lose nothing to rounding.
class HourCounter {
 public:
  // The longest stretch one call counts: a machine that was suspended, or a
  // clock that jumped, adds no more than this.
  static constexpr int64_t kMaxStepMs = 60000;

  explicit HourCounter(const HourMeters& start = {}) : m_meters(start) {}

  // The `elapsedMs` that just passed, in the state given.
  void Add(int64_t elapsedMs, bool linkUp, bool spindleRunning, bool feedRunning);
  const HourMeters& Meters() const { return m_meters; }

 private:
  HourMeters m_meters;
  std::array<int64_t, 4> m_pendingMs{};
};

// "panel_on_s=N" and so on, one per line, in a fixed order.
std::string FormatHourMeters(const HourMeters& m);
// nullopt for a text that is not a whole meter file: each of the four
// keys exactly once, each a decimal count of seconds from 0, nothing else.
std::optional<HourMeters> ParseHourMeters(std::string_view text);
