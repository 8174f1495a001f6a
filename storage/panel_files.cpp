// Save slots and calibration factors on disk. Failures never stop the
// panel: they leave the current values in place and are reported on
// stderr; a save that did not reach the disk also sounds the ding.
#include "panel/panel.h"
#include "storage/file_formats.h"
#include "storage/safe_files.h"
#include "util/event_log.h"
#include "util/number_text.h"

namespace {
// Fifteen or three short lines: anything beyond this before they end is
// not a file of ours.
constexpr std::size_t kMaxReadBytes = 64 * 1024;

// The start of the file, when it can be read. A file that is there but
// cannot be used is reported; the caller's `unread` then keeps it from
// being overwritten with values that never came from it.
bool ReadAtStart(const std::string& path, const std::string& shown, std::size_t lines,
                 std::string& text, bool& unread, const char* otherwise) {
  std::string failed;
  const int removed = RemoveStaleTemporaries(path, failed);
  if (removed > 0)
    event_log::Writef("removed %d temporary file(s) of %s left by an unfinished save", removed,
                      shown.c_str());
  if (!failed.empty()) event_log::Writef("cannot remove %s", failed.c_str());

  HeadRead head = ReadFileHead(path, lines, kMaxReadBytes);
  unread = head.outcome == HeadRead::Unusable;
  if (head.outcome == HeadRead::Unusable) {
    event_log::Writef("cannot read %s: %s; it is left as it is and not saved to", shown.c_str(),
                      head.problem.c_str());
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

void Panel::ReadData() {
  const std::string shown = fullPath(DataFileName);
  std::string text;
  if (!ReadAtStart(filePath(DataFileName), shown, 15, text, m_dataUnread, "save slots at 0"))
    return;
  const DataParse parsed = ParseDataFile(text);
  if (parsed.badLines > 0)
    event_log::Writef("%s: %d line(s) without a number read as 0", shown.c_str(), parsed.badLines);
  for (int slot = 1; slot <= 15; ++slot) s.SaveValue[slot] = parsed.values[slot - 1];
}

bool Panel::WriteData() {
  std::array<int32_t, 15> values{};
  for (int slot = 1; slot <= 15; ++slot) values[slot - 1] = s.SaveValue[slot];
  return Save(filePath(DataFileName), fullPath(DataFileName), m_dataUnread, FormatDataFile(values));
}

void Panel::LeesCalibratie() {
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

bool Panel::SchrijfCalibratie() {
  const std::string shown = fullPath(CalFileName);
  if (!Save(filePath(CalFileName), shown, m_calUnread,
            FormatCalFile(s.YStepsPerMicron, s.DStepsPerMicron, s.SStepsPerMicron)))
    return false;
  event_log::Writef("calibration saved to %s: Y %.8g, D %.8g, S %.8g", shown.c_str(),
                    s.YStepsPerMicron, s.DStepsPerMicron, s.SStepsPerMicron);
  return true;
}
