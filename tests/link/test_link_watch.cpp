// Stale positions and the event lines of the link: what the operator sees
// and what the log says when status frames stop and come back.
#include <QDir>
#include <QFile>
#include <array>

#include "support/log_capture.h"
#include "support/panel_fixture.h"

namespace {

class LinkWatchTest : public PanelTest {
 protected:
  Panel& startWithClock() {
    Panel& p = start();
    p.MonotonicMs = [this] { return nowMs; };
    return p;
  }

  std::array<Color, 6> digitColours() const {
    const MainView& m = panel->view().main;
    return {m.TbxXval.fg, m.TbxYval.fg, m.TbxZval.fg, m.TbxDval.fg, m.TbxRval.fg, m.TbxSval.fg};
  }
  static std::array<Color, 6> allStale() {
    std::array<Color, 6> c;
    c.fill(clStale);
    return c;
  }
  // Live colours with `active` (0 = X ... 5 = S) lime.
  static std::array<Color, 6> live(int active) {
    std::array<Color, 6> c;
    c.fill(clRed);
    c[static_cast<std::size_t>(active)] = clLime;
    return c;
  }

  void silentTicks(int n) {
    for (int i = 0; i < n; ++i) {
      panel->TimerSendMessageTimer();
      nowMs += 50;
    }
  }

  int64_t nowMs = 1000;
};

TEST_F(LinkWatchTest, PositionsAreGreyUntilTheFirstFrameAndAfterTheTwentyFirstSilentTick) {
  Panel& p = startWithClock();
  EXPECT_EQ(digitColours(), allStale());  // from start, before any tick
  silentTicks(3);
  EXPECT_EQ(digitColours(), allStale());

  StatusFrame f;
  f.x = 12500;
  f.y = -1000;
  receive(f);
  EXPECT_EQ(digitColours(), live(0));
  EXPECT_FALSE(p.state().PositionsStale);

  silentTicks(20);  // the count runs down from 20: still live
  EXPECT_EQ(digitColours(), live(0));
  EXPECT_NE(p.view().main.TbxError.text, "Geen Communicatie met Machine");
  silentTicks(1);
  EXPECT_EQ(digitColours(), allStale());
  EXPECT_TRUE(p.state().LinkLost);
  // The numbers stay; the error line is as it always was.
  EXPECT_EQ(p.view().main.TbxXval.text, "+012.500");
  EXPECT_EQ(p.view().main.TbxYval.text, "-001.000");
  EXPECT_EQ(p.view().main.TbxError.text, "Geen Communicatie met Machine");

  // Selecting another axis while stale keeps everything grey; the next
  // accepted frame shows the colours of that moment.
  p.TbxYvalClick();
  EXPECT_EQ(p.state().ActieveAs, AxY);
  EXPECT_EQ(digitColours(), allStale());
  receive(f);
  EXPECT_EQ(digitColours(), live(1));
}

TEST_F(LinkWatchTest, OnlyAnAcceptedWholeFrameRestoresTheColours) {
  Panel& p = startWithClock();
  silentTicks(2);
  receive(StatusFrame{}, "127.0.0.9");  // another sender: refused
  EXPECT_EQ(digitColours(), allStale());
  EXPECT_TRUE(p.state().LinkLost);
  p.UdpRcvReceive(std::string(), "127.0.0.1", false);   // nothing could be read
  p.UdpRcvReceive(std::string(40, '\0'), "127.0.0.1");  // cut short: no positions
  EXPECT_EQ(digitColours(), allStale());
  receive(StatusFrame{});
  EXPECT_EQ(digitColours(), live(0));
}

TEST_F(LinkWatchTest, LossRestoreAndErrorChangesAreOneLineEachNeverOnePerFrame) {
  LogCapture log;
  startWithClock();
  log.clear();
  silentTicks(5);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("link lost: no status frame from 127.0.0.1 yet"),
            std::string::npos);

  nowMs += 1000;
  for (int i = 0; i < 10; ++i) {
    receive(StatusFrame{});
    silentTicks(1);
  }
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[1].find("link up: first status frame from 127.0.0.1"), std::string::npos);

  StatusFrame stop;
  stop.error = 5;
  for (int i = 0; i < 10; ++i) receive(stop);
  receive(StatusFrame{});
  receive(StatusFrame{});
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_NE(log.lines()[2].find("controller error 5: Nood STOP is ingedrukt"), std::string::npos);
  EXPECT_NE(log.lines()[3].find("controller error 0: Ok"), std::string::npos);

  silentTicks(21);  // lost at the 21st tick, 1000 ms after the last frame
  silentTicks(29);
  ASSERT_EQ(log.lines().size(), 5u);
  EXPECT_NE(log.lines()[4].find("link lost: no status frame from 127.0.0.1 for 1 s"),
            std::string::npos);
  for (int i = 0; i < 5; ++i) receive(StatusFrame{});
  ASSERT_EQ(log.lines().size(), 6u);
  // From the tick that showed the loss: 30 ticks of 50 ms.
  EXPECT_NE(log.lines()[5].find("link restored: status frames from 127.0.0.1 again after 1.5 s"),
            std::string::npos)
      << log.lines()[5];
}

