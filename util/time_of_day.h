// The time of day the panel shows, from a clock that tests can replace.
#pragma once

#include <functional>
#include <string>

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
};
using TimeSource = std::function<TimeOfDay()>;

// Local time of day as "HH:MM".
std::string MyTime();
// Installs a clock for MyTime; an empty function restores the system clock.
void SetTimeSource(TimeSource source);
