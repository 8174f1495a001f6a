// The hour meters and the alarm history as a running panel keeps them:
// counted on the GUI thread (command tick, status frames), kept in two
// small files next to Data.txt. The pure parts are hour_meters.h and
// alarm_history.h; this is the panel's own bookkeeping around them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/alarm_history.h"
#include "machine/hour_meters.h"

inline constexpr const char* HourMetersFileName = "hour-meters.txt";
inline constexpr const char* AlarmHistoryFileName = "alarm-history.txt";

// One of the two files: what is on disk and when it was last written.
struct RecordFile {
  // Flash wears with every write: a changed file goes out at most once per
  // kSaveGapMs, and at a clean stop.
  static constexpr int64_t kSaveGapMs = 60000;

  bool unread = false;             // there at start but unusable: never written
  std::string onDisk;              // the text last read or written
  std::optional<int64_t> triedMs;  // MonotonicMs() of the last write attempt
  bool failing = false;            // the last write failed (logged once)
  bool writing = false;            // handed to the writer, its result not back

  // Whether a changed text may be written now (at a stop, once the
  // writer has finished).
  bool mayWrite(int64_t nowMs, bool atStop) const;
};

struct ShopRecords {
  HourCounter hours;
  AlarmHistory alarms;
  // Counts the history's changes, so that a publisher can tell one.
  uint64_t alarmRevision = 0;
  uint64_t alarmsSavedRevision = 0;    // the revision the alarm file holds
  uint64_t alarmsShownRevision = 0;    // the one the diagnose view lists
  std::optional<int64_t> lastCountMs;  // MonotonicMs() of the last count
  RecordFile metersFile, alarmsFile;
};

// Whole seconds as "H:MM:SS", the hours as many digits as they need.
std::string FormatDuration(int64_t seconds);

// A line of the diagnose window's alarm list, in local time:
// "2026-12-17 09:19:02 - 09:20:14   0:01:12   73 Overstroom KoelPomp",
// "actief" in place of the end and duration while the alarm is on.
std::string AlarmLine(const AlarmEntry& e);
