// The program: reads the link settings, creates the panel and its three
// windows in their fixed order and runs the Qt event loop.
#include <QApplication>
#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QSysInfo>
#include <QThread>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/display_probe.h"
#include "app/frm_tarnex.h"
#include "app/screen_plan.h"
#include "app/settings_check.h"
#include "link/settings.h"
#include "link/udp_link.h"
#include "mqtt/discovery.h"
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/status_feed.h"
#include "panel/panel.h"
#include "sound/panel_sound.h"
#include "storage/writer_thread.h"
#include "util/event_log.h"
#include "util/file_lookup.h"
#include "util/qt_messages.h"
#include "util/quit_signals.h"
#include "util/session_bus.h"
#include "util/standard_fds.h"
#include "util/version_text.h"
#include "windows/screen_place.h"
#include "windows/u_diagnose.h"
#include "windows/u_tandwielen.h"
#include "windows/x_glyphs.h"

namespace {

class AppProcess : public ProcessControl {
 public:
  void BlockingWait(int milliseconds) override {
    QThread::msleep(static_cast<unsigned long>(milliseconds));
  }
  void Terminate(int exitCode) override { QCoreApplication::exit(exitCode); }
};

bool HasEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

int main(int argc, char** argv) {
  // A launcher may start the panel with stderr closed; the UDP socket must
  // not become fd 2 and carry our diagnostics to the controller.
  OpenMissingStandardFds();
  // Qt's own messages, from its first one on, are log lines like the panel's.
  event_log::InstallQtMessageHandler();

  PanelOptions options;
  for (int i = 1; i < argc; ++i) options.args.emplace_back(argv[i]);
  // --help, --version, --check and refusals start nothing: no window, no
  // socket.
  switch (const CommandLineChoice choice = ParseCommandLine(options.args); choice.action) {
    case CommandLineAction::Help: std::fputs(UsageText().c_str(), stdout); return 0;
    case CommandLineAction::Version: std::printf("tarnex %s\n", VersionText().c_str()); return 0;
    case CommandLineAction::Check: {
      const SettingsCheck check = CheckSettings(choice.file, FileLookup::Installed(),
                                                QSysInfo::machineHostName().toStdString());
      std::fputs(check.text.c_str(), stdout);
      return check.exitCode;
    }
    case CommandLineAction::Refuse:
      event_log::WriteText(event_log::Priority::Error,
                           "tarnex: unknown option '" + choice.option + "'\n\n" + UsageText());
      return 2;
    case CommandLineAction::Run: break;
  }

  // Qt aborts without a display; say plainly what to do instead.
  if (!HasEnv("DISPLAY") && !HasEnv("WAYLAND_DISPLAY") && !HasEnv("QT_QPA_PLATFORM")) {
    const std::string self = argv[0];
    std::string advice = "tarnex: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n";
    advice += "To run without a screen use a virtual one:\n";
    advice += "  xvfb-run -a " + self + " [H [ZeroAll]]\n";
    advice += "or Qt's offscreen platform (nothing is shown):\n";
    advice += "  QT_QPA_PLATFORM=offscreen " + self + " [H [ZeroAll]]\n";
    event_log::WriteText(event_log::Priority::Error, advice);
    return 1;
  }
  auto displayProbe = std::make_unique<DisplayProbe>();
  if (!displayProbe->problem().empty()) {
    event_log::WriteText(event_log::Priority::Error,
                         "tarnex: " + displayProbe->problem() +
                             " (for a run without a screen: QT_QPA_PLATFORM=offscreen)\n");
    return 1;
  }

  // Tarnex.ini, pictures and sounds: the working folder's own, else the
  // installed ones (/etc/tarnex, /usr/share/tarnex in the package). Read
  // before Qt starts: the panel's scale is Qt's to apply from its start.
  const FileLookup files = FileLookup::Installed();
  StartSettings settings =
      ReadStartSettings(files.Settings().path, QSysInfo::machineHostName().toStdString());
  const ScreenSettings& screen = settings.screen;
  const ScreenPlan plan =
      PlanScreen(screen, displayProbe->monitorAt(screen.Left.value_or(kDesignPanel.x),
                                                 screen.Top.value_or(kDesignPanel.y)));
  settings.report.insert(settings.report.end(), plan.report.begin(), plan.report.end());
  // Qt lays the panel out in its own pixels and draws it at the scale, from
  // 1 up (windows/screen_place.h); without [Screen] whatever Qt's
  // environment says stays.
  if (screen.any()) {
    if (HasEnv("QT_SCALE_FACTOR"))
      settings.report.push_back("QT_SCALE_FACTOR=" + std::string(std::getenv("QT_SCALE_FACTOR")) +
                                " replaced by the [Screen] scale");
    qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(ScaleText(QtScale(plan.scale))));
  }

