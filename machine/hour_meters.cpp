/*
 * Turns the length of each tick into running seconds per meter, and converts the totals to and
 * from a text of key=value lines. Add holds back the milliseconds short of a second in
 * m_pendingMs, so the text carries whole seconds only. The keys, Field, the running flags and
 * m_pendingMs share one index order; a new meter needs the same place in each.
 */
#include "machine/hour_meters.h"

#include <charconv>

namespace {

constexpr const char* kKeys[] = {"panel_on_s", "link_up_s", "spindle_s", "feed_s"};

int64_t* Field(HourMeters& m, std::size_t i) {
  int64_t* fields[] = {&m.panelOn, &m.linkUp, &m.spindle, &m.feed};
  return fields[i];
}

}  // namespace

void HourCounter::Add(int64_t elapsedMs, bool linkUp, bool spindleRunning, bool feedRunning) {
  if (elapsedMs <= 0) return;
  if (elapsedMs > kMaxStepMs) elapsedMs = kMaxStepMs;
  const bool running[] = {true, linkUp, spindleRunning, feedRunning};
  for (std::size_t i = 0; i < m_pendingMs.size(); ++i) {
    if (!running[i]) continue;
    // Two steps of 700 ms give 1400: one second goes to the meter and 400 ms wait for the next
    // step.
    m_pendingMs[i] += elapsedMs;
    *Field(m_meters, i) += m_pendingMs[i] / 1000;
    m_pendingMs[i] %= 1000;
  }
}

std::string FormatHourMeters(const HourMeters& m) {
  std::string text;
  // Field hands out mutable pointers, so it gets a copy of the const argument.
  HourMeters copy = m;
  for (std::size_t i = 0; i < std::size(kKeys); ++i)
    text += std::string(kKeys[i]) + "=" + std::to_string(*Field(copy, i)) + "\n";
  return text;
}

std::optional<HourMeters> ParseHourMeters(std::string_view text) {
  HourMeters m;
  bool seen[std::size(kKeys)] = {};
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // a last line without its end
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    std::size_t i = 0;
    while (i < std::size(kKeys) && key != kKeys[i]) ++i;
    if (i == std::size(kKeys) || seen[i] || value.empty()) return std::nullopt;
    int64_t seconds = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // from_chars stops at the first character it cannot use, so 12x leaves ptr short of the end; a
    // minus sign does parse, hence the test below zero.
    if (ec != std::errc() || ptr != value.data() + value.size() || seconds < 0) return std::nullopt;
    *Field(m, i) = seconds;
    seen[i] = true;
  }
  for (const bool s : seen)
    if (!s) return std::nullopt;
  return m;
}
