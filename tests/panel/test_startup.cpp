/*
 * Checks what the panel shows, sends and logs from its creation to its end, using recording fakes
 * for sound, link and process. Most tests take a ready panel from start() or restart(); those that
 * care about the start itself build one by hand and call FormCreate, or StartLink and then
 * StartRest. From there the timer handlers are called directly, tick() yields the command frame
 * that went out and receive() feeds a status frame in, so the tests need not wait for a timer. The
 * files the panel reads and writes lie in the test's own folder.
 */
#include <signal.h>

#include <QFile>

#include "support/log_capture.h"
#include "support/panel_fixture.h"

TEST_F(PanelTest, PlainStartSelectsXInWheelModeWithFirstFeedStep) {
  Panel& p = start();
  EXPECT_EQ(p.state().ActieveAs, AxX);
  EXPECT_EQ(p.state().VoedingMode, vmWiel);
  EXPECT_EQ(p.state().VoedingSnelheid, 5);
  EXPECT_EQ(p.view().main.TbxVoeding.text, "005");
  // Digits and Abs belong to the keypad group, which hand-wheel mode keeps disabled.
  EXPECT_FALSE(p.view().main.Butt5.enabled);
  EXPECT_FALSE(p.view().main.ButtAbsolute.enabled);
  EXPECT_TRUE(p.view().main.ButtX.enabled);  // letters are not in the keypad group
  // No status frame yet: every position is stale grey, the active one too.
  EXPECT_EQ(p.view().main.TbxXval.fg, clStale);
  EXPECT_EQ(p.view().main.TbxYval.fg, clStale);
  EXPECT_EQ(p.view().main.TbxPreview.text, "+000.000");
  EXPECT_EQ(p.state().ZeroAll, 0);
  EXPECT_FALSE(p.pointerHidden());
  for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(p.state().SaveValue[slot], 0) << slot;
  EXPECT_EQ(p.state().YStepsPerMicron, 1.0);
}

TEST_F(PanelTest, StartPlacesWindowsAndShiftsGroupChildren) {
  Panel& p = start();
  EXPECT_EQ(p.view().main.window.left, 60);
  EXPECT_EQ(p.view().main.window.top, 0);
  EXPECT_EQ(p.view().diagnose.window.left, 545);
  EXPECT_EQ(p.view().diagnose.window.top, 0);
  EXPECT_FALSE(p.view().diagnose.window.visible);
  EXPECT_FALSE(p.view().tandwielen.window.visible);
  EXPECT_EQ(p.view().diagnose.window.caption, "Diagnose.    versie14-08-21");
  EXPECT_EQ(p.view().main.groupChildShift, -10);
  EXPECT_EQ(p.view().diagnose.TbxConnected, "true");
  ASSERT_EQ(link.connects.size(), 1u);
  EXPECT_EQ(link.connects[0], std::make_pair(std::string("127.0.0.1"), uint16_t{8888}));
  EXPECT_EQ(link.listens, std::vector<uint16_t>{9999});
}

// Built by hand so that the sounds of FormCreate are still in the record. Loading the audio is
// counted in initCount and adds no entry to events, so the one click comes from selecting X.
TEST_F(PanelTest, StartUpSoundsAreInitThenTheSelectionClick) {
  PanelOptions options;
  options.workDir = dir.path().toStdString();
  Panel p(sound, link, process, options);
  p.FormCreate();
  EXPECT_EQ(sound.initCount, 1);
  EXPECT_EQ(sound.events, click());
}

