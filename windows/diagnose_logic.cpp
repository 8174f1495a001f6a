// Service functions of the diagnose window: alternate controller address,
// simulation mode, calibration factors.
#include "app/panel.h"
#include "util/mystrings.h"

namespace {
// The boxes show negative factors as "- 000.20000000" (minus, blank,
// digits), which the plain decimal grammar reads as 0. Read the panel's own
// display form back as the number it shows, or a negative factor loaded
// from the calibration file would silently become 0.
double CalFactorFromText(const std::string& text) {
  std::string t = text;
  const std::size_t sign = t.find_first_not_of(" \t");
  if (sign != std::string::npos && t.compare(sign, 2, "- ") == 0) t.erase(sign + 1, 1);
  return FRealVal(t);
}
}  // namespace

void Panel::CbxDiagnoseChange(bool checked) {
  Sound_Click();
  v.diagnose.CbxDiagnose = checked;
  s.RemoteIP = checked ? m_options.link.AlternateIP : m_options.link.ControllerIP;
  SetupUDP();
}

void Panel::CbxFakeModeChange(bool checked) {
  Sound_Click();
  v.diagnose.CbxFakeMode = checked;
  s.FakeMode = checked ? 1 : 0;
}

void Panel::TbxCalYChange(const std::string& text) {
  v.diagnose.TbxCalY = text;
  s.YStepsPerMicron = CalFactorFromText(text);
}

void Panel::TbxCalDChange(const std::string& text) {
  v.diagnose.TbxCalD = text;
  s.DStepsPerMicron = CalFactorFromText(text);
}

void Panel::TbxCalSChange(const std::string& text) {
  v.diagnose.TbxCalS = text;
  s.SStepsPerMicron = CalFactorFromText(text);
}

void Panel::ButtOpslaanClick() {
  Sound_Click();
  SchrijfCalibratie();
}

void Panel::ButtHideClick() {
  Sound_Click();
  v.diagnose.window.visible = false;
  if (s.TandwielMode)
    v.tandwielen.window.style = WindowStyle::StayOnTop;
  else
    v.main.window.style = WindowStyle::StayOnTop;
}