// A socket that keeps failing to read is no controller: it says so once,
// the link goes lost on time, and MQTT's view of the link goes with it.
TEST_F(LinkWatchTest, AFailingSocketIsLoggedOnceAndLetsTheLinkGo) {
  LogCapture log;
  Panel& p = startWithClock();
  receive(StatusFrame{});
  ASSERT_EQ(p.state().Link, LinkState::Up);
  log.clear();
  const auto failingTicks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      p.UdpRcvError("Connection refused");
      p.UdpRcvReceive(std::string(), std::string(), false);
      silentTicks(1);
    }
  };
  failingTicks(20);
  EXPECT_EQ(p.state().Link, LinkState::Up);
  failingTicks(1);
  EXPECT_EQ(p.state().Link, LinkState::Lost);
  EXPECT_EQ(p.view().main.TbxError.text, "Geen Communicatie met Machine");
  failingTicks(10);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[0].find("cannot read status frames: Connection refused"),
            std::string::npos);
  EXPECT_NE(log.lines()[1].find("link lost: no status frame from 127.0.0.1 for 1 s"),
            std::string::npos);

  // Read again, then failing again: said again.
  receive(StatusFrame{});
  failingTicks(1);
  ASSERT_EQ(log.lines().size(), 4u);
  EXPECT_NE(log.lines()[3].find("cannot read status frames"), std::string::npos);
}

TEST_F(LinkWatchTest, OperatorAndTechnicianActionsAreLogged) {
  LogCapture log;
  Panel& p = startWithClock();
  const auto after = [&](auto action, const std::string& expected) {
    log.clear();
    action();
    ASSERT_EQ(log.lines().size(), 1u) << expected;
    EXPECT_NE(log.lines()[0].find(expected), std::string::npos) << log.lines()[0];
  };
  after([&] { p.CbxDiagnoseChange(true); }, "Alt IP on: command frames to 127.0.0.2 port 8888");
  after([&] { p.CbxDiagnoseChange(false); }, "Alt IP off: command frames to 127.0.0.1 port 8888");
  after([&] { p.CbxFakeModeChange(true); }, "fake mode on");
  after([&] { p.CbxFakeModeChange(false); }, "fake mode off");
  after([&] { p.ButtOpslaanClick(); }, "calibration saved to " + path("YDS-calibratie.txt"));
  numericMode();
  type("12.5");
  after(
      [&] {
        p.ButtSaveClick();
        p.Butt3Click();
      },
      "slot 3 saved: +012.500");

  // A save that fails says which file and why, once, and no "saved".
  QFile::remove(dir.filePath("Data.txt"));
  ASSERT_TRUE(QDir(dir.path()).mkdir("Data.txt"));
  after(
      [&] {
        p.ButtSaveClick();
        p.Butt4Click();
      },
      "cannot save " + path("Data.txt") + ": ");

  // A status port that cannot be bound: its number and the system's reason.
  log.clear();
  link.listenOk = false;
  p.CbxDiagnoseChange(true);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[1].find("cannot bind local port 9999: " + link.listenError),
            std::string::npos)
      << log.lines()[1];
}

}  // namespace

// Garbage from the controller's address changes the error code with every
// frame: the log keeps to ten lines in ten seconds and then sums up.
TEST_F(LinkWatchTest, ErrorCodeLinesAreLimitedAndTheRestSummedUp) {
  LogCapture log;
  startWithClock();
  log.clear();
  StatusFrame f;
  for (int i = 1; i <= 100; ++i) {
    f.error = static_cast<uint8_t>(i);
    receive(f);
    panel->TimerSendMessageTimer();  // ticks in between change nothing here
  }
  ASSERT_EQ(log.lines().size(), 11u);  // "link up" and ten error lines
  EXPECT_NE(log.lines()[10].find("controller error 10: "), std::string::npos);

  nowMs += 9999;
  panel->TimerSendMessageTimer();
  EXPECT_EQ(log.lines().size(), 11u);
  nowMs += 1;
  panel->TimerSendMessageTimer();
  ASSERT_EQ(log.lines().size(), 12u);
  EXPECT_NE(log.lines()[11].find("controller error 100: "), std::string::npos);
  EXPECT_NE(log.lines()[11].find("(after 89 changes not logged)"), std::string::npos);
  panel->TimerSendMessageTimer();
  EXPECT_EQ(log.lines().size(), 12u);  // nothing more to say

  f.error = 0;
  receive(f);  // the next change in the new window goes at once
  ASSERT_EQ(log.lines().size(), 13u);
  EXPECT_NE(log.lines()[12].find("controller error 0: Ok"), std::string::npos);
  EXPECT_EQ(log.lines()[12].find("not logged"), std::string::npos);
}
