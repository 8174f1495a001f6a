// What the panel publishes about itself: a snapshot of the shown status,
// its JSON text, and the pace of publishing. Pure: no broker, no clock.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/u_panel.h"
#include "machine/alarm_history.h"
#include "machine/hour_meters.h"

struct StatusSnapshot {
  // X, Y, Z, D, R, S as the value boxes show them: thousandths of a
  // millimetre, of a degree for R.
  std::array<int32_t, 6> positions{};
  t_Axis activeAxis = AxNone;
  uint8_t errorCode = 255;
  bool linkUp = false;
  bool spindleRunning = false;
  bool feedRunning = false;
  t_VoedingMode feedMode = vmNummeriek;
  t_KoelMode coolantMode = kmUit;
  int32_t feedRate = 0;  // as the rate box shows it, per minute
  t_SpindelMode spindleMode = spModeSlow;
  t_SpindelDir spindleDir = spDirNormal;
  t_SpindelBrake spindleBrake = spFree;
  HourMeters hours;  // seconds
  friend bool operator==(const StatusSnapshot&, const StatusSnapshot&) = default;
};

// `errorCode` is the code the error box shows.
StatusSnapshot TakeStatusSnapshot(const PanelState& s, uint8_t errorCode,
                                  const HourMeters& hours = {});

// A JSON string literal, quotes included.
std::string JsonString(std::string_view text);

// What a dashboard shows first: "offline" while the link is lost, "alarm"
// while the controller reports an error, "moving" while the feed runs,
// "idle" otherwise.
const char* MachineState(const StatusSnapshot& snap);

// The payload's version: new keys may come, old keys keep their meaning.
inline constexpr int kStatusSchema = 1;

// One JSON object; `unixMs` is the time stamp (UTC, milliseconds).
std::string StatusJson(const StatusSnapshot& snap, std::string_view machine, int64_t unixMs);

// The alarm history as a JSON array, newest first: code, text, start and
// end (ISO 8601 UTC; end null while the alarm is on), active, and the
// duration in seconds (null while on).
std::string AlarmsJson(const std::deque<AlarmEntry>& entries);

// On change, at most every kMinGapMs; unchanged, at least every kMaxGapMs.
// The hour meters ride along: their ticking alone is no change.
class PublishPacer {
 public:
  static constexpr int64_t kMinGapMs = 200;
  static constexpr int64_t kMaxGapMs = 10000;

  // Whether the snapshot taken at `nowMs` (a steady clock) goes out now;
  // true also records it as published.
  bool due(const StatusSnapshot& snap, int64_t nowMs);

 private:
  std::optional<StatusSnapshot> m_last;
  int64_t m_lastMs = 0;
};
