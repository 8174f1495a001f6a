// The hour-meter and alarm-history files when they are there but cannot be
// used: left exactly as they are, one line each on stderr, and the panel
// counts on without keeping them.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "support/forked_check.h"
#include "support/log_capture.h"
#include "support/records_fixture.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

const char* const kNames[] = {HourMetersFileName, AlarmHistoryFileName};
const char* const kMeters = "panel_on_s=7200\nlink_up_s=3600\nspindle_s=60\nfeed_s=6\n";
const char* const kAlarms = "73 1797409142000 1797409143000\n";

class UnusableRecordsTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The checks run as "nobody", who must reach the folder and write in it.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
  }

  // Runs the panel for two minutes with an alarm that comes and goes, then
  // stops it cleanly; reports the meters it counted and its log lines.
  std::string runAndStop() {
    LogCapture log;
    Panel& p = begin();
    // The spindle runs from the second frame that says so.
    receive(Frame(true, false, 0));
    tick();  // starts the count
    run(1000, Frame(true, false, 0));
    run(1000, Frame(true, false, 73));
    run(118000, Frame(true, false, 0));
    p.FormDestroy();
    const HourMeters& m = p.records().hours.Meters();
    std::string report = "meters " + std::to_string(m.panelOn) + " " + std::to_string(m.linkUp) +
                         " " + std::to_string(m.spindle) + "\n";
    report += "alarms " + std::to_string(p.records().alarms.Entries().size()) + "\n";
    for (const std::string& line : log.lines()) report += "log " + line + "\n";
    return report;
  }
};

TEST_F(UnusableRecordsTest, AreKeptLoggedOnceAndNeverOverwritten) {
  struct Case {
    const char* what;
    std::function<void(const std::string& file, const char* whole)> make;
    const char* problem;
  };
  const Case cases[] = {
      {"write-only file",
       [](const std::string& file, const char* whole) {
         WriteText(file, whole);
         ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);  // nobody's own file
         }
       },
       "Permission denied"},
      {"FIFO",
       [](const std::string& file, const char*) {
         ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
         ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
       },
       "not a regular file"},
      {"folder",
       [](const std::string& file, const char*) { ASSERT_EQ(::mkdir(file.c_str(), 0777), 0); },
       "not a regular file"},
      {"cut short",  // a file of ours never is: someone else's, or damage
       [](const std::string& file, const char* whole) {
         WriteText(file, std::string(whole).substr(0, 20));
         ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
       },
       "not a whole"},
      {"no line end in 64 KiB",
       [](const std::string& file, const char*) {
         WriteText(file, std::string(70000, 'x'));
         ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
       },
       "lines within its first 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(QDir(dir.path()).removeRecursively() && QDir().mkpath(dir.path()));
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    c.make(path(HourMetersFileName), kMeters);
    c.make(path(AlarmHistoryFileName), kAlarms);
    struct stat before[2]{};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(::lstat(path(kNames[i]).c_str(), &before[i]), 0);

    ForkedOptions options;
    options.unprivileged = true;
    options.deadlineSeconds = 30;
    const ForkedResult r = RunForked([this] { return runAndStop(); }, options);
    ASSERT_TRUE(r.finished) << r.failure << "\n" << r.report;

    using testing::HasSubstr;
    // Counted from 0, as if there had been no file.
    EXPECT_THAT(r.report, HasSubstr("meters 120 120 120\nalarms 1\n"));
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(kNames[i]);
      std::vector<std::string> lines;
      std::size_t at = 0;
      while ((at = r.report.find(path(kNames[i]), at)) != std::string::npos) {
        const std::size_t start = r.report.rfind('\n', at) + 1;
        lines.push_back(r.report.substr(start, r.report.find('\n', at) - start));
        at = r.report.find('\n', at);
      }
      ASSERT_EQ(lines.size(), 1u) << r.report;
      EXPECT_THAT(lines[0], HasSubstr("cannot read " + path(kNames[i]) + ": "));
      EXPECT_THAT(lines[0], HasSubstr(c.problem));
      EXPECT_THAT(lines[0], HasSubstr("it is left as it is"));
      EXPECT_THAT(lines[0], HasSubstr("not kept this run"));
      struct stat after {};
      ASSERT_EQ(::lstat(path(kNames[i]).c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before[i].st_ino);
      EXPECT_EQ(after.st_mode, before[i].st_mode);
      EXPECT_EQ(after.st_size, before[i].st_size);
      EXPECT_EQ(after.st_mtim.tv_sec, before[i].st_mtim.tv_sec);
      EXPECT_EQ(after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec);
    }
    // Nothing of ours was left beside them either.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
        2)
        << QDir(dir.path())
               .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();
  }
}

// One unusable file does not keep the other from being read and kept.
TEST_F(UnusableRecordsTest, TheOtherFileIsStillKept) {
  WriteText(path(HourMetersFileName), std::string(kMeters) + "extra=1\n");
  WriteText(path(AlarmHistoryFileName), kAlarms);
  const std::string meters = std::string(kMeters) + "extra=1\n";
  LogCapture log;
  Panel& p = begin();
  EXPECT_EQ(p.records().hours.Meters(), HourMeters{});
  ASSERT_EQ(p.records().alarms.Entries().size(), 1u);
  run(1000, Frame(false, false, 5));
  p.FormDestroy();
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path(HourMetersFileName), text));
  EXPECT_EQ(text, meters);
  ASSERT_TRUE(ReadWholeFile(path(AlarmHistoryFileName), text));
  EXPECT_EQ(text, std::string(kAlarms) + "5 1797409142000 -\n");
  EXPECT_EQ(log.matching("not a whole hour-meter file").size(), 1u);
}

}  // namespace
