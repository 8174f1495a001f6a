/*
 * Runs a panel on files in the fixture's folder: the saved slots in one, the Y, D and S
 * calibration factors in another. The tests seed a file before start() or let the panel write it,
 * then use restart() to see what comes back from disk.
 */
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <csignal>

#include "panel_fixture.h"
#include "storage/files.h"

namespace {
void WriteText(const std::string& path, const std::string& text) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string ReadText(const std::string& path) {
  std::string out;
  ReadWholeFile(path, out);
  return out;
}
}  // namespace

TEST_F(PanelTest, SavedSlotsSurviveARestart) {
  Panel& p = start();
  numericMode();
  StatusFrame f;
  // The frame counts micrometres and the slots tenths of them: -33333 is stored as -333330, and
  // the typed -12.5 mm as -125000.
  f.s = -33333;
  receive(f);
  type("-12.5");
  p.ButtSaveClick();
  p.Butt3Click();
  p.ButtSaveClick();
  p.ButtSClick();
  p.ButtSaveClick();
  p.ButtXClick();  // X at 0: slot 10 stays 0 but is written
  EXPECT_EQ(ReadText(path(DataFileName)),
            "0\n0\n-125000\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n-333330\n");

  Panel& q = restart();
  EXPECT_EQ(q.s.SaveValue[3], -125000);
  EXPECT_EQ(q.s.SaveValue[15], -333330);
  EXPECT_EQ(q.s.SaveValue[0], 0);
}

TEST_F(PanelTest, ShortAndDamagedDataFilesReadWhatTheyCan) {
  // Line n belongs to slot n, and an unreadable line still uses up its slot: abc leaves slot 4 at
  // 0, and 5 lands in slot 5.
  WriteText(path(DataFileName), "1\n2\n  3\nabc\n5\n6\n7\n8\n9\n10\n");
  Panel& p = start();
  const std::array<int32_t, 16> expected = {0, 1, 2, 3, 0, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0};
  EXPECT_EQ(p.s.SaveValue, expected);
}

TEST_F(PanelTest, CalibrationFileIsReadShownAndRoundedToTheShownDecimals) {
  WriteText(path(CalFileName), "12.5\n 0.123456789\n-2e-1\n");
  Panel& p = start();
  EXPECT_EQ(p.s.YStepsPerMicron, 12.5);
  EXPECT_EQ(p.s.DStepsPerMicron, 0.12345679);
  EXPECT_EQ(p.s.SStepsPerMicron, -0.2);
  EXPECT_EQ(p.v.diagnose.TbxCalY, "+012.50000000");
  EXPECT_EQ(p.v.diagnose.TbxCalD, "+000.12345679");
  EXPECT_EQ(p.v.diagnose.TbxCalS, "- 000.20000000");
}

TEST_F(PanelTest, MissingOrDamagedCalibrationKeepsTheFactors) {
  Panel& p = start();
  EXPECT_EQ(p.s.YStepsPerMicron, 1.0);
  EXPECT_EQ(p.v.diagnose.TbxCalY, "TbxCalY");  // untouched without a file

  // D's line is unreadable and S's is absent; both keep 1.0, while Y's good line still counts.
  WriteText(path(CalFileName), "2\nnonsense\n");
  Panel& q = restart();
  EXPECT_EQ(q.s.YStepsPerMicron, 2.0);
  EXPECT_EQ(q.s.DStepsPerMicron, 1.0);  // never 0
  EXPECT_EQ(q.s.SStepsPerMicron, 1.0);
}

TEST_F(PanelTest, OpslaanWritesTheFactorsAndTheyComeBack) {
  Panel& p = start();
  p.ButtOpslaanClick();
  EXPECT_EQ(ReadText(path(CalFileName)),
            " 1.00000000000000E+000\n 1.00000000000000E+000\n 1.00000000000000E+000\n");
  p.TbxCalDChange("0.5");
  p.ButtOpslaanClick();
  Panel& q = restart();
  EXPECT_EQ(q.s.DStepsPerMicron, 0.5);
}

TEST_F(PanelTest, FailedWriteKeepsTheOldFileAndThePanelRuns) {
  Panel& p = start();
  numericMode();
  type("4");
  p.ButtSaveClick();
  p.Butt1Click();
  const std::string before = ReadText(path(DataFileName));
  // ReadText reports no failure of its own, so two empty results would pass the comparison below.
  ASSERT_FALSE(before.empty());

  // A full disk, simulated by a file-size limit (root obeys it too).
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; ignored, it lets a write past the limit fail with an
  // error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  // Only the soft limit drops, so it can be raised again. Fifteen lines take at least 30 bytes,
  // which 8 cannot hold.
  tiny.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  type("C-123.456");
  p.ButtSaveClick();
  p.Butt1Click();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ReadText(path(DataFileName)), before);
  EXPECT_EQ(p.s.SaveValue[1], -1234560);  // the slot in memory holds the new value
  EXPECT_FALSE(p.s.SaveMode);
  QDir folder(dir.path());
  EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"Data.txt"});  // no temporary left
}
