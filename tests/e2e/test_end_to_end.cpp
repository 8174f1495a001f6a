// The panel's core with its real UDP link against tarnex-sim on loopback,
// with free ports, in real time: a target goes out, the simulator moves
// the axis there, the position comes back on screen; zeroing, link loss and
// recovery likewise.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include "app/panel.h"
#include "link/udp_link.h"
#include "sound/recording_sound.h"

namespace {
struct NoProcess : ProcessControl {
  void BlockingWait(int) override {}
  void Terminate(int) override {}
};

uint16_t FreePort() {
  QUdpSocket probe;
  probe.bind(QHostAddress("127.0.0.1"), 0);
  return probe.localPort();
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const uint16_t controllerPort = FreePort();
    const uint16_t panelPort = FreePort();
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(TARNEX_SIM_PATH,
              {"--listen", "127.0.0.1", "--port", QString::number(controllerPort), "--panel",
               "127.0.0.1", "--panel-port", QString::number(panelPort), "--interval", "50"});
    ASSERT_TRUE(sim.waitForStarted(5000));

    PanelOptions options;
    options.link.ControllerIP = "127.0.0.1";
    options.link.AlternateIP = "127.0.0.2";
    options.link.RemotePort = controllerPort;
    options.link.LocalPort = panelPort;
    options.workDir = dir.path().toStdString();
    panel = std::make_unique<Panel>(sound, link, process, options);
    link.onReceive = [this](const std::string& d, const std::string& from, bool read) {
      panel->UdpRcvReceive(d, from, read);
    };
    panel->FormCreate();
    ASSERT_EQ(panel->v.diagnose.TbxConnected, "true");
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [this] { panel->TimerSendMessageTimer(); });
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

  QTemporaryDir dir;
  QProcess sim;
  RecordingSound sound;
  UdpLink link;
  NoProcess process;
  std::unique_ptr<Panel> panel;
  QTimer tick;
};

TEST_F(EndToEnd, TargetZeroLinkLossAndRecovery) {
  Panel& p = *panel;
  ASSERT_TRUE(waitFor(p.v.main.TbxError, "Ok")) << p.v.main.TbxError.text;

  // Num mode, fastest feed, X to 12.5 mm absolute, then the machine's start key.
  p.ButtVoedingModeClick();
  for (int i = 0; i < 6; ++i) p.ButtVoedingPlusClick();
  for (auto key :
       {&Panel::Butt1Click, &Panel::Butt2Click, &Panel::ButtPuntClick, &Panel::Butt5Click})
    (p.*key)();
  p.ButtAbsoluteClick();
  ASSERT_EQ(p.s.DoelPositie, 12500);
  QTest::qWait(150);  // the target goes out with the next frames
  command("start");
  EXPECT_TRUE(waitFor(p.v.main.TbxXval, "+012.500")) << p.v.main.TbxXval.text;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !p.s.VoedingIsAan; }, 3000));

  p.ButtXDblClick();
  EXPECT_TRUE(waitFor(p.v.main.TbxXval, "+000.000")) << p.v.main.TbxXval.text;

  command("silent");
  EXPECT_TRUE(waitFor(p.v.main.TbxError, "Geen Communicatie met Machine"));
  command("resume");
  EXPECT_TRUE(waitFor(p.v.main.TbxError, "Ok")) << p.v.main.TbxError.text;
}
TEST_F(EndToEnd, GearCuttingTurnsRToEachTooth) {
  Panel& p = *panel;
  ASSERT_TRUE(waitFor(p.v.main.TbxError, "Ok")) << p.v.main.TbxError.text;
  p.ButtVoedingModeClick();  // Num
  p.Butt2Click();
  p.Butt4Click();
  p.TbxRvalClick();
  p.TbxRvalDblClick();
  ASSERT_TRUE(p.s.TandwielMode);

  // Each tooth step sends one start request; the simulator turns R there.
  p.ButtVolgendeTandClick();
  EXPECT_TRUE(waitFor(p.v.main.TbxRval, "+015.000")) << p.v.main.TbxRval.text;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !p.s.VoedingIsAan; }, 3000));
  p.ButtVolgendeTandClick();
  EXPECT_TRUE(waitFor(p.v.main.TbxRval, "+030.000")) << p.v.main.TbxRval.text;
  p.ButtExitClick();
  EXPECT_FALSE(p.s.TandwielMode);
}
}  // namespace
