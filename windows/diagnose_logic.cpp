// Service functions of the diagnose window: alternate controller address,
// simulation mode, calibration factors.
#include "app/panel.h"
#include "util/mystrings.h"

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
  s.YStepsPerMicron = FRealVal(text);
}

void Panel::TbxCalDChange(const std::string& text) {
  v.diagnose.TbxCalD = text;
  s.DStepsPerMicron = FRealVal(text);
}

void Panel::TbxCalSChange(const std::string& text) {
  v.diagnose.TbxCalS = text;
  s.SStepsPerMicron = FRealVal(text);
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
