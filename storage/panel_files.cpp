// Save slots, calibration factors, hour meters and alarm history on disk.
// Failures never stop the panel: they leave the current values in place
// and are reported on stderr; a save the operator asked for that did not
// reach the disk also sounds the ding.
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "machine/shop_records.h"
#include "storage/file_formats.h"
#include "storage/safe_files.h"
#include "storage/storage_handlers.h"
#include "util/event_log.h"
#include "util/number_text.h"

namespace {
// Fifteen, three, four or a hundred short lines: anything beyond this
// before they end is not a file of ours.
constexpr std::size_t kMaxReadBytes = 64 * 1024;

constexpr const char* kNotSavedTo = "it is left as it is and not saved to";

// The start of the file, when it can be read. A file that is there but
// cannot be used is reported (`ifUnusable` says what follows); the
// caller's `unread` then keeps it from being overwritten with values that
// never came from it.
// `whyNotWhole`, where given, tells a text read that is still no file of
// ours (empty when it is one).
bool ReadAtStart(const std::string& path, const std::string& shown, std::size_t lines,
                 std::string& text, bool& unread, const char* otherwise,
                 const char* ifUnusable = kNotSavedTo,
                 const std::function<std::string(const std::string&)>& whyNotWhole = {}) {
  std::string failed;
  const int removed = RemoveStaleTemporaries(path, failed);
  if (removed > 0)
    event_log::Writef("removed %d temporary file(s) of %s left by an unfinished save", removed,
                      shown.c_str());
  if (!failed.empty()) event_log::Writef("cannot remove %s", failed.c_str());

  HeadRead head = ReadFileHead(path, lines, kMaxReadBytes);
  if (head.outcome == HeadRead::Read && whyNotWhole) {
    if (std::string why = whyNotWhole(head.text); !why.empty()) {
      head.outcome = HeadRead::Unusable;
      head.problem = std::move(why);
    }
  }
  unread = head.outcome == HeadRead::Unusable;
  if (head.outcome == HeadRead::Unusable) {
    event_log::Writef("cannot read %s: %s; %s", shown.c_str(), head.problem.c_str(), ifUnusable);
    return false;
  }
  if (head.outcome == HeadRead::Missing) {
    event_log::Writef("%s missing: %s", shown.c_str(), otherwise);
    return false;
  }
  if (!head.problem.empty()) event_log::Writef("%s: %s", shown.c_str(), head.problem.c_str());
  text = std::move(head.text);
  event_log::Writef("%s read", shown.c_str());
  return true;
}

// False (and a line on stderr) when the file was not written.
bool Save(const std::string& path, const std::string& shown, bool unread,
          std::string_view contents) {
  if (unread) {
    event_log::Writef(
        "not saving %s: it could not be read at start, and its contents would be lost",
        shown.c_str());
    return false;
  }
  const std::string error = WriteFileAtomically(path, contents);
  if (error.empty()) return true;
  event_log::Writef("cannot save %s: %s", shown.c_str(), error.c_str());
  return false;
}
}  // namespace

void StorageHandlers::ReadData() {
  const std::string shown = fullPath(DataFileName);
  std::string text;
  if (!ReadAtStart(filePath(DataFileName), shown, 15, text, m_dataUnread, "save slots at 0"))
    return;
  const DataParse parsed = ParseDataFile(text);
  if (parsed.badLines > 0)
    event_log::Writef("%s: %d line(s) without a number read as 0", shown.c_str(), parsed.badLines);
  for (int slot = 1; slot <= 15; ++slot) s.SaveValue[slot] = parsed.values[slot - 1];
}

bool StorageHandlers::WriteData() {
  std::array<int32_t, 15> values{};
  for (int slot = 1; slot <= 15; ++slot) values[slot - 1] = s.SaveValue[slot];
  return Save(filePath(DataFileName), fullPath(DataFileName), m_dataUnread, FormatDataFile(values));
}

void StorageHandlers::LeesCalibratie() {
  const std::string shown = fullPath(CalFileName);
  std::string text;
  if (!ReadAtStart(filePath(CalFileName), shown, 3, text, m_calUnread, "steps per micrometre 1.0"))
    return;
  const auto factors = ParseCalFile(text);
  double* targets[3] = {&s.YStepsPerMicron, &s.DStepsPerMicron, &s.SStepsPerMicron};
  for (int i = 0; i < 3; ++i) {
    if (factors[i] && *factors[i] != 0.0)
      *targets[i] = *factors[i];
    else
      event_log::Writef("%s: line %d is not a usable factor; factor kept", shown.c_str(), i + 1);
  }
  event_log::Writef("%s: steps per micrometre Y %.8g, D %.8g, S %.8g", shown.c_str(),
                    s.YStepsPerMicron, s.DStepsPerMicron, s.SStepsPerMicron);
  // Writing the boxes runs their change handlers, which parse the shown
  // text back: from here on each factor equals what the box shows.
  v.diagnose.TbxCalY = FormatS38(s.YStepsPerMicron);
  TbxCalYChange(v.diagnose.TbxCalY);
  v.diagnose.TbxCalD = FormatS38(s.DStepsPerMicron);
  TbxCalDChange(v.diagnose.TbxCalD);
  v.diagnose.TbxCalS = FormatS38(s.SStepsPerMicron);
  TbxCalSChange(v.diagnose.TbxCalS);
}

