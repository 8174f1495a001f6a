#include "panel/panel.h"

#include <QtGlobal>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/shown_text.h"
#include "util/event_log.h"
#include "util/file_lookup.h"
#include "util/quit_signals.h"

void Panel::FormCreate() {
  StartLink();
  StartRest();
}

void Panel::StartLink() {
  const auto& args = m_options.args;
  HideCursors(args.size() >= 1 && args[0] == "H");
  s.ZeroAll = (args.size() >= 2 && args[1] == "ZeroAll") ? 12 : 0;

  v.main.window.left = 60;
  v.main.window.top = 0;
  v.diagnose.window.left = 545;
  v.diagnose.window.top = 0;
  WindowView& window = v.diagnose.window;
  //: title
  window.caption = ShownWords(QT_TRANSLATE_NOOP("Panel", "Diagnose.    versie")) + VersieString;

  s.ShiftControlsInGroupBoxes = -10;
  v.main.groupChildShift = s.ShiftControlsInGroupBoxes;

  s.RemoteIP = m_options.link.ControllerIP;
  const LinkSettings& link = m_options.link;
  event_log::Writef("working folder %s", workFolder().c_str());
  event_log::Writef("controller %s port %u, alternate (Alt IP) %s, local port %u",
                    link.ControllerIP.c_str(), link.RemotePort, link.AlternateIP.c_str(),
                    link.LocalPort);
  SetupUDP();
  SelectAxis(AxX);
  s.VoedingMode = vmWiel;
  s.VoedingIndex = 0;
  EvalVoedingIndex(0);
  s.FakeMode = 0;
  s.TandwielMode = false;
  ShowModes();
  m_linkStarted = true;
}

void Panel::StartRest() {
  // X's frame at start needs no calibration (X goes out unconverted); the
  // factors are read before any tap can choose Y, D or S.
  m_sound.InitAudio();
  if (LoadSpindlePictures) LoadSpindlePictures();
  ReadData();
  LeesCalibratie();
  ReadShopRecords();
  ShowModes();
  m_restStarted = true;
}

void Panel::FormDestroy() {
  if (m_restStarted) {  // never over files not yet read
    CountShopRecords();
    SaveShopRecords(true);
  }
  m_sound.UnloadAudio();
  // A service manager expects the end within its stop time-out.
  if (!m_stopOnSignal) m_process.BlockingWait(1000);
}

void Panel::QuitSignalReceived(int signalNumber) {
  if (m_stopOnSignal) return;
  m_stopOnSignal = true;
  event_log::Writef("%s: stopping", QuitSignalName(signalNumber));
  m_process.Terminate(0);
}
