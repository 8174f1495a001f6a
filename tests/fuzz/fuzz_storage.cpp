// The data, calibration, hour-meter and alarm-history files: the parsers on
// any text, what they read written back and read again, and the panel
// loading the data and calibration files at start.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "machine/alarm_history.h"
#include "machine/hour_meters.h"
#include "panel/panel.h"
#include "storage/file_formats.h"
#include "support/panel_doubles.h"
#include "support/recording_sound.h"

namespace {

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

// The hour-meter and alarm-history files: what they read comes back the
// same through their writers.
void CheckRecordFiles(std::string_view text) {
  if (const auto meters = ParseHourMeters(text)) {
    FUZZ_CHECK(ParseHourMeters(FormatHourMeters(*meters)) == meters);
  }
  if (const auto alarms = ParseAlarmHistory(text)) {
    FUZZ_CHECK(alarms->size() <= AlarmHistory::kMax);
    FUZZ_CHECK(ParseAlarmHistory(FormatAlarmHistory(*alarms)) == alarms);
    const AlarmHistory history(*alarms);
    FUZZ_CHECK(history.Entries() == *alarms);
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
  const std::string& folder = fuzz::ScratchFolder();
  FUZZ_CHECK(fuzz::WriteFile(folder + "/Data.txt", data.data(), data.size()));
  FUZZ_CHECK(fuzz::WriteFile(folder + "/YDS-calibratie.txt", cal.data(), cal.size()));
  RecordingSound sound;
  FakeLink link;
  FakeProcess process;
  Panel panel(sound, link, process, LoopbackOptions(folder));
  panel.FormCreate();
  if (SmallAndPlain(data)) {
    const DataParse parsed = ParseDataFile(data);
    for (int slot = 1; slot <= 15; ++slot)
      FUZZ_CHECK(panel.state().SaveValue[slot] == parsed.values[slot - 1]);
  }
  for (double factor : {panel.state().YStepsPerMicron, panel.state().DStepsPerMicron,
                        panel.state().SStepsPerMicron})
    FUZZ_CHECK(std::isfinite(factor));
  panel.TimerSendMessageTimer();
  FUZZ_CHECK(link.sent.size() == 1 && link.sent.back().size() == 29);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One input, two files: the part before the first NUL byte is Data.txt.
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = std::min(all.find('\0'), all.size());
  const std::string_view dataText = all.substr(0, cut);
  const std::string_view calText = cut < all.size() ? all.substr(cut + 1) : all;
  CheckDataFile(dataText);
  CheckCalFile(calText);
  CheckRecordFiles(all);
  CheckPanelStart(dataText, calText);
  return 0;
}
