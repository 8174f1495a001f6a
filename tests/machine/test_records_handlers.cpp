// Hour meters and the alarm history in a running panel: counted from its
// ticks and status frames on a clock the test turns, shown in the diagnose
// window, and kept in their two files by the write rules.
#include <deque>
#include <functional>

#include "machine/machine_rules.h"
#include "machine/shop_records.h"
#include "support/log_capture.h"
#include "support/records_fixture.h"

namespace {

TEST_F(RecordsTest, EachMeterCountsWhileItsStateHoldsAndTheDiagnoseWindowShowsThem) {
  Panel& p = begin();
  tick();  // the first tick only starts the count
  const struct {
    const char* phase;
    int64_t ms;
    std::optional<StatusFrame> frame;
    HourMeters after;
  } phases[] = {
      {"no controller yet", 2000, std::nullopt, {2, 0, 0, 0}},
      // The spindle runs from the second frame that says so: 2.95 s.
      {"spindle running", 3000, Frame(true, false), {5, 3, 2, 0}},
      {"spindle and feed", 1000, Frame(true, true), {6, 4, 3, 1}},
      // The link counts as up until the tick that notices the loss (950 ms
      // here), and what the controller said last counts as long.
      {"controller silent", 3000, std::nullopt, {9, 4, 4, 1}},
      {"back, both stopped", 61000, Frame(false, false), {70, 65, 4, 1}},
  };
  for (const auto& ph : phases) {
    SCOPED_TRACE(ph.phase);
    run(ph.ms, ph.frame);
    EXPECT_EQ(p.records().hours.Meters(), ph.after);
  }
  EXPECT_EQ(p.view().diagnose.TbxUrenAan, "0:01:10");
  EXPECT_EQ(p.view().diagnose.TbxUrenLink, "0:01:05");
  EXPECT_EQ(p.view().diagnose.TbxUrenSpindel, "0:00:04");
  EXPECT_EQ(p.view().diagnose.TbxUrenVoeding, "0:00:01");
}

TEST(FormatDuration, HoursMinutesSeconds) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},
      {59, "0:00:59"},
      {60, "0:01:00"},
      {3599, "0:59:59"},
      {3600, "1:00:00"},
      {36000 + 61, "10:01:01"},
      {-5, "0:00:00"},                           // never shown as negative
      {876000 * 3600LL + 3599, "876000:59:59"},  // a hundred years of hours
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

// The meter file is written when it changed and a minute has passed since
// the last write (so at most 1440 times a day), and at once at a clean
// stop; a restart goes on from it.
TEST_F(RecordsTest, MetersAreWrittenAtMostOnceAMinuteAndAtAStopAndGoOnAfterARestart) {
  Panel& p = begin();
  tick();
  run(950, Frame(true, false));
  EXPECT_EQ(version(HourMetersFileName), 0u) << "zero meters need no file";
  run(50, Frame(true, false));
  const ino_t first = version(HourMetersFileName);
  ASSERT_NE(first, 0u) << "the first counted second goes out at once";
  const std::string firstText = read(HourMetersFileName);

  // Ten minutes: one write a minute, however often the meters change.
  int writes = 0;
  ino_t last = first;
  for (int second = 0; second < 600; ++second) {
    run(1000, Frame(true, false));
    if (version(HourMetersFileName) != last) {
      ++writes;
      last = version(HourMetersFileName);
    }
  }
  EXPECT_EQ(writes, 10);
  EXPECT_NE(read(HourMetersFileName), firstText);
  const auto onDisk = ParseHourMeters(read(HourMetersFileName));
  ASSERT_TRUE(onDisk);
  // No more than a minute behind the running count.
  EXPECT_GE(onDisk->panelOn, p.records().hours.Meters().panelOn - 60);

  run(20000, Frame(true, true));
  const HourMeters atStop = p.records().hours.Meters();
  p.FormDestroy();
  EXPECT_EQ(ParseHourMeters(read(HourMetersFileName)), atStop);

  Panel& q = begin(true);
  EXPECT_EQ(q.records().hours.Meters(), atStop);
  EXPECT_EQ(q.view().diagnose.TbxUrenAan, FormatDuration(atStop.panelOn));
  tick();
  run(2000, Frame(true, true));
  EXPECT_EQ(q.records().hours.Meters().feed, atStop.feed + 2);
}

