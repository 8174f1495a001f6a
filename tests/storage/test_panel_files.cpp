#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <fstream>
#include <functional>

#include "storage/safe_files.h"
#include "support/forked_check.h"
#include "support/log_capture.h"
#include "support/panel_fixture.h"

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
  EXPECT_EQ(q.state().SaveValue[3], -125000);
  EXPECT_EQ(q.state().SaveValue[15], -333330);
  EXPECT_EQ(q.state().SaveValue[0], 0);
}

TEST_F(PanelTest, ShortAndDamagedDataFilesReadWhatTheyCan) {
  WriteText(path(DataFileName), "1\n2\n  3\nabc\n5\n6\n7\n8\n9\n10\n");
  Panel& p = start();
  const std::array<int32_t, 16> expected = {0, 1, 2, 3, 0, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0};
  EXPECT_EQ(p.state().SaveValue, expected);
}

TEST_F(PanelTest, CalibrationFileIsReadShownAndRoundedToTheShownDecimals) {
  WriteText(path(CalFileName), "12.5\n 0.123456789\n-2e-1\n");
  Panel& p = start();
  EXPECT_EQ(p.state().YStepsPerMicron, 12.5);
  EXPECT_EQ(p.state().DStepsPerMicron, 0.12345679);
  EXPECT_EQ(p.state().SStepsPerMicron, -0.2);
  EXPECT_EQ(p.view().diagnose.TbxCalY, "+012.50000000");
  EXPECT_EQ(p.view().diagnose.TbxCalD, "+000.12345679");
  EXPECT_EQ(p.view().diagnose.TbxCalS, "- 000.20000000");
}

TEST_F(PanelTest, MissingOrDamagedCalibrationKeepsTheFactors) {
  Panel& p = start();
  EXPECT_EQ(p.state().YStepsPerMicron, 1.0);
  EXPECT_EQ(p.view().diagnose.TbxCalY, "TbxCalY");  // untouched without a file

  WriteText(path(CalFileName), "2\nnonsense\n");
  Panel& q = restart();
  EXPECT_EQ(q.state().YStepsPerMicron, 2.0);
  EXPECT_EQ(q.state().DStepsPerMicron, 1.0);  // never 0
  EXPECT_EQ(q.state().SStepsPerMicron, 1.0);
}

TEST_F(PanelTest, OpslaanWritesTheFactorsAndTheyComeBack) {
  Panel& p = start();
  p.ButtOpslaanClick();
  EXPECT_EQ(ReadText(path(CalFileName)),
            " 1.00000000000000E+000\n 1.00000000000000E+000\n 1.00000000000000E+000\n");
  p.TbxCalDChange("0.5");
  p.ButtOpslaanClick();
  Panel& q = restart();
  EXPECT_EQ(q.state().DStepsPerMicron, 0.5);
}

TEST_F(PanelTest, FailedWriteKeepsTheOldFileAndThePanelRuns) {
  Panel& p = start();
  numericMode();
  type("4");
  p.ButtSaveClick();
  p.Butt1Click();
  const std::string before = ReadText(path(DataFileName));
  ASSERT_FALSE(before.empty());

  {
    const ScopedFileSizeLimit fullDisk(8);
    ASSERT_TRUE(fullDisk.active());
    type("C-123.456");
    p.ButtSaveClick();
    p.Butt1Click();
  }

  EXPECT_EQ(ReadText(path(DataFileName)), before);
  EXPECT_EQ(p.state().SaveValue[1], -1234560);  // the slot in memory holds the new value
  EXPECT_FALSE(p.state().SaveMode);
  QDir folder(dir.path());
  EXPECT_EQ(folder.entryList(QDir::Files), QStringList{"Data.txt"});  // no temporary left
}

// ------------------------------------------- files that are there but unusable

namespace {
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : ",") + w;
  return text;
}

const char* const kFifteen = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n";
const char* const kThree = "2\n3\n4\n";
}  // namespace

class UnusableFileTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The checks run as "nobody", who must reach the folder and save in it.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
  }

  // Starts the panel, then saves slot 3 and presses "Opslaan"; reports
  // what came of it, one item per line.
  std::string startAndSave() {
    LogCapture log;
    Panel& p = start();
    std::string report = "slots";
    for (int slot = 1; slot <= 15; ++slot)
      report += " " + std::to_string(p.state().SaveValue[slot]);
    report += "\nfactors";
    for (const double f :
         {p.state().YStepsPerMicron, p.state().DStepsPerMicron, p.state().SStepsPerMicron})
      report += " " + std::to_string(f);
    numericMode();
    type("7");
    p.ButtSaveClick();
    sound.Clear();
    p.Butt3Click();
    report += "\nsave " + Joined(sound.Take());
    p.ButtOpslaanClick();
    report += "\nopslaan " + Joined(sound.Take());
    for (const std::string& line : log.lines()) report += "\nlog " + line;
    return report;
  }

  static ForkedResult asNobody(const std::function<std::string()>& body) {
    ForkedOptions options;
    options.unprivileged = true;
    options.deadlineSeconds = 20;
    options.addressSpace = 1ull << 30;  // a file read without end fails fast
    return RunForked(body, options);
  }
};

// A file that is readable but not writable is still read; a save that
// cannot reach it sounds the ding after the click and says which file and
// why, and the file stays as it was.
TEST_F(UnusableFileTest, ReadOnlyFilesAreReadAndAFailedSaveDings) {
  WriteText(path(DataFileName), kFifteen);
  WriteText(path(CalFileName), kThree);
  for (const char* name : {DataFileName, CalFileName})
    ASSERT_EQ(::chmod(path(name).c_str(), 0444), 0);

  const ForkedResult r = asNobody([this] { return startAndSave(); });
  ASSERT_TRUE(r.finished) << r.failure << "\n" << r.report;
  using testing::HasSubstr;
  EXPECT_THAT(r.report, HasSubstr("slots 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n"));
  EXPECT_THAT(r.report, HasSubstr("factors 2.000000 3.000000 4.000000\n"));
  EXPECT_THAT(r.report, HasSubstr("save click,ding\nopslaan click,ding\n"));
  EXPECT_THAT(r.report, HasSubstr("cannot save " + path(DataFileName) + ": write-protected"));
  EXPECT_THAT(r.report, HasSubstr("cannot save " + path(CalFileName) + ": write-protected"));
  EXPECT_EQ(ReadText(path(DataFileName)), kFifteen);
  EXPECT_EQ(ReadText(path(CalFileName)), kThree);
}

// Both files made unusable the same way: the start goes on without them,
// stderr names each file and what is wrong with it, and no save replaces
// what is stored there.
TEST_F(UnusableFileTest, UnusableFilesAreNeitherReadNorOverwritten) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> make;
    const char* problem;
  };
  const Case cases[] = {
      {"write-only file",
       [](const std::string& file) {
         WriteText(file, "5\n");
         ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);  // nobody's own file
         }
       },
       "Permission denied"},
      {"FIFO",
       [](const std::string& file) {
         ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
         ASSERT_EQ(::chmod(file.c_str(), 0666), 0);  // anyone may open it, and wait
       },
       "not a regular file"},
      {"link to /dev/zero",
       [](const std::string& file) { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); },
       "not a regular file"},
      {"folder", [](const std::string& file) { ASSERT_EQ(::mkdir(file.c_str(), 0777), 0); },
       "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(QDir(dir.path()).removeRecursively() && QDir().mkpath(dir.path()));
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    for (const char* name : {DataFileName, CalFileName}) c.make(path(name));
    struct stat before {};
    ASSERT_EQ(::lstat(path(DataFileName).c_str(), &before), 0);

    const ForkedResult r = asNobody([this] { return startAndSave(); });
    ASSERT_TRUE(r.finished) << r.failure << "\n" << r.report;
    using testing::HasSubstr;
    EXPECT_THAT(r.report, HasSubstr("slots 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"));
    EXPECT_THAT(r.report, HasSubstr("factors 1.000000 1.000000 1.000000\n"));
    EXPECT_THAT(r.report, HasSubstr("save click,ding\nopslaan click,ding\n"));
    for (const char* name : {DataFileName, CalFileName}) {
      EXPECT_THAT(r.report, HasSubstr("cannot read " + path(name) + ": " + c.problem));
      EXPECT_THAT(r.report, HasSubstr("not saving " + path(name)));
    }
    struct stat after {};
    ASSERT_EQ(::lstat(path(DataFileName).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
  }
}

namespace {
// Bytes this process has read through read() and friends so far.
long long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}
}  // namespace

