// The tarnex program itself, started offscreen in a folder with a loopback
// Tarnex.ini: it must take its controller from the settings and keep
// sending command frames, also when its own port is taken.
#include <gtest/gtest.h>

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

// The command line is read by position; an argument Qt would take for itself
// ("-reverse") is just any first argument, and "ZeroAll" second still zeroes
// all six axes, one request per frame.
TEST_F(ProgramTest, ZeroAllInSecondPlaceWhateverTheFirst) {
  writeIni();
  startProgram(offscreen(), {"-reverse", "ZeroAll"});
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
      "sp_red.bmp from " + share + "/sp_red.bmp", "cannot load picture sp_black.bmp",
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
  for (const char* found : {"picture sp_normal.bmp", "picture sp_red.bmp"})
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

}  // namespace
