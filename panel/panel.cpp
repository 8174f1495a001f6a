#include "panel/panel.h"

#include <QtGlobal>
#include <filesystem>
#include <system_error>
#include <utility>

#include "panel/shown_text.h"
#include "util/event_log.h"
#include "util/file_lookup.h"
#include "util/quit_signals.h"

int32_t IMax(int32_t Laagste, int32_t Waarde, int32_t Hoogste) {
  if (Waarde < Laagste) return Laagste;
  if (Waarde > Hoogste) return Hoogste;
  return Waarde;
}

Panel::Panel(SoundSink& sound, LinkPort& link, ProcessControl& process, PanelOptions options)
    : m_sound(sound),
      m_link(link),
      m_process(process),
      m_options(std::move(options)),
      m_records(NewShopRecords()) {}

std::string Panel::workFolder() const {
  std::error_code error;
  const auto folder = std::filesystem::absolute(
      std::filesystem::path(m_options.workDir.empty() ? "." : m_options.workDir), error);
  if (error) return m_options.workDir;
  std::string text = folder.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string Panel::fullPath(const char* name) const {
  const std::string folder = workFolder();
  return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
}

std::string Panel::filePath(const char* name) const {
  if (m_options.workDir.empty()) return name;
  std::string path = m_options.workDir;
  if (path.back() != '/') path += '/';
  return path + name;
}

std::string Panel::assetPath(const char* name) const {
  return FileLookup{m_options.workDir, {}, m_options.assetsDir}.Asset(name).path;
}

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

// clang-format off
const Panel::AxisRow Panel::kAxisTable[6] = {
    {AxX, &PanelState::Xval, &MainView::TbxXval},
    {AxY, &PanelState::Yval, &MainView::TbxYval},
    {AxZ, &PanelState::Zval, &MainView::TbxZval},
    {AxD, &PanelState::Dval, &MainView::TbxDval},
    {AxR, &PanelState::Rval, &MainView::TbxRval},
    {AxS, &PanelState::Sval, &MainView::TbxSval},
};
// clang-format on

const Panel::AxisRow* Panel::rowOf(t_Axis axis) {
  for (const AxisRow& row : kAxisTable)
    if (row.axis == axis) return &row;
  return nullptr;
}

int32_t Panel::positionOf(t_Axis axis) const {
  const AxisRow* row = rowOf(axis);
  return row ? s.*(row->position) : 0;
}

ControlView* Panel::valueBoxOf(t_Axis axis) {
  const AxisRow* row = rowOf(axis);
  return row ? &(v.main.*(row->valueBox)) : nullptr;
}
