// Service functions of the diagnose window: alternate controller address,
// simulation mode; its calibration boxes are storage/'s.
#include "core/modes.h"
#include "panel/panel.h"
#include "util/event_log.h"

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