// The first argument decides only the pointer and the second only the zeroing, each by an exact,
// case-sensitive match. So "ZeroAll" in first place does nothing, and "x" in first place merely
// fills the position.
TEST_F(PanelTest, CommandLineArgumentsAreExactAndPositional) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
    int zeroAll;
  };
  const Case cases[] = {
      {{}, false, 0},
      {{"H"}, true, 0},
      {{"h"}, false, 0},
      {{"H2"}, false, 0},
      {{"ZeroAll"}, false, 0},
      {{"H", "ZeroAll"}, true, 12},
      {{"x", "ZeroAll"}, false, 12},
      {{"H", "zeroall"}, true, 0},
      {{"x", "ZeroAll", "more"}, false, 12},
  };
  for (const Case& c : cases) {
    Panel& p = restart(c.args);
    const std::string label = c.args.empty() ? "<none>" : c.args[0];
    EXPECT_EQ(p.pointerHidden(), c.hidden) << label;
    EXPECT_EQ(p.view().main.TbxXval.cursorHidden, c.hidden) << label;
    EXPECT_EQ(p.view().main.ButtDblClk.cursorHidden, false) << label;  // keeps its layout pointer
    EXPECT_TRUE(p.view().main.TbxError.cursorHidden) << label;         // never a pointer
    // 12 is a count of blinks to go, two for each of the six axes.
    EXPECT_EQ(p.state().ZeroAll, c.zeroAll) << label;
  }
}

// The request is spread over blink ticks: the count starts at 12 and drops to 0, so two blinks go
// to each axis and one of them leads to its zero request. Fourteen blinks are run to show that
// nothing follows after the sixth axis.
TEST_F(PanelTest, ZeroAllRequestsEachAxisOnceInOrderSRDZYX) {
  Panel& p = start({"x", "ZeroAll"});
  PanelScenarios::DiagnoseWindowShown(p);
  std::vector<int> zeroed;
  for (int blink = 0; blink < 14; ++blink) {
    p.TimerBlinkTimer();
    if (blink < 12) {
      EXPECT_FALSE(p.view().diagnose.window.visible) << blink;
    }
    // A frame goes out after each blink, so a request that was repeated in a second frame would
    // show up twice in the list.
    const CommandFrame f = tick();
    if (f.asTeNullen != 0) zeroed.push_back(f.asTeNullen);
  }
  EXPECT_EQ(zeroed, (std::vector<int>{AxS, AxR, AxD, AxZ, AxY, AxX}));
  EXPECT_EQ(p.state().ZeroAll, 0);
  EXPECT_EQ(p.state().ActieveAs, AxX);
}

TEST_F(PanelTest, ZeroAllWhileTheFeedRunsOnlyDings) {
  Panel& p = start({"x", "ZeroAll"});
  StatusFrame running;
  running.feed = 1;
  receive(running);
  sound.Clear();
  for (int blink = 0; blink < 12; ++blink) {
    p.TimerBlinkTimer();
    EXPECT_EQ(tick().asTeNullen, 0);
  }
  EXPECT_EQ(sound.events, Sounds(6, "ding"));
}

TEST_F(PanelTest, FirstFrameIsCountedAsThreeAndCarriesX) {
  Panel& p = start();
  const CommandFrame f = tick();
  // The counter stands at 2 before the first tick. Both boxes pad the number with spaces to seven
  // characters, and 29 is the length of a command frame in bytes.
  EXPECT_EQ(p.view().diagnose.TbxMsgOutCnt, "      3");
  EXPECT_EQ(p.view().diagnose.TbxMsgOutLen, "     29");
  EXPECT_EQ(f.axis, AxX);
  EXPECT_EQ(f.voedingMode, vmWiel);
  EXPECT_EQ(f.feed, 5);
}

TEST_F(PanelTest, DestroyUnloadsAudioAndWaitsOneSecond) {
  Panel& p = start();
  p.FormDestroy();
  EXPECT_EQ(sound.unloadCount, 1);
  EXPECT_EQ(process.waits, std::vector<int>{1000});
}

// A quit signal ends the panel the clock box's way (audio released, exit
// code 0) but without either one-second wait; a repeat changes nothing.
TEST_F(PanelTest, QuitSignalEndsWithoutTheWaits) {
  LogCapture log;
  Panel& p = start();
  p.QuitSignalReceived(SIGTERM);
  p.QuitSignalReceived(SIGINT);
  EXPECT_EQ(process.exitCode, 0);
  // FormDestroy alone would wait a second, as the test above shows; after a quit signal it must
  // still release the audio but skip that wait.
  p.FormDestroy();
  EXPECT_EQ(sound.unloadCount, 1);
  EXPECT_TRUE(process.waits.empty());
  ASSERT_EQ(log.matching("stopping").size(), 1u);
  EXPECT_NE(log.lines().back().find("SIGTERM: stopping"), std::string::npos);

  // The clock box's own end keeps both waits.
  Panel& q = restart();
  // Clears the exit code left by the first half, which would otherwise satisfy the check below
  // even if the clock box set none.
  process = FakeProcess{};
  q.TbxTimeDblClick();
  q.FormDestroy();
  EXPECT_EQ(process.exitCode, 0);
  EXPECT_EQ(process.waits, (std::vector<int>{1000, 1000}));
}

