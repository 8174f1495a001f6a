/*
 * Formats the hour and minute of a replaceable clock, held in one function-local static that
 * MyTime reads and SetTimeSource replaces.
 */
#include "util/time_of_day.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace {

TimeSource& CurrentTimeSource() {
  static TimeSource source;
  return source;
}

TimeOfDay SystemTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  return {local.tm_hour, local.tm_min};
}

}  // namespace

std::string MyTime() {
  const TimeSource& source = CurrentTimeSource();
  // An empty function tests false and selects the system clock; 9 and 5 become "09:05".
  const TimeOfDay t = source ? source() : SystemTimeOfDay();
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
  return std::string(buf, static_cast<std::size_t>(n));
}

void SetTimeSource(TimeSource source) { CurrentTimeSource() = std::move(source); }
