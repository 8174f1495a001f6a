// The data and calibration files: the parsers on any text, what they read
// written back and read again, and the panel loading both files at start.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/panel.h"
#include "fuzz_check.h"
#include "storage/files.h"
#include "support/panel_doubles.h"
#include "support/recording_sound.h"

namespace {

std::string g_folder;  // made once per run, removed at exit

bool WriteFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void RemoveFolder() {
  for (const char* name : {"Data.txt", "YDS-calibratie.txt"})
    std::remove((g_folder + "/" + name).c_str());
  rmdir(g_folder.c_str());
}

void CheckDataFile(std::string_view text) {
  const DataParse parsed = ParseDataFile(text);
  FUZZ_CHECK(parsed.badLines >= 0 && parsed.badLines <= 15);
  const DataParse again = ParseDataFile(FormatDataFile(parsed.values));
  FUZZ_CHECK(again.values == parsed.values);
  FUZZ_CHECK(again.badLines == 0);
}

void CheckCalFile(std::string_view text) {
  const auto factors = ParseCalFile(text);
  const double y = factors[0].value_or(1.0), d = factors[1].value_or(1.0),
               s = factors[2].value_or(1.0);
  const auto again = ParseCalFile(FormatCalFile(y, d, s));
  const double written[3] = {y, d, s};
  for (int i = 0; i < 3; ++i) {
    FUZZ_CHECK(again[i].has_value());
    FUZZ_CHECK(std::isfinite(written[i]));
    // 15 significant digits; subnormals keep what they can.
    FUZZ_CHECK(std::fabs(*again[i] - written[i]) <= 1e-14 * std::fabs(written[i]) + 1e-307);
    FUZZ_CHECK(std::signbit(*again[i]) == std::signbit(written[i]) || written[i] == 0.0);
  }
}

// Short lines in a small file: what any reader must take in full.
bool SmallAndPlain(std::string_view text) {
  if (text.size() > 512) return false;
  std::size_t line = 0;
  for (char c : text) {
    line = c == '\n' ? 0 : line + 1;
    if (line > 24) return false;
  }
  return true;
}

void CheckPanelStart(std::string_view data, std::string_view cal) {
  FUZZ_CHECK(WriteFile(g_folder + "/Data.txt", data));
  FUZZ_CHECK(WriteFile(g_folder + "/YDS-calibratie.txt", cal));
  RecordingSound sound;
  FakeLink link;
  FakeProcess process;
  Panel panel(sound, link, process, LoopbackOptions(g_folder));
  panel.FormCreate();
  if (SmallAndPlain(data)) {
    const DataParse parsed = ParseDataFile(data);
    for (int slot = 1; slot <= 15; ++slot)
      FUZZ_CHECK(panel.s.SaveValue[slot] == parsed.values[slot - 1]);
  }
  for (double factor : {panel.s.YStepsPerMicron, panel.s.DStepsPerMicron, panel.s.SStepsPerMicron})
    FUZZ_CHECK(std::isfinite(factor));
  panel.TimerSendMessageTimer();
  FUZZ_CHECK(link.sent.size() == 1 && link.sent.back().size() == 29);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/tarnex-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  g_folder = folder;
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One input, two files: the part before the first NUL byte is Data.txt.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(all.find('\0'), all.size());
  const std::string_view dataText = all.substr(0, cut);
  const std::string_view calText = cut < all.size() ? all.substr(cut + 1) : all;
  CheckDataFile(dataText);
  CheckCalFile(calText);
  CheckPanelStart(dataText, calText);
  return 0;
}