// Three changes of the error code: two alarms that ended and none on. The
// diagnose window lists them newest first, the file keeps them oldest
// first, and an alarm still on at a stop goes on after the restart.
TEST_F(RecordsTest, AlarmHistoryFromStatusFramesShownNewestFirstAndKept) {
  const ScopedUtc utc;
  Panel& p = begin();
  run(1000, Frame(false, false, 0));
  EXPECT_TRUE(p.view().diagnose.LbxAlarmen.empty());
  EXPECT_EQ(version(AlarmHistoryFileName), 0u) << "no alarm, nothing to write";

  run(1000, Frame(false, false, 73));  // 08:19:03
  run(72000, Frame(false, false, 5));  // 08:19:04, for 72 s
  run(1000, Frame(false, false, 0));
  const std::vector<std::string> shown = {
      "2026-12-16 08:19:04 - 08:20:16   0:01:12    5 Nood STOP is ingedrukt",
      "2026-12-16 08:19:03 - 08:19:04   0:00:01   73 Overstroom KoelPomp",
  };
  EXPECT_EQ(p.view().diagnose.LbxAlarmen, shown);
  const uint64_t revision = p.records().alarmRevision;
  EXPECT_EQ(revision, 3u);

  // On disk within a minute of the first change; the last one at the stop.
  EXPECT_EQ(read(AlarmHistoryFileName), "73 1797409143000 1797409144000\n5 1797409144000 -\n");
  run(1000, Frame(false, false, 60));  // on at the stop
  p.FormDestroy();
  EXPECT_EQ(read(AlarmHistoryFileName),
            "73 1797409143000 1797409144000\n5 1797409144000 1797409216000\n"
            "60 1797409217000 -\n");

  Panel& q = begin(true);
  ASSERT_EQ(q.view().diagnose.LbxAlarmen.size(), 3u);
  EXPECT_EQ(q.view().diagnose.LbxAlarmen.front(),
            "2026-12-16 08:20:17 - actief               60 " + ErrorText(60));
  unixMs += 3600000;  // the panel was off for an hour
  run(50, Frame(false, false, 0));
  EXPECT_EQ(q.records().alarms.Entries().back().endMs, unixMs - 50);
}

// A controller that garbles its error code: the history and the list keep
// the newest hundred changes; the list follows with the next tick.
TEST_F(RecordsTest, AFloodOfChangesKeepsTheNewestHundred) {
  Panel& p = begin();
  for (int i = 0; i < 250; ++i) {
    receive(Frame(false, false, static_cast<uint8_t>(1 + i % 200)));
    unixMs += 1;
  }
  EXPECT_EQ(p.records().alarms.Entries().size(), AlarmHistory::kMax);
  EXPECT_EQ(p.records().alarms.Entries().back().code, 50);  // 1 + 249 % 200
  tick();
  const auto& list = p.view().diagnose.LbxAlarmen;
  ASSERT_EQ(list.size(), AlarmHistory::kMax);
  EXPECT_TRUE(list.front().ends_with("   50 Fout in X-liniaal")) << list.front();
  EXPECT_EQ(list.back(), AlarmLine(p.records().alarms.Entries().front()));
}

// The alarm file: the first change goes out on the next tick, later ones
// no sooner than a minute after the last write, and unchanged never.
TEST_F(RecordsTest, AlarmFileIsWrittenOnChangeAtMostOnceAMinute) {
  Panel& p = begin();
  run(100, Frame(false, false, 9));
  const ino_t first = version(AlarmHistoryFileName);
  ASSERT_NE(first, 0u);
  run(10000, Frame(false, false, 0));
  EXPECT_EQ(version(AlarmHistoryFileName), first) << "10 s after the last write";
  run(50000, Frame(false, false, 0));
  const ino_t second = version(AlarmHistoryFileName);
  EXPECT_NE(second, first) << "a minute after the last write";
  run(180000, Frame(false, false, 0));
  EXPECT_EQ(version(AlarmHistoryFileName), second) << "unchanged";
  p.FormDestroy();
  EXPECT_EQ(version(AlarmHistoryFileName), second) << "unchanged at the stop";
}

// A disk that refuses the writes costs one log line, not one a minute, and
// one more when saving works again.
TEST_F(RecordsTest, AFailingSaveIsLoggedOnceAndItsRecoveryOnce) {
  begin();
  run(1000, Frame(true, false));
  LogCapture log;
  {
    const ScopedFileSizeLimit fullDisk(8);
    ASSERT_TRUE(fullDisk.active());
    run(5 * 60000, Frame(true, false));
  }
  EXPECT_EQ(log.matching("cannot save " + path(HourMetersFileName)).size(), 1u);
  EXPECT_TRUE(log.matching("saved again").empty());
  run(61000, Frame(true, false));
  EXPECT_EQ(log.matching(path(HourMetersFileName) + " saved again").size(), 1u);
  EXPECT_EQ(log.lines().size(), 2u);
  const auto onDisk = ParseHourMeters(read(HourMetersFileName));
  ASSERT_TRUE(onDisk);
  EXPECT_GT(onDisk->spindle, 300);
}

