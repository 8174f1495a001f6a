// The tarnex program itself, started offscreen in a folder with a loopback
// Tarnex.ini: it must take its controller from the settings and keep
// sending command frames, also when its own port is taken.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <set>

#include "support/loopback_socket.h"
#include "util/install_dirs.h"
#include "util/version_text.h"

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  // The program's own status port: 0 lets it bind any free one.
  void writeIni(uint16_t localPort = 0) { writeIniIn(dir.path(), controller.port(), localPort); }

  static void writeIniIn(const QString& folder, uint16_t remotePort, uint16_t localPort) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile ini(folder + "/Tarnex.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QString("[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\nRemotePort=%1\n"
                      "LocalPort=%2\n")
                  .arg(remotePort)
                  .arg(localPort)
                  .toUtf8());
  }

  void startProgram(const QProcessEnvironment& env, const QStringList& args = {}) {
    program.setWorkingDirectory(dir.path());
    program.setProcessEnvironment(env);
    program.start(TARNEX_PATH, args);
    ASSERT_TRUE(program.waitForStarted(5000));
  }

  static QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }

  // Command frames that reach the controller's socket within `ms`.
  std::vector<QByteArray> frames(std::size_t atLeast, int ms = 10000) {
    const std::vector<QByteArray> got = controller.take(atLeast, ms);
    EXPECT_GE(got.size(), atLeast)
        << "program output: " << program.readAllStandardError().toStdString();
    return got;
  }

  QTemporaryDir dir;
  LoopbackSocket controller;
  QProcess program;
};

TEST_F(ProgramTest, SendsTheStartStateToTheControllerOfItsSettings) {
  writeIni();
  startProgram(offscreen());
  for (const QByteArray& f : frames(5)) {
    ASSERT_EQ(f.size(), 29);
    EXPECT_EQ(static_cast<uint8_t>(f[0]), 0xAA);
    EXPECT_EQ(f[5], 5);   // first feed step
    EXPECT_EQ(f[7], 1);   // X active
    EXPECT_EQ(f[8], 1);   // spindle speed I
    EXPECT_EQ(f[12], 1);  // hand-wheel mode
  }
}

TEST_F(ProgramTest, RunsOnWhenItsStatusPortIsTaken) {
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
  writeIni(holder.localPort());
  startProgram(offscreen());
  EXPECT_GE(frames(5).size(), 5u);
  EXPECT_EQ(program.state(), QProcess::Running);
}

// On X with no session bus, libdbus would fork the panel to run
// dbus-launch, and Qt waits for its answer on the GUI thread while the
// first window is built. A dbus-launch that never answers (as a child
// hung before its exec did under load) must hold nothing up: it is
// never run.
TEST_F(ProgramTest, NoSessionBusHoldsNothingUp) {
  if (QFile::exists("/usr/bin/dbus-launch")) GTEST_SKIP() << "a real dbus-launch is installed";
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  const QString ran = bin.filePath("ran");
  QFile fake(bin.filePath("dbus-launch"));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write(QString("#!/bin/sh\ntouch '%1'\nexec sleep 600\n").arg(ran).toUtf8());
  fake.close();
  fake.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
  writeIni();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (env.value("QT_QPA_PLATFORM") != "xcb") GTEST_SKIP() << "not on X";
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  env.insert("XDG_RUNTIME_DIR", bin.path());  // no bus there
  env.insert("PATH", bin.path() + ":" + env.value("PATH"));
  startProgram(env);
  program.setReadChannel(QProcess::StandardError);
  frames(1);
  // Past the windows: the start-up's last lines, then the 50 ms cadence.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return QString(program.peek(1 << 20)).contains("alarm history"); }, 20000))
      << program.readAllStandardError().toStdString();
  EXPECT_GE(frames(20, 5000).size(), 20u);
  EXPECT_FALSE(QFile::exists(ran));
  EXPECT_TRUE(program.readAllStandardError().contains("no session bus: none started"));
}

