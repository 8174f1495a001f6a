// The panel's core with its real UDP link against tarnex-sim on loopback,
// in real time: a target goes out, the simulator moves the axis there, the
// position comes back on screen; zeroing, link loss and recovery likewise;
// and the two patterns, move by move as the simulator reports its arrivals.
// Both sides bind port 0 and the other learns the number from them.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <utility>
#include <vector>

#include "core/modes.h"
#include "link/udp_link.h"
#include "panel/panel.h"
#include "support/panel_doubles.h"
#include "support/recording_sound.h"

namespace {
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The panel's status port first, so that the simulator can be told it.
    ASSERT_TRUE(link.Listen(0));
    const uint16_t panelPort = link.LocalPort();
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(TARNEX_SIM_PATH, {"--listen", "127.0.0.1", "--port", "0", "--panel", "127.0.0.1",
                                "--panel-port", QString::number(panelPort), "--interval", "50"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    const QRegularExpressionMatch listening =
        waitForOutput(QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)"));
    ASSERT_TRUE(listening.hasMatch()) << out.toStdString();

    PanelOptions options = LoopbackOptions(dir.path().toStdString());
    options.link.RemotePort = static_cast<uint16_t>(listening.captured(1).toUInt());
    options.link.LocalPort = panelPort;  // bound above; the panel keeps that socket
    panel = std::make_unique<Panel>(sound, link, process, options);
    link.onReceive = [this](const std::string& d, const std::string& from, bool read,
                            std::size_t size) { panel->UdpRcvReceive(d, from, read, size); };
    panel->FormCreate();
    ASSERT_EQ(panel->view().diagnose.TbxConnected, "true");
    ASSERT_EQ(link.LocalPort(), panelPort);
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [this] {
      panel->TimerSendMessageTimer();
      ++framesSent;
    });
    tick.start();
  }

  void TearDown() override {
    tick.stop();
    sim.write("quit\n");
    if (!sim.waitForFinished(3000)) sim.kill();
  }

  bool waitFor(const ControlView& box, const std::string& text, int ms = 8000) {
    return QTest::qWaitFor([&] { return box.text == text; }, ms);
  }

  void command(const char* line) {
    sim.write(line);
    sim.write("\n");
  }

  // The first match of `pattern` in the simulator's output from here on.
  QRegularExpressionMatch waitForOutput(const QRegularExpression& pattern, int ms = 5000) {
    QRegularExpressionMatch match;
    (void)QTest::qWaitFor(
        [&] {
          out += QString::fromUtf8(sim.readAllStandardOutput());
          match = pattern.match(out);
          if (match.hasMatch()) out.remove(0, match.capturedEnd());
          return match.hasMatch();
        },
        ms);
    return match;
  }

  // Waits until the simulator has counted at least `count` command frames.
  bool simReceived(long long count) {
    const QRegularExpression frames("frames (\\d+),");
    return QTest::qWaitFor(
        [&] {
          command("status");
          const QRegularExpressionMatch m = waitForOutput(frames, 500);
          return m.hasMatch() && m.captured(1).toLongLong() >= count;
        },
        5000);
  }

  // The simulator's "arrived" lines so far, as (axis letter, position in
  // status units), gathered until there are `count` of them.
  std::vector<std::pair<char, int>> arrivals(std::size_t count, int ms = 20000) {
    const QRegularExpression line("arrived ([XYZDRS]) (-?\\d+)");
    (void)QTest::qWaitFor(
        [&] {
          out += QString::fromUtf8(sim.readAllStandardOutput());
          for (QRegularExpressionMatch m = line.match(out); m.hasMatch(); m = line.match(out)) {
            m_arrived.emplace_back(m.captured(1).at(0).toLatin1(), m.captured(2).toInt());
            out.remove(0, m.capturedEnd());
          }
          return m_arrived.size() >= count;
        },
        ms);
    return m_arrived;
  }

  // Types a value on the keypad (after clearing it) and taps a field.
  void fill(const std::vector<void (Panel::*)()>& keys, void (Panel::*field)()) {
    panel->ButtClrClick();
    for (auto key : keys) (panel.get()->*key)();
    (panel.get()->*field)();
  }

  std::vector<std::pair<char, int>> m_arrived;
  QTemporaryDir dir;
  QProcess sim;
  QString out;  // simulator output not yet matched
  RecordingSound sound;
  UdpLink link;
  FakeProcess process;
  std::unique_ptr<Panel> panel;
  QTimer tick;
  long long framesSent = 0;
};