bool StorageHandlers::SchrijfCalibratie() {
  const std::string shown = fullPath(CalFileName);
  if (!Save(filePath(CalFileName), shown, m_calUnread,
            FormatCalFile(s.YStepsPerMicron, s.DStepsPerMicron, s.SStepsPerMicron)))
    return false;
  event_log::Writef("calibration saved to %s: Y %.8g, D %.8g, S %.8g", shown.c_str(),
                    s.YStepsPerMicron, s.DStepsPerMicron, s.SStepsPerMicron);
  return true;
}

// ------------------------------------------- hour meters and alarm history

namespace {
constexpr const char* kMetersNotKept =
    "it is left as it is, and the hour meters count from 0 and are not kept this run";
constexpr const char* kAlarmsNotKept =
    "it is left as it is, and the alarm history starts empty and is not kept this run";

// The outcome of one write: one line when saving starts to fail and one
// when it works again, not one a minute.
void Settle(RecordFile& file, const std::string& shown, std::string text,
            const std::string& error) {
  file.writing = false;
  if (error.empty()) {
    file.onDisk = std::move(text);
    if (file.failing) event_log::Writef("%s saved again", shown.c_str());
    file.failing = false;
  } else if (!file.failing) {
    file.failing = true;
    event_log::Writef("cannot save %s: %s; trying again once a minute", shown.c_str(),
                      error.c_str());
  }
}

// Writes `text` as the records' file `which`; `saved` runs once it is on
// disk. Through the writer while the panel runs; at a stop, and without a
// writer, here and now.
void SaveRecord(RecordWriter* writer, const std::shared_ptr<ShopRecords>& records,
                RecordFile ShopRecords::*which, const std::string& path, const std::string& shown,
                std::string text, int64_t nowMs, bool atStop,
                const std::function<void(ShopRecords&)>& saved = {}) {
  RecordFile& file = (*records).*which;
  file.triedMs = nowMs;
  if (!writer || atStop) {
    const std::string error = WriteFileAtomically(path, text);
    Settle(file, shown, std::move(text), error);
    if (error.empty() && saved) saved(*records);
    return;
  }
  file.writing = true;
  std::string contents = text;
  // The result may come back after the panel (and its records) is gone, or
  // after the stop's own write has overtaken it: then it is dropped.
  writer->Write(path, std::move(contents),
                [weak = std::weak_ptr(records), which, shown, text = std::move(text),
                 saved](const std::string& error) mutable {
                  const auto r = weak.lock();
                  if (!r || !((*r).*which).writing) return;
                  Settle((*r).*which, shown, std::move(text), error);
                  if (error.empty() && saved) saved(*r);
                });
}
}  // namespace

void StorageHandlers::ReadShopRecords() {
  ShopRecords& r = *m_records;
  std::string text;
  // Zero meters need no file: the first one is written once a second is
  // counted.
  r.metersFile.onDisk = FormatHourMeters({});
  // A file of ours is always whole (it is written atomically): one that is
  // not is someone else's, or damaged, and kept like an unreadable one.
  std::optional<HourMeters> meters;
  if (ReadAtStart(filePath(HourMetersFileName), fullPath(HourMetersFileName), 5, text,
                  r.metersFile.unread, "hour meters from 0", kMetersNotKept,
                  [&](const std::string& t) {
                    meters = ParseHourMeters(t);
                    return meters ? "" : "not a whole hour-meter file";
                  })) {
    r.hours = HourCounter(*meters);
    r.metersFile.onDisk = text;
  }
  text.clear();
  std::optional<std::deque<AlarmEntry>> alarms;
  if (ReadAtStart(filePath(AlarmHistoryFileName), fullPath(AlarmHistoryFileName),
                  AlarmHistory::kMax + 1, text, r.alarmsFile.unread, "alarm history empty",
                  kAlarmsNotKept, [&](const std::string& t) {
                    alarms = ParseAlarmHistory(t);
                    return alarms ? "" : "not a whole alarm-history file";
                  })) {
    r.alarms = AlarmHistory(std::move(*alarms));
    r.alarmsFile.onDisk = text;
  }
  showHourMeters();
  showAlarms();
}

void StorageHandlers::SaveShopRecords(bool atStop) {
  ShopRecords& r = *m_records;
  RecordWriter* writer = m_options.recordWriter;
  if (atStop && writer) {
    // The stop's writes go last, over whatever was still under way.
    writer->Finish();
    r.metersFile.writing = r.alarmsFile.writing = false;
  }
  const int64_t now = MonotonicMs();
  if (r.metersFile.mayWrite(now, atStop)) {
    std::string meters = FormatHourMeters(r.hours.Meters());
    if (meters != r.metersFile.onDisk)
      SaveRecord(writer, m_records, &ShopRecords::metersFile, filePath(HourMetersFileName),
                 fullPath(HourMetersFileName), std::move(meters), now, atStop);
  }
  // Alarms change seldom: the history is formatted only after a change,
  // once it may be written.
  if (r.alarmRevision == r.alarmsSavedRevision || !r.alarmsFile.mayWrite(now, atStop)) return;
  const uint64_t revision = r.alarmRevision;
  std::string alarms = FormatAlarmHistory(r.alarms.Entries());
  if (alarms == r.alarmsFile.onDisk) {
    r.alarmsSavedRevision = revision;
    return;
  }
  SaveRecord(writer, m_records, &ShopRecords::alarmsFile, filePath(AlarmHistoryFileName),
             fullPath(AlarmHistoryFileName), std::move(alarms), now, atStop,
             [revision](ShopRecords& saved) {
               saved.alarmsSavedRevision = std::max(saved.alarmsSavedRevision, revision);
             });
}