// The command line is read by position: "ZeroAll" second zeroes all six
// axes, one request per frame, whatever the first argument.
TEST_F(ProgramTest, ZeroAllInSecondPlaceWhateverTheFirst) {
  writeIni();
  startProgram(offscreen(), {"h", "ZeroAll"});
  auto zeroedAxes = [&] {
    std::set<int> axes;
    for (const QNetworkDatagram& d : controller.received()) {
      const QByteArray f = d.data();
      if (f.size() == 29 && f[11] != 0) axes.insert(f[11]);
    }
    return axes;
  };
  EXPECT_TRUE(controller.waitFor([&] { return zeroedAxes().size() == 6; }, 15000))
      << zeroedAxes().size() << " axes zeroed";
}

TEST_F(ProgramTest, WithoutADisplaySaysHowToRunHeadless) {
  writeIni();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  startProgram(env);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_TRUE(program.readAllStandardError().contains("QT_QPA_PLATFORM=offscreen"));
  EXPECT_FALSE(controller.socket().hasPendingDatagrams());
}

// An empty working folder: Tarnex.ini comes from the installed settings
// folder (both its sections) and the pictures from the installed assets
// folder, both below TARNEX_ROOT; each such file is named in the log. The
// status port is held here, so the panel runs on with it taken and stays
// off every other port; the broker is on loopback too.
TEST_F(ProgramTest, TakesWhatItsWorkingFolderLacksFromTheInstalledFolders) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString etc = root.path() + TARNEX_INSTALLED_SETTINGS_DIR;
  const QString share = root.path() + TARNEX_INSTALLED_ASSETS_DIR;
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
  writeIniIn(etc, controller.port(), holder.localPort());
  QFile ini(etc + "/Tarnex.ini");
  ASSERT_TRUE(ini.open(QIODevice::Append));
  ini.write(QString("[Mqtt]\nHost=127.0.0.1\nPort=%1\n").arg(holder.localPort()).toUtf8());
  ini.close();
  ASSERT_TRUE(QDir().mkpath(share));
  for (const char* picture : {"sp_normal.bmp", "sp_red.bmp"}) {  // sp_black.bmp nowhere
    ASSERT_TRUE(QFile::copy(QString(TARNEX_SOURCE_ASSETS) + "/" + picture, share + "/" + picture));
  }
  QProcessEnvironment env = offscreen();
  env.insert("TARNEX_ROOT", root.path());
  startProgram(env);
  EXPECT_GE(frames(3).size(), 3u);

  QString log;
  const QStringList expected = {
      "Tarnex.ini from " + etc + "/Tarnex.ini", "sp_normal.bmp from " + share + "/sp_normal.bmp",
      "sp_red.bmp from " + share + "/sp_red.bmp", "sp_black.bmp missing (arrow drawn instead)",
      "MQTT: publishing status to 127.0.0.1"};
  const bool all = QTest::qWaitFor(
      [&] {
        log += QString::fromLocal8Bit(program.readAllStandardError());
        for (const QString& line : expected)
          if (!log.contains(line)) return false;
        return true;
      },
      5000);
  EXPECT_TRUE(all) << log.toStdString();
  for (const QString& line : expected) EXPECT_TRUE(log.contains(line)) << line.toStdString();
  for (const char* found : {"sp_normal.bmp missing", "sp_red.bmp missing"})
    EXPECT_FALSE(log.contains(found)) << log.toStdString();
}

// The working folder's own Tarnex.ini wins over the installed one.
TEST_F(ProgramTest, ItsOwnTarnexIniWinsOverTheInstalledOne) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  QUdpSocket other;  // the installed file's controller
  ASSERT_TRUE(other.bind(QHostAddress("127.0.0.1"), 0));
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
  writeIniIn(root.path() + TARNEX_INSTALLED_SETTINGS_DIR, other.localPort(), holder.localPort());
  writeIni(holder.localPort());
  QProcessEnvironment env = offscreen();
  env.insert("TARNEX_ROOT", root.path());
  startProgram(env);
  // The panel sends to one controller only: frames here mean the working
  // folder's file was read.
  EXPECT_GE(frames(3).size(), 3u);
  EXPECT_FALSE(other.hasPendingDatagrams());
  EXPECT_FALSE(program.readAllStandardError().contains("Tarnex.ini from"));
}

