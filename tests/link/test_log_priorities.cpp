// The lines the panel really writes when things go wrong, with the
// priority the journal gets for each: a reworded line that slips out of
// the priority table shows here.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/settings.h"
#include "support/log_capture.h"
#include "support/panel_fixture.h"

namespace {

using P = event_log::Priority;

// The text after "tarnex: ", as the table sees it.
P PriorityOfLine(const std::string& line) {
  const std::size_t at = line.find("tarnex: ");
  EXPECT_NE(at, std::string::npos) << line;
  return event_log::PriorityOf(line.substr(at + 8));
}

// The one captured line that contains `text`, and its priority.
void ExpectPriority(const LogCapture& log, const std::string& text, P priority) {
  const std::vector<std::string> found = log.matching(text);
  ASSERT_EQ(found.size(), 1u) << text;
  EXPECT_EQ(PriorityOfLine(found[0]), priority) << found[0];
}

}  // namespace

TEST_F(PanelTest, ErrorsAndWarningsTheHandlersWriteGetTheirPriorities) {
  // Data.txt is a folder: unusable at start, and every save refused.
  ASSERT_TRUE(QDir(dir.path()).mkdir("Data.txt"));
  LogCapture log;
  Panel& p = start();
  int64_t nowMs = 1000;
  p.MonotonicMs = [&nowMs] { return nowMs; };
  ExpectPriority(log, "cannot read " + path("Data.txt"), P::Error);

  numericMode();
  type("1");
  p.ButtSaveClick();
  p.Butt1Click();
  ExpectPriority(log, "not saving " + path("Data.txt"), P::Error);

  for (int i = 0; i < 25; ++i, nowMs += 50) p.TimerSendMessageTimer();
  ExpectPriority(log, "link lost: no status frame from 127.0.0.1 yet", P::Warning);
  receive(StatusFrame{});
  ExpectPriority(log, "link up", P::Info);

  StatusFrame alarm;
  alarm.error = 5;
  receive(alarm);
  p.TimerSendMessageTimer();
  ExpectPriority(log, "controller error 5", P::Warning);
  receive(StatusFrame{});
  p.TimerSendMessageTimer();
  ExpectPriority(log, "controller error 0", P::Info);

  link.listenOk = false;
  p.CbxDiagnoseChange(true);
  ExpectPriority(log, "cannot bind local port", P::Error);
}

TEST_F(PanelTest, AFailedSaveIsAnError) {
  LogCapture log;
  Panel& p = start();
  ASSERT_TRUE(QDir(dir.path()).mkdir("Data.txt"));  // after the start: the save fails
  numericMode();
  type("2");
  p.ButtSaveClick();
  p.Butt2Click();
  ExpectPriority(log, "cannot save " + path("Data.txt"), P::Error);
  p.TbxTimeDblClick();
  ExpectPriority(log, "clock double tap: quitting", P::Info);
}

TEST(LogPriorities, SettingsLeftUnusedAreWarnings) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Tarnex.ini");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Link]\nControllerIP=localhost\nTimeout=5\n");
  f.close();
  std::vector<std::string> report;
  LoadLinkSettings(ini.toStdString(), &report);
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(event_log::PriorityOf(report[0]), P::Info) << report[0];
  EXPECT_EQ(event_log::PriorityOf(report[1]), P::Warning) << report[1];
  EXPECT_EQ(event_log::PriorityOf(report[2]), P::Warning) << report[2];
}

// A binary or huge value in Tarnex.ini reaches the log short and escaped.
TEST(LogPriorities, ValuesFromTheSettingsFileAreCutAndEscaped) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Tarnex.ini");
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Link]\nNoise=" + QByteArray(1 << 20, 'n') + "\nBinary=a\x01\x1b[2Jb\n");
  f.close();
  std::vector<std::string> report;
  LoadLinkSettings(ini.toStdString(), &report);
  ASSERT_EQ(report.size(), 3u);
  std::string all;
  for (const std::string& line : report) {
    EXPECT_LT(line.size(), 300u);
    all += line.substr(0, 300) + "\n";
  }
  EXPECT_NE(all.find("Link/Noise=\"nnn"), std::string::npos) << all;
  EXPECT_NE(all.find(" more bytes]\" not used: unknown key"), std::string::npos) << all;
  EXPECT_NE(all.find("Link/Binary=\"a\\x01\\x1B[2Jb\" not used"), std::string::npos) << all;
}