// A writer on a disk that makes writes wait: each write happens when the
// test lets it go, its result then delivered; Finish() does the waiting
// writes and leaves their results on their way, as the writer thread does.
class WaitingDisk : public RecordWriter {
 public:
  struct Write {
    std::string path, contents;
    std::function<void(const std::string&)> done;
    bool written = false;
  };

  void Write(std::string path, std::string contents,
             std::function<void(const std::string&)> done) override {
    waiting.push_back({std::move(path), std::move(contents), std::move(done)});
  }
  void Finish() override {
    ++finishes;
    for (auto& w : waiting) writeOut(w);
  }
  // The oldest write goes out (or fails with `error`) and its result comes back.
  void release(const std::string& error = "") {
    auto w = std::move(waiting.front());
    waiting.pop_front();
    w.done(error.empty() ? writeOut(w) : error);
  }

  std::deque<struct Write> waiting;
  int finishes = 0;

 private:
  static std::string writeOut(struct Write& w) {
    if (w.written) return "";
    w.written = true;
    return WriteFileAtomically(w.path, w.contents);
  }
};

// While a write waits for the disk the ticks go on and no second write of
// that file is handed over; each result is booked when it comes back.
TEST_F(RecordsTest, AWriteWaitingForTheDiskHoldsUpNoTickAndIsBookedWhenItReturns) {
  WaitingDisk disk;
  recordWriter = &disk;
  LogCapture log;
  begin();
  tick();
  run(1000, Frame(true, false, 7));
  ASSERT_EQ(disk.waiting.size(), 2u);
  EXPECT_EQ(disk.waiting[0].path, path(AlarmHistoryFileName));  // on the first frame
  EXPECT_EQ(disk.waiting[1].path, path(HourMetersFileName));    // a second later
  EXPECT_EQ(version(AlarmHistoryFileName), 0u) << "not written on the panel's thread";

  const std::size_t sentBefore = link.sent.size();
  run(180000, Frame(true, false, 7));
  EXPECT_EQ(link.sent.size(), sentBefore + 3600);
  EXPECT_EQ(disk.waiting.size(), 2u) << "one write of a file at a time";

  disk.release();
  EXPECT_EQ(read(AlarmHistoryFileName), "7 1797409142000 -\n");
  disk.release("No space left on device");
  EXPECT_EQ(log.matching("cannot save " + path(HourMetersFileName)).size(), 1u);

  // The failed file is tried again on the next tick (its last try was
  // three minutes ago); the written one only after a change.
  run(50, Frame(true, false, 7));
  ASSERT_EQ(disk.waiting.size(), 1u);
  EXPECT_EQ(disk.waiting[0].path, path(HourMetersFileName));
  disk.release();
  EXPECT_EQ(log.matching(path(HourMetersFileName) + " saved again").size(), 1u);
  EXPECT_EQ(log.matching("cannot save").size(), 1u);
  const auto onDisk = ParseHourMeters(read(HourMetersFileName));
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk->spindle, 181);  // as counted when it was handed over
}

// At a clean stop the writes still waiting go first, then the stop's own
// with the newest values; their late results change nothing.
TEST_F(RecordsTest, TheStopWritesLastOverWritesStillUnderWay) {
  WaitingDisk disk;
  recordWriter = &disk;
  Panel& p = begin();
  tick();
  run(1000, Frame(true, false, 7));
  disk.release();
  disk.release();
  run(60000, Frame(true, false, 0));  // both files changed, both handed over
  ASSERT_EQ(disk.waiting.size(), 2u);
  run(5000, Frame(true, true, 9));
  const HourMeters atStop = p.records().hours.Meters();
  LogCapture log;
  p.FormDestroy();
  EXPECT_EQ(disk.finishes, 1);
  EXPECT_TRUE(log.matching("save").empty());
  // Whatever the disk still had under way has landed by now.
  while (!disk.waiting.empty()) disk.release();
  EXPECT_EQ(ParseHourMeters(read(HourMetersFileName)), atStop);
  const auto alarms = ParseAlarmHistory(read(AlarmHistoryFileName));
  ASSERT_TRUE(alarms);
  ASSERT_EQ(alarms->size(), 2u);
  EXPECT_EQ(alarms->back().code, 9);
}

}  // namespace