// Options that start nothing: they end on their own, and a controller on
// the loopback Tarnex.ini's address receives no frame.
TEST_F(ProgramTest, HelpVersionAndUnknownOptionsStartNothing) {
  writeIni();
  const struct {
    const char* program;
    QStringList args;
    int exitCode;
    const char* onStdout;
    const char* onStderr;
  } cases[] = {
      {TARNEX_PATH, {"--help"}, 0, "Usage: tarnex [H [ZeroAll]]", ""},
      {TARNEX_PATH, {"H", "ZeroAll", "--help"}, 0, "ControllerIP", ""},
      {TARNEX_PATH, {"--version"}, 0, "tarnex " TARNEX_VERSION, ""},
      {TARNEX_PATH, {"-x"}, 2, "", "unknown option '-x'"},
      {TARNEX_PATH, {"H", "-reverse"}, 2, "", "Usage: tarnex"},
      {TARNEX_SIM_PATH, {"--version"}, 0, "tarnex-sim " TARNEX_VERSION, ""},
  };
  for (const auto& c : cases) {
    const QString label = c.args.join(' ');
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessEnvironment(offscreen());
    p.start(c.program, c.args);
    ASSERT_TRUE(p.waitForFinished(10000)) << label.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << label.toStdString();
    EXPECT_EQ(p.exitCode(), c.exitCode) << label.toStdString();
    const QByteArray out = p.readAllStandardOutput();
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(out.contains(c.onStdout)) << label.toStdString() << ": " << out.toStdString();
    EXPECT_TRUE(err.contains(c.onStderr)) << label.toStdString() << ": " << err.toStdString();
    if (c.exitCode == 0) {
      EXPECT_TRUE(err.isEmpty()) << label.toStdString();
    }
  }
  EXPECT_FALSE(controller.socket().hasPendingDatagrams());
}

