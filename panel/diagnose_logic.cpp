// Service functions of the diagnose window: alternate controller address,
// simulation mode, calibration factors.
#include <cmath>
#include <optional>

#include "panel/modes.h"
#include "panel/panel.h"
#include "util/event_log.h"
#include "util/number_text.h"

namespace {
// The boxes show negative factors as "- 000.20000000" (minus, blank,
// digits), which the plain decimal grammar does not take. Read the panel's
// own display form back as the number it shows, or a negative factor
// loaded from the calibration file would be lost.
//
// A box is edited one keystroke at a time, so it passes through texts
// like "", "-" or "0" on the way to "-0.5". Such a text is no factor: the
// factor in force stays until the box holds a usable number again, so no
// target, feed or fake-mode position is ever scaled by 0.
void SetCalFactor(const std::string& text, double& factor) {
  std::string t = text;
  const std::size_t sign = t.find_first_not_of(" \t");
  if (sign != std::string::npos && t.compare(sign, 2, "- ") == 0) t.erase(sign + 1, 1);
  const std::optional<double> value = TryParseDecimal(t);
  if (value && *value != 0.0 && std::isfinite(*value)) factor = *value;
}
}  // namespace

void Panel::CbxDiagnoseChange(bool checked) {
  Sound_Click();
  v.diagnose.CbxDiagnose = checked;
  s.RemoteIP = checked ? m_options.link.AlternateIP : m_options.link.ControllerIP;
  event_log::Writef("Alt IP %s: command frames to %s port %u", checked ? "on" : "off",
                    s.RemoteIP.c_str(), m_options.link.RemotePort);
  SetupUDP();
}

void Panel::CbxFakeModeChange(bool checked) {
  Sound_Click();
  v.diagnose.CbxFakeMode = checked;
  s.FakeMode = checked ? 1 : 0;
  event_log::Write(checked ? "fake mode on" : "fake mode off");
}

void Panel::TbxCalYChange(const std::string& text) {
  v.diagnose.TbxCalY = text;
  SetCalFactor(text, s.YStepsPerMicron);
}

void Panel::TbxCalDChange(const std::string& text) {
  v.diagnose.TbxCalD = text;
  SetCalFactor(text, s.DStepsPerMicron);
}

void Panel::TbxCalSChange(const std::string& text) {
  v.diagnose.TbxCalS = text;
  SetCalFactor(text, s.SStepsPerMicron);
}

void Panel::ButtOpslaanClick() {
  Sound_Click();
  if (!SchrijfCalibratie()) Sound_Ding();
}

void Panel::ButtHideClick() {
  Sound_Click();
  v.diagnose.window.visible = false;
  // Back on top goes what lay on top before: an open strip, not the panel.
  if (GearStripOpen(s))
    v.tandwielen.window.style = WindowStyle::StayOnTop;
  else if (!HoleCircleOpen(s))
    v.main.window.style = WindowStyle::StayOnTop;
  if (HoleCircleOpen(s)) v.gatencirkel.window.style = WindowStyle::StayOnTop;
  if (DivisionArcOpen(s)) v.deling.window.style = WindowStyle::StayOnTop;
}
