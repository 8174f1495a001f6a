// The hour meters and the alarm history of the real tarnex program across
// a SIGKILL and a restart: what is on disk is always a whole file, no more
// than a minute behind, and the next run goes on from it. The test is the
// controller on loopback: it takes the command frames and sends status
// frames with the spindle and the feed running.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include "link/frames.h"
#include "machine/alarm_history.h"
#include "machine/hour_meters.h"
#include "support/loopback_socket.h"

namespace {

class RecordsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QFile ini(dir.filePath("Tarnex.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QString("[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\nRemotePort=%1\n"
                      "LocalPort=0\n")
                  .arg(controller.port())
                  .toUtf8());
    statusTimer.setInterval(50);
    QObject::connect(&statusTimer, &QTimer::timeout, [this] {
      const std::string f = EncodeStatusFrame(frame);
      statusOut.writeDatagram(f.data(), static_cast<qint64>(f.size()), QHostAddress("127.0.0.1"),
                              statusPort);
    });
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  // Starts the program and the status frames; returns when its first
  // command frame is in, which is about when it starts counting.
  void startProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setWorkingDirectory(dir.path());
    program.setProcessEnvironment(env);
    log.clear();
    program.start(TARNEX_PATH, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const std::string line = "status frames on port ";
    ASSERT_TRUE(QTest::qWaitFor([&] { return readLog().find(line) != std::string::npos; }, 10000))
        << log;
    statusPort = static_cast<uint16_t>(std::stoul(log.substr(log.find(line) + line.size())));
    controller.take(1, 10000);
    running.start();
    statusTimer.start();
  }

  std::string readLog() {
    log += program.readAllStandardError().toStdString();
    return log;
  }

  // Runs the event loop for `ms`, the controller taking what comes.
  void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QTest::qWait(200);
      controller.take(0, 0);
    }
  }

  std::string file(const char* name) const {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

  QStringList leftovers() const {
    return QDir(dir.path()).entryList({"*.tmp-*"}, QDir::AllEntries | QDir::System);
  }

  QTemporaryDir dir;
  LoopbackSocket controller;
  QProcess program;
  std::string log;
  QUdpSocket statusOut;
  QTimer statusTimer;
  uint16_t statusPort = 0;
  StatusFrame frame;
  QElapsedTimer running;
};

TEST_F(RecordsProgramTest, KilledAfterAMinuteAtMostAMinuteIsLostAndARestartGoesOn) {
  frame.spindle = 1;
  frame.feed = 1;
  frame.error = 73;
  startProgram();
  runFor(5000);
  frame.error = 0;  // a five-second alarm, ended within the first minute
  runFor(62000);
  const double alive = static_cast<double>(running.elapsed()) / 1000.0;
  program.kill();  // SIGKILL: no clean stop, no last save
  ASSERT_TRUE(program.waitForFinished(5000));
  statusTimer.stop();

  const std::string metersText = file("hour-meters.txt");
  const auto meters = ParseHourMeters(metersText);
  ASSERT_TRUE(meters) << "a torn or missing file: \"" << metersText << "\"";
  EXPECT_GE(static_cast<double>(meters->panelOn), alive - 61.0) << "alive " << alive << " s";
  EXPECT_LE(static_cast<double>(meters->panelOn), alive + 1.0);
  EXPECT_GE(meters->spindle, meters->panelOn - 2) << "frames from the first tick on";
  // The spindle counts from the second frame that says it runs, 50 ms
  // after the feed: a second apart at most.
  EXPECT_LE(meters->feed - meters->spindle, 1);
  EXPECT_GE(meters->feed, meters->spindle);
  const auto alarms = ParseAlarmHistory(file("alarm-history.txt"));
  ASSERT_TRUE(alarms) << file("alarm-history.txt");
  ASSERT_EQ(alarms->size(), 1u);
  EXPECT_EQ(alarms->front().code, 73);
  ASSERT_TRUE(alarms->front().endMs.has_value()) << "the end was a minute old at the kill";
  const int64_t lasted = *alarms->front().endMs - alarms->front().startMs;
  EXPECT_GE(lasted, 3000);
  EXPECT_LE(lasted, 7000);

  // The next run starts from the file, clears what a killed save may have
  // left, and a clean stop writes the meters as they are.
  startProgram();
  runFor(3000);
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  ASSERT_TRUE(program.waitForFinished(10000));
  readLog();
  EXPECT_NE(log.find("hour-meters.txt read"), std::string::npos) << log;
  EXPECT_NE(log.find("alarm-history.txt read"), std::string::npos) << log;
  const auto after = ParseHourMeters(file("hour-meters.txt"));
  ASSERT_TRUE(after) << file("hour-meters.txt");
  EXPECT_GE(after->panelOn, meters->panelOn + 2);
  EXPECT_LE(after->panelOn, meters->panelOn + 10);
  EXPECT_GE(after->spindle, meters->spindle + 1);
  EXPECT_EQ(ParseAlarmHistory(file("alarm-history.txt")), alarms) << "unchanged";
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

}  // namespace