// Only the lines in use are read: a file grown huge (here by a tail of 64
// MiB) costs no more at start than a small one.
TEST_F(PanelTest, OnlyTheLinesInUseAreReadFromHugeFiles) {
  constexpr off_t kHuge = 64 << 20;
  WriteText(path(DataFileName), kFifteen);
  WriteText(path(CalFileName), kThree);
  for (const char* name : {DataFileName, CalFileName})
    ASSERT_EQ(::truncate(path(name).c_str(), kHuge), 0);
  const long long before = BytesReadSoFar();
  ASSERT_GE(before, 0);
  LogCapture log;
  Panel& p = start();
  EXPECT_LT(BytesReadSoFar() - before, 1 << 20);
  EXPECT_EQ(p.state().SaveValue[15], 15);
  EXPECT_EQ(p.state().SStepsPerMicron, 4.0);
  for (const char* name : {DataFileName, CalFileName})
    EXPECT_EQ(log.matching(path(name) + ": " + std::to_string(kHuge) + " bytes long").size(), 1u)
        << name;  // says it is oversized

  // A save rewrites the lines in use.
  numericMode();
  type("7");
  p.ButtSaveClick();
  p.Butt3Click();
  EXPECT_EQ(ReadText(path(DataFileName)),
            "1\n2\n70000\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n");
}

// A save killed between writing its temporary file and renaming it leaves
// the temporary behind; the next start removes those of our own naming
// whose writer is gone, and nothing else.
TEST_F(PanelTest, StartRemovesTemporariesLeftByUnfinishedSaves) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone);
  const std::string self = std::to_string(::getpid());

  const std::vector<std::string> stale = {"Data.txt.tmp-" + dead + "-0",
                                          "Data.txt.tmp-" + self + "-12",
                                          "YDS-calibratie.txt.tmp-" + dead + "-3"};
  const std::vector<std::string> kept = {"Data.txt.tmp-1-0",  // a running process may be saving
                                         "Data.txt.tmp-" + dead,
                                         "Data.txt.tmp-" + dead + "-x",
                                         "Data.txt.tmp--1-0",
                                         "Data.txt.tmp-" + dead + "-0-1",
                                         "Other.txt.tmp-" + dead + "-0",
                                         "Data.txt.bak"};
  for (const auto& name : stale)
    WriteText(dir.filePath(QString::fromStdString(name)).toStdString(), "x");
  for (const auto& name : kept)
    WriteText(dir.filePath(QString::fromStdString(name)).toStdString(), "x");
  const std::string folderName = "Data.txt.tmp-" + dead + "-7";  // not a file
  ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromStdString(folderName)));
  WriteText(path(DataFileName), kFifteen);

  LogCapture log;
  Panel& p = start();
  EXPECT_EQ(p.state().SaveValue[15], 15);
  std::vector<std::string> expected = kept;
  expected.push_back(DataFileName);
  expected.push_back(folderName);
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> left;
  for (const QString& name :
       QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
    left.push_back(name.toStdString());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(log.matching("removed 2 temporary file(s) of " + path(DataFileName)).size(), 1u);
  EXPECT_EQ(log.matching("removed 1 temporary file(s) of " + path(CalFileName)).size(), 1u);
}