// Under a service manager: each quit signal ends a running panel with code
// 0 through its own end (the event line says so), not by the signal.
TEST_F(ProgramTest, QuitSignalsEndTheRunningPanelWithCodeZero) {
  QUdpSocket holder;  // the status port stays ours: no free-port guess
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
  writeIni(holder.localPort());
  for (const auto& [signalNumber, name] :
       {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
    startProgram(offscreen());
    ASSERT_GE(frames(1).size(), 1u);  // really running: its ticks reach us
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
    ASSERT_TRUE(program.waitForFinished(10000)) << name;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << name;
    EXPECT_EQ(program.exitCode(), 0) << name;
    const QByteArray err = program.readAllStandardError();
    EXPECT_TRUE(err.contains(QByteArray(name) + ": stopping")) << err.toStdString();
    controller.take(0, 0);
  }
}

// DISPLAY names an X server that is not there: one line and code 1, where
// Qt alone would abort with a core dump.
TEST_F(ProgramTest, UnreachableDisplayIsOneLineAndCodeOne) {
  writeIni();
  ASSERT_FALSE(QFile::exists("/tmp/.X11-unix/X31999"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"}) env.remove(name);
  env.insert("DISPLAY", ":31999");
  startProgram(env);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  const QByteArray err = program.readAllStandardError();
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("cannot open display \":31999\"")) << err.toStdString();
  EXPECT_FALSE(controller.socket().hasPendingDatagrams());
}

// The start-up report of the real program, in a folder with every file and
// in one with none: the settings file and its unused keys, the folder, the
// addresses, and each file read or missing.
TEST_F(ProgramTest, StartUpReportSaysWhatThePanelUses) {
  QUdpSocket holder;  // the status port stays ours: no free-port guess
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
  const QDir assets(qEnvironmentVariable("TARNEX_SOURCE_DIR") + "/assets");
  const QStringList assetFiles = {"sp_normal.bmp", "sp_black.bmp", "sp_red.bmp", "click.mp3",
                                  "ding.mp3"};
  const std::string folder = dir.path().toStdString();
  const std::string port = std::to_string(holder.localPort());
  for (const bool withFiles : {true, false}) {
    SCOPED_TRACE(withFiles ? "every file" : "no files");
    for (const QString& f : assetFiles + QStringList{"Data.txt", "YDS-calibratie.txt"})
      QFile::remove(dir.filePath(f));
    if (withFiles) {
      for (const QString& f : assetFiles)
        ASSERT_TRUE(QFile::copy(assets.filePath(f), dir.filePath(f))) << f.toStdString();
      QFile data(dir.filePath("Data.txt"));
      ASSERT_TRUE(data.open(QIODevice::WriteOnly));
      data.write("1\n");
      data.close();
      QFile cal(dir.filePath("YDS-calibratie.txt"));
      ASSERT_TRUE(cal.open(QIODevice::WriteOnly));
      cal.write("2\n2\n2\n");
    }
    writeIni(holder.localPort());
    {
      QFile ini(dir.filePath("Tarnex.ini"));
      ASSERT_TRUE(ini.open(QIODevice::Append));
      ini.write("Timeout=5\n");
    }
    startProgram(offscreen());
    ASSERT_GE(frames(1).size(), 1u);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(10000));
    const std::string err = program.readAllStandardError().toStdString();
    const std::string files = withFiles ? " read" : " missing";
    std::vector<std::string> expected = {
        "settings read from " + folder + "/Tarnex.ini",
        "Link/Timeout=\"5\" not used: unknown key",
        "working folder " + folder,
        "controller 127.0.0.1 port " + std::to_string(controller.port()) +
            ", alternate (Alt IP) 127.0.0.2, local port " + port,
        "cannot bind local port " + port + ": ",
        "sp_normal.bmp" + files,
        "sp_black.bmp" + files,
        "sp_red.bmp" + files,
        folder + "/Data.txt" + files,
        folder + "/YDS-calibratie.txt" + files,
        withFiles ? "click.mp3 " : "click.mp3 missing, ding.mp3 missing",
        "SIGTERM: stopping",
    };
    for (const std::string& line : expected) EXPECT_NE(err.find(line), std::string::npos) << line;
    if (withFiles) {
      EXPECT_EQ(err.find("mp3 missing"), std::string::npos);
    }
    EXPECT_EQ(err.find("link up"), std::string::npos);  // no controller answered
    controller.take(0, 0);
  }
}

// [Panel]: the start-up report says the language and the cue the screen
// shows, with the translation file it took; a language without its file,
// or one the panel does not know, gets one line saying so and Dutch.
TEST_F(ProgramTest, ReportsTheScreensLanguageAndCue) {
  const QString built = QString::fromUtf8(TARNEX_QM_DIR);
  QTemporaryDir root;  // nothing installed
  const struct {
    const char* panel;  // the [Panel] section
    const char* file;   // a translation file in the working folder: "" none, "bad" garbage
    std::vector<std::string> lines;  // "%" stands for the working folder
  } cases[] = {
      {"", "", {"screen: language nl, cue colour"}},
      {"[Panel]\nLanguage=de\nCue=shape\n",
       "tarnex_de.qm",
       {"screen: language de (%/tarnex_de.qm), cue shape"}},
      {"[Panel]\nLanguage=en\n",
       "",
       {"Panel/Language=\"en\" not used: no tarnex_en.qm in the working folder or ",
        "screen: language nl, cue colour"}},
      {"[Panel]\nLanguage=fr\nCue=shape\n",
       "",
       {"Panel/Language=\"fr\" not used: not one of nl, en, de; nl kept",
        "screen: language nl, cue shape"}},
      {"[Panel]\nLanguage=de\n",
       "bad",
       {"Panel/Language=\"de\" not used: cannot load %/tarnex_de.qm; nl kept",
        "screen: language nl, cue colour"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.panel);
    QFile::remove(dir.filePath("tarnex_de.qm"));
    writeIni();
    {
      QFile ini(dir.filePath("Tarnex.ini"));
      ASSERT_TRUE(ini.open(QIODevice::Append));
      ini.write(c.panel);
    }
    if (std::string(c.file) == "bad") {
      QFile bad(dir.filePath("tarnex_de.qm"));
      ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
      bad.write("not a translation");
    } else if (*c.file) {
      ASSERT_TRUE(QFile::copy(built + "/" + c.file, dir.filePath(c.file)));
    }
    QProcessEnvironment env = offscreen();
    env.insert("TARNEX_ROOT", root.path());
    startProgram(env);
    ASSERT_GE(frames(1).size(), 1u);
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(10000));
    const std::string err = program.readAllStandardError().toStdString();
    for (std::string line : c.lines) {
      if (const auto at = line.find('%'); at != std::string::npos)
        line.replace(at, 1, dir.path().toStdString());
      EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    }
    // A warning only where a line of the case says why.
    EXPECT_EQ(err.find(" not used: ") != std::string::npos, c.lines.size() > 1) << err;
    controller.take(0, 0);
  }
}

}  // namespace