// The start-up report: the folder, the addresses in use and what became of
// each file, for a folder with the files and for an empty one.
TEST_F(PanelTest, StartUpReportNamesFolderAddressesAndFiles) {
  const std::string folder = dir.path().toStdString();
  const std::string addresses =
      "controller 127.0.0.1 port 8888, alternate (Alt IP) 127.0.0.2, local port 9999";
  {
    LogCapture log;
    start();
    for (const std::string& expected :
         {"working folder " + folder, addresses, path("Data.txt") + " missing: save slots at 0",
          path("YDS-calibratie.txt") + " missing: steps per micrometre 1.0",
          path("hour-meters.txt") + " missing: hour meters from 0",
          path("alarm-history.txt") + " missing: alarm history empty"})
      EXPECT_EQ(log.matching(expected).size(), 1u) << expected;
    EXPECT_EQ(log.lines().size(), 6u) << log.lines().back();
  }
  {
    QFile data(dir.filePath("Data.txt"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // One value is enough for the file to count as read, although there are sixteen slots.
    data.write("15000\n");
    data.close();
    QFile cal(dir.filePath("YDS-calibratie.txt"));
    ASSERT_TRUE(cal.open(QIODevice::WriteOnly));
    cal.write("2\n1\n0.5\n");
    cal.close();
    QFile meters(dir.filePath("hour-meters.txt"));
    ASSERT_TRUE(meters.open(QIODevice::WriteOnly));
    meters.write("panel_on_s=1\nlink_up_s=1\nspindle_s=0\nfeed_s=0\n");
    meters.close();
    QFile alarms(dir.filePath("alarm-history.txt"));
    ASSERT_TRUE(alarms.open(QIODevice::WriteOnly));
    alarms.write("5 1000 2000\n");
    alarms.close();
    LogCapture log;
    restart();
    for (const std::string& expected :
         {"working folder " + folder, addresses, path("Data.txt") + " read",
          path("YDS-calibratie.txt") + " read",
          path("YDS-calibratie.txt") + ": steps per micrometre Y 2, D 1, S 0.5",
          path("hour-meters.txt") + " read", path("alarm-history.txt") + " read"})
      EXPECT_EQ(log.matching(expected).size(), 1u) << expected;
    // Seven, because a calibration file that was read adds a line with its three factors.
    EXPECT_EQ(log.lines().size(), 7u) << log.lines().back();
  }
}

// The program sends its first frame between the two halves of the start,
// before the files are read: that tick counts and saves no record, so the
// hour meters on disk go on from where they were.
TEST_F(PanelTest, TheFirstFrameBeforeTheFilesLeavesTheHourMetersAlone) {
  const QString meters = dir.filePath("hour-meters.txt");
  {
    QFile f(meters);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("panel_on_s=7200\nlink_up_s=3600\nspindle_s=60\nfeed_s=30\n");
  }
  PanelOptions options = LoopbackOptions(dir.path().toStdString());
  Panel p(sound, link, process, options);
  int64_t now = 1000000;
  // The clock is a variable captured by reference, so the test moves time by adding to now.
  p.MonotonicMs = [&now] { return now; };
  p.StartLink();
  p.TimerSendMessageTimer();
  EXPECT_EQ(link.sent.size(), 1u);
  // If the early tick had started the count, these 120 s could turn 7200 into 7320.
  now += 120000;  // however long the windows take
  p.StartRest();
  p.TimerSendMessageTimer();
  p.FormDestroy();
  QFile f(meters);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.startsWith("panel_on_s=7200\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("spindle_s=60\n")) << text.toStdString();
}