  // The command line is the panel's alone ("H", "ZeroAll" by position): Qt
  // sees only the program name. Qt's own settings come through its
  // environment variables.
  int qtArgc = 1;
  // Redraws hand the X server a few changed glyphs at a time: through the
  // socket that is one write, while a shared-memory image costs a round trip
  // before every repaint (the server must be done reading it) and a window-
  // sized segment. Set in the environment, Qt's variable is left as it is.
  if (!HasEnv("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  if (const std::string bus = KeepOffSessionBusLaunch(); !bus.empty())
    settings.report.push_back(bus);
  QApplication app(qtArgc, argv);
  displayProbe.reset();  // Qt holds its own connection now
  // From here a service manager's SIGTERM (or ^C, or a closed terminal)
  // takes the panel's own way out.
  QuitSignals quitSignals;
  const std::optional<LocatedFile> translation = FindTranslation(settings, files);
  if (screen.any()) {
    std::optional<QRect> monitor;
    if (const auto& m = plan.keepOn) monitor = QRect(m->x, m->y, m->width, m->height);
    SetScreenPlace(plan.scale, QPoint(plan.left, plan.top), monitor);
  }
  options.link = settings.link;
  for (const std::string& line : settings.report) event_log::Write(line);
  options.assetsDir = files.assetsDir;
  LogInstalledFallbacks(files);
  // The screen's words, before the panel and its windows make any: Dutch
  // in the code, the other languages from their translation file.
  QTranslator translator;
  std::string language = LanguageCode(settings.panel.Language);
  if (translation) {
    const QString path = QFileInfo(QString::fromStdString(translation->path)).absoluteFilePath();
    if (translator.load(path)) {
      QCoreApplication::installTranslator(&translator);
      language += " (" + path.toStdString() + ")";
    } else {
      event_log::Write("Panel/Language=\"" + language + "\" not used: cannot load " +
                       path.toStdString() + "; nl kept");
      language = "nl";
    }
  }
  event_log::Writef("screen: language %s, cue %s", language.c_str(), CueName(settings.panel.cue));

  // The controller is on the machine's own network: no proxy to look up
  // (the system's lookup starts a thread and loads its modules).
  QNetworkProxyFactory::setUseSystemConfiguration(false);
  UdpLink link;
  link.tellServiceManager();
  PanelSound sound(files);
  AppProcess process;
  // Hour meters and alarm history reach the disk from a thread of their
  // own: a write that waits for the disk holds up no command frame.
  WriterThread recordWriter([&app](std::function<void()> result) {
    QMetaObject::invokeMethod(&app, std::move(result), Qt::QueuedConnection);
  });
  options.recordWriter = &recordWriter;
  Panel panel(sound, link, process, options);

  // The start sequence opens the link before the main window exists: its
  // errors go to the panel alone until then, and are drawn with the first
  // redraw; no status frame is read before the window binds the link.
  link.onSendError = [&panel](const std::string& msg) { panel.UdpSendError(msg); };
  link.onRcvError = [&panel](const std::string& msg) { panel.UdpRcvError(msg); };

  // The controller hears from the panel first: the link and the state at
  // start, then the first command frame, before any window, file, sound or
  // glyph pixmap exists. The windows, the rest of the start and the 50 ms
  // cadence follow.
  panel.StartLink();
  panel.TimerSendMessageTimer();
  // In a thread of its own: the sound opens while the windows are built.
  sound.InitAudio();
  event_log::Write(XGlyphs::Get() ? "value boxes: glyph pixmaps in the X server"
                                  : "value boxes: painted through Qt");

  // Fixed order: the main window binds the other two.
  TFrmTandwielen tandwielen(panel);
  TFrmDiagnose diagnose(panel);
  TFrmTarnex frmTarnex(panel, tandwielen, diagnose);
  frmTarnex.setCue(settings.panel.cue);
  frmTarnex.bindLink(link);
  panel.StartRest();
  frmTarnex.redrawAll();

  // Read-only status to an MQTT broker, only with [Mqtt] Host in Tarnex.ini.
  std::unique_ptr<MqttPublisher> mqtt;
  std::unique_ptr<StatusFeed> statusFeed;
  if (const auto& mqttSettings = settings.mqtt) {
    mqtt = std::make_unique<MqttPublisher>(*mqttSettings);
    // Kept next to Data.txt: which discovery configs to clear after a change.
    mqtt->setRetainedOnConnect(
        DiscoveryOnConnect(*mqttSettings, kDiscoveryListFileName, VersionText()));
    if (mqtt->start())
      statusFeed = std::make_unique<StatusFeed>(panel, *mqtt, mqttSettings->Machine);
  }

  QObject::connect(&quitSignals, &QuitSignals::received, &app,
                   [&panel](int signalNumber) { panel.QuitSignalReceived(signalNumber); });

  frmTarnex.startTimers();  // a frame now, then every 50 ms; before the window is mapped
  tandwielen.startTimers();
  frmTarnex.show();
  if (statusFeed) statusFeed->start();

  const int code = QApplication::exec();
  panel.FormDestroy();
  return code;
}