TEST_F(EndToEnd, TargetZeroLinkLossAndRecovery) {
  Panel& p = *panel;
  ASSERT_TRUE(waitFor(p.view().main.TbxError, "Ok")) << p.view().main.TbxError.text;

  // Num mode, fastest feed, X to 12.5 mm absolute, then the machine's start key.
  p.ButtVoedingModeClick();
  for (int i = 0; i < 6; ++i) p.ButtVoedingPlusClick();
  for (auto key :
       {&Panel::Butt1Click, &Panel::Butt2Click, &Panel::ButtPuntClick, &Panel::Butt5Click})
    (p.*key)();
  p.ButtAbsoluteClick();
  ASSERT_EQ(p.state().DoelPositie, 12500);
  // Every frame from the next one on carries the target.
  ASSERT_TRUE(simReceived(framesSent + 1));
  command("start");
  EXPECT_TRUE(waitFor(p.view().main.TbxXval, "+012.500")) << p.view().main.TbxXval.text;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !p.state().VoedingIsAan; }, 3000));

  p.ButtXDblClick();
  EXPECT_TRUE(waitFor(p.view().main.TbxXval, "+000.000")) << p.view().main.TbxXval.text;

  command("silent");
  EXPECT_TRUE(waitFor(p.view().main.TbxError, "Geen Communicatie met Machine"));
  command("resume");
  EXPECT_TRUE(waitFor(p.view().main.TbxError, "Ok")) << p.view().main.TbxError.text;
}
TEST_F(EndToEnd, GearCuttingTurnsRToEachTooth) {
  Panel& p = *panel;
  ASSERT_TRUE(waitFor(p.view().main.TbxError, "Ok")) << p.view().main.TbxError.text;
  p.ButtVoedingModeClick();  // Num
  p.Butt2Click();
  p.Butt4Click();
  p.TbxRvalClick();
  p.TbxRvalDblClick();
  ASSERT_TRUE(p.state().TandwielMode);

  // Each tooth step sends one start request; the simulator turns R there.
  p.ButtVolgendeTandClick();
  EXPECT_TRUE(waitFor(p.view().main.TbxRval, "+015.000")) << p.view().main.TbxRval.text;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !p.state().VoedingIsAan; }, 3000));
  p.ButtVolgendeTandClick();
  EXPECT_TRUE(waitFor(p.view().main.TbxRval, "+030.000")) << p.view().main.TbxRval.text;
  p.ButtExitClick();
  EXPECT_FALSE(p.state().TandwielMode);
}

// Four holes of a 2 mm circle round (1, 0), hole 1 at 45 degrees: after 2N
// taps, each made once the keys allow it, the simulator has moved X, then
// Y, to every hole in turn, and nowhere else.
TEST_F(EndToEnd, HoleCircleVisitsEveryHoleOneAxisPerTap) {
  Panel& p = *panel;
  ASSERT_TRUE(waitFor(p.view().main.TbxError, "Ok")) << p.view().main.TbxError.text;
  p.ButtVoedingModeClick();  // Num
  for (int i = 0; i < 6; ++i) p.ButtVoedingPlusClick();
  p.Butt4Click();
  p.TbxXvalClick();
  p.TbxXvalDblClick();
  ASSERT_TRUE(PatternOpen(p.state()));
  fill({&Panel::Butt2Click}, &Panel::TbxDiameterClick);
  fill({&Panel::Butt1Click}, &Panel::TbxMiddenXClick);
  fill({&Panel::Butt4Click, &Panel::Butt5Click}, &Panel::TbxStartHoekClick);
  ASSERT_EQ(p.view().gatencirkel.TbxMiddenY.text, "+000.000");

  const int holes = 4;
  for (int tap = 0; tap < 2 * holes; ++tap) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return HoleStepKeysEnabled(p.state()); }, 10000))
        << "tap " << tap + 1;
    p.ButtGatStapClick();
  }
  const std::vector<std::pair<char, int>> expected = {{'X', 1707}, {'Y', 707}, {'X', 293},
                                                      {'Y', 707},  {'X', 293}, {'Y', -707},
                                                      {'X', 1707}, {'Y', -707}};
  EXPECT_EQ(arrivals(expected.size()), expected);
  EXPECT_TRUE(waitFor(p.view().main.TbxXval, "+001.707")) << p.view().main.TbxXval.text;
  EXPECT_TRUE(waitFor(p.view().main.TbxYval, "-000.707")) << p.view().main.TbxYval.text;
  EXPECT_EQ(p.view().gatencirkel.TbxGatNummer.text, "001");
  p.ButtGatExitClick();
  EXPECT_FALSE(PatternOpen(p.state()));
}

// Three teeth over 20 degrees from 10: the strip steps R to 20, 30 and
// back to 10, one start per tap.
TEST_F(EndToEnd, DivisionsOverAnArcTurnRToEachStep) {
  Panel& p = *panel;
  ASSERT_TRUE(waitFor(p.view().main.TbxError, "Ok")) << p.view().main.TbxError.text;
  p.ButtVoedingModeClick();  // Num
  p.Butt3Click();
  p.TbxRvalClick();
  p.TbxRvalDblClick();
  ASSERT_TRUE(p.state().TandwielMode);
  p.TbxTandTeMakenDblClick();
  fill({&Panel::Butt2Click, &Panel::Butt0Click}, &Panel::TbxBoogClick);
  fill({&Panel::Butt1Click, &Panel::Butt0Click}, &Panel::TbxBoogStartClick);
  p.ButtBoogKlaarClick();

  const std::vector<std::pair<char, int>> expected = {{'R', 3000}, {'R', 4500}, {'R', 1500}};
  for (std::size_t step = 0; step < expected.size(); ++step) {
    p.ButtVolgendeTandClick();
    EXPECT_EQ(arrivals(step + 1).size(), step + 1) << "step " << step + 1;
  }
  EXPECT_EQ(arrivals(expected.size()), expected);
  EXPECT_TRUE(waitFor(p.view().main.TbxRval, "+010.000")) << p.view().main.TbxRval.text;
}
}  // namespace
