// The tarnex program itself, started offscreen in a folder with a loopback
// Tarnex.ini: it must take its controller from the settings and keep
// sending command frames, also when its own port is taken.
#include <gtest/gtest.h>

#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <set>

namespace {

uint16_t FreePort() {
  QUdpSocket probe;
  probe.bind(QHostAddress("127.0.0.1"), 0);
  return probe.localPort();
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(controller.bind(QHostAddress("127.0.0.1"), 0));
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  void writeIni(uint16_t localPort) {
    QFile ini(dir.filePath("Tarnex.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QString("[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\nRemotePort=%1\n"
                      "LocalPort=%2\n")
                  .arg(controller.localPort())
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
    std::vector<QByteArray> got;
    const bool enough = QTest::qWaitFor(
        [&] {
          while (controller.hasPendingDatagrams())
            got.push_back(controller.receiveDatagram().data());
          return got.size() >= atLeast;
        },
        ms);
    EXPECT_TRUE(enough) << got.size() << " frames; program output: "
                        << program.readAllStandardError().toStdString();
    return got;
  }

  QTemporaryDir dir;
  QUdpSocket controller;
  QProcess program;
};

TEST_F(ProgramTest, SendsTheStartStateToTheControllerOfItsSettings) {
  writeIni(FreePort());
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
  writeIni(FreePort());
  startProgram(offscreen(), {"-reverse", "ZeroAll"});
  std::set<int> zeroed;
  const bool all = QTest::qWaitFor(
      [&] {
        while (controller.hasPendingDatagrams()) {
          const QByteArray f = controller.receiveDatagram().data();
          if (f.size() == 29 && f[11] != 0) zeroed.insert(f[11]);
        }
        return zeroed.size() == 6;
      },
      15000);
  EXPECT_TRUE(all) << zeroed.size() << " axes zeroed";
}

TEST_F(ProgramTest, WithoutADisplaySaysHowToRunHeadless) {
  writeIni(FreePort());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  startProgram(env);
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_TRUE(program.readAllStandardError().contains("QT_QPA_PLATFORM=offscreen"));
  EXPECT_FALSE(controller.hasPendingDatagrams());
}

}  // namespace
