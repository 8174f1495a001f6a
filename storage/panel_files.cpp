// Save slots and calibration factors on disk. Failures never reach the
// operator: they leave the old file and the current values in place and
// are reported on stderr.
#include <cstdio>

#include "app/panel.h"
#include "storage/files.h"
#include "util/mystrings.h"

namespace {
// The whole file, when it is there and readable; a file that exists but
// cannot be read is worth a line on stderr.
bool ReadIfPresent(const std::string& path, std::string& text) {
  if (!FileExists(path)) return false;
  if (ReadWholeFile(path, text)) return true;
  std::fprintf(stderr, "tarnex: cannot read %s\n", path.c_str());
  return false;
}
}  // namespace

void Panel::ReadData() {
  const std::string path = filePath(DataFileName);
  std::string text;
  if (!ReadIfPresent(path, text)) return;
  const DataParse parsed = ParseDataFile(text);
  if (parsed.badLines > 0)
    std::fprintf(stderr, "tarnex: %s: %d line(s) without a number read as 0\n", path.c_str(),
                 parsed.badLines);
  for (int slot = 1; slot <= 15; ++slot) s.SaveValue[slot] = parsed.values[slot - 1];
}

void Panel::WriteData() {
  std::array<int32_t, 15> values{};
  for (int slot = 1; slot <= 15; ++slot) values[slot - 1] = s.SaveValue[slot];
  const std::string path = filePath(DataFileName);
  const std::string error = WriteFileAtomically(path, FormatDataFile(values));
  if (!error.empty())
    std::fprintf(stderr, "tarnex: cannot write %s: %s\n", path.c_str(), error.c_str());
}

void Panel::LeesCalibratie() {
  const std::string path = filePath(CalFileName);
  std::string text;
  if (!ReadIfPresent(path, text)) return;
  const auto factors = ParseCalFile(text);
  double* targets[3] = {&s.YStepsPerMicron, &s.DStepsPerMicron, &s.SStepsPerMicron};
  for (int i = 0; i < 3; ++i) {
    if (factors[i])
      *targets[i] = *factors[i];
    else
      std::fprintf(stderr, "tarnex: %s: line %d is not a number; factor kept\n", path.c_str(),
                   i + 1);
  }
  // Writing the boxes runs their change handlers, which parse the shown
  // text back: from here on each factor equals what the box shows.
  v.diagnose.TbxCalY = FormatS38(s.YStepsPerMicron);
  TbxCalYChange(v.diagnose.TbxCalY);
  v.diagnose.TbxCalD = FormatS38(s.DStepsPerMicron);
  TbxCalDChange(v.diagnose.TbxCalD);
  v.diagnose.TbxCalS = FormatS38(s.SStepsPerMicron);
  TbxCalSChange(v.diagnose.TbxCalS);
}

void Panel::SchrijfCalibratie() {
  const std::string path = filePath(CalFileName);
  const std::string error = WriteFileAtomically(
      path, FormatCalFile(s.YStepsPerMicron, s.DStepsPerMicron, s.SStepsPerMicron));
  if (!error.empty())
    std::fprintf(stderr, "tarnex: cannot write %s: %s\n", path.c_str(), error.c_str());
}
