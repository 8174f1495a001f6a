#include <tuple>

#include "storage/safe_files.h"
#include "support/panel_fixture.h"

class GearTest : public PanelTest {
 protected:
  // Types the number of teeth in Num mode and double-taps the R value box
  // the way a finger does: the first touch selects R.
  Panel& open(const char* teeth) {
    Panel& p = start();
    numericMode();
    type(teeth);
    p.TbxRvalClick();
    sound.Clear();
    p.TbxRvalDblClick();
    return p;
  }
  // A tooth key, its start sent, and the two frames that answer it: the
  // keys take the next tap.
  void step(void (Panel::*key)()) {
    (panel.get()->*key)();
    tick();
    answer();
  }
};

TEST_F(GearTest, TwentyFourTeethToothByTooth) {
  Panel& p = open("24");
  EXPECT_EQ(sound.Take(), click());
  EXPECT_TRUE(p.state().TandwielMode);
  EXPECT_TRUE(p.view().tandwielen.window.visible);
  EXPECT_EQ(p.view().tandwielen.window.left, 150);
  EXPECT_EQ(p.view().tandwielen.window.top, 662);
  EXPECT_EQ(p.view().main.window.style, WindowStyle::Normal);
  EXPECT_EQ(p.view().tandwielen.TbxTandTeMaken.text, "001");
  EXPECT_EQ(p.view().tandwielen.TbxAantalTanden.text, "024");
  EXPECT_EQ(p.state().DoelPositie, 0);
  EXPECT_EQ(p.state().VoedingSnelheid, 500);
  EXPECT_FALSE(p.view().main.Butt1.enabled);
  EXPECT_EQ(tick().zetVoedingAan, 0);  // opening asks for no motion

  p.ButtVolgendeTandClick();
  EXPECT_EQ(p.state().DoelPositie, 15000);
  EXPECT_EQ(p.view().main.TbxPreview.text, "+015.000");
  const CommandFrame f = tick();
  EXPECT_EQ(f.zetVoedingAan, 1);
  EXPECT_EQ(f.axis, AxR);
  EXPECT_EQ(f.target, 2250);  // 15 degrees in R steps
  EXPECT_EQ(tick().zetVoedingAan, 0);

  answer();
  step(&Panel::ButtVorigeTandClick);
  step(&Panel::ButtVorigeTandClick);  // wraps from 1 to 24
  EXPECT_EQ(p.view().tandwielen.TbxTandTeMaken.text, "024");
  EXPECT_EQ(p.state().DoelPositie, 345000);
  step(&Panel::ButtVolgendeTandClick);  // wraps from 24 to 1
  EXPECT_EQ(p.state().DoelPositie, 0);
}

// A bounced touch on a tooth key is one tooth and one start: the keys wait,
// as the hole circle's do, until the start has gone out and the controller
// has answered it.
TEST_F(GearTest, ADoubleTapOnAToothKeyIsOneStart) {
  Panel& p = open("24");
  for (auto key : {&Panel::ButtVolgendeTandClick, &Panel::ButtVorigeTandClick}) {
    sound.Clear();
    (p.*key)();
    (p.*key)();  // the bounce, before the next frame
    EXPECT_EQ(sound.Take(), (Sounds{"click", "ding"}));
    EXPECT_FALSE(p.view().tandwielen.ButtVolgendeTand.enabled);
    EXPECT_EQ(tick().zetVoedingAan, 1);
    (p.*key)();  // sent, not yet answered
    receive(StatusFrame{});
    (p.*key)();  // one answer of two
    EXPECT_EQ(sound.Take(), (Sounds{"ding", "ding"}));
    EXPECT_EQ(tick().zetVoedingAan, 0);
    receive(StatusFrame{});
    EXPECT_TRUE(p.view().tandwielen.ButtVorigeTand.enabled);
  }
  EXPECT_EQ(p.view().tandwielen.TbxTandTeMaken.text, "001");  // one on, one back
}

TEST_F(GearTest, SevenTeethAngles) {
  Panel& p = open("7");
  step(&Panel::ButtVolgendeTandClick);
  EXPECT_NEAR(p.state().Hoek, 51.428571428571, 1e-9);
  EXPECT_EQ(p.state().DoelPositie, 51429);
  for (int i = 0; i < 5; ++i) step(&Panel::ButtVolgendeTandClick);
  EXPECT_EQ(p.state().DoelPositie, 308571);
}

TEST_F(GearTest, NumberOfTeethFromTheEntry) {
  struct Case {
    const char* entry;
    bool opens;
    const char* teeth;
  };
  const Case cases[] = {{"2", true, "002"},   {"2.5", true, "002"}, {"3.5", true, "004"},
                        {"1.999", false, ""}, {"-24", false, ""},   {"0", false, ""}};
  for (const Case& c : cases) {
    Panel& p = open(c.entry);
    EXPECT_EQ(p.state().TandwielMode, c.opens) << c.entry;
    if (c.opens) {
      EXPECT_EQ(p.view().tandwielen.TbxAantalTanden.text, c.teeth) << c.entry;
    } else {
      EXPECT_EQ(sound.events, ding()) << c.entry;
      EXPECT_EQ(p.view().main.TbxError.text, "Aantal tanden opgeven") << c.entry;
    }
  }
}

TEST_F(GearTest, RefusedOutsideNumModeAndWhileTheFeedRuns) {
  Panel& p = start();
  numericMode();
  type("24");
  p.ButtVoedingModeClick();  // Wiel
  sound.Clear();
  p.TbxRvalDblClick();
  EXPECT_EQ(sound.Take(), ding());
  p.ButtVoedingModeDblClick();  // manual
  sound.Clear();
  p.TbxRvalDblClick();
  EXPECT_EQ(sound.Take(), ding());
  p.ButtVoedingModeClick();  // Num
  StatusFrame f;
  f.feed = 1;
  receive(f);
  sound.Clear();
  p.TbxRvalDblClick();
  EXPECT_EQ(sound.Take(), ding());
  EXPECT_FALSE(p.state().TandwielMode);
  EXPECT_NE(p.view().main.TbxError.text, "Aantal tanden opgeven");
}

TEST_F(GearTest, ArmedDoubleTapOpensForROnly) {
  Panel& p = start();
  receive(StatusFrame{});  // a live link: the value boxes in their colours
  numericMode();
  type("24");
  p.ButtDblClkClick();
  p.TimerDblClickTimer();
  sound.Clear();
  p.TbxRvalClick();  // acts as the double tap without selecting R first
  EXPECT_TRUE(p.state().TandwielMode);
  EXPECT_EQ(sound.events, click());
  EXPECT_EQ(p.state().ActieveAs, AxR);  // the tooth angles must go out for R
  EXPECT_EQ(p.view().main.TbxRval.fg, clLime);
}

TEST_F(GearTest, PanelWhileTheWindowIsOpen) {
  Panel& p = open("24");
  sound.Clear();
  p.TbxXvalClick();
  p.ButtVoedingModeClick();
  p.ButtVoedingModeDblClick();
  EXPECT_EQ(sound.Take(), (Sounds{"ding", "ding", "ding"}));
  EXPECT_EQ(p.state().ActieveAs, AxR);
  EXPECT_EQ(p.state().VoedingMode, vmNummeriek);
  p.ButtXDblClick();  // zeroes without changing the selection
  EXPECT_EQ(sound.Take(), click());
  EXPECT_EQ(p.state().ActieveAs, AxR);
  EXPECT_EQ(tick().asTeNullen, AxX);
  p.ButtVoedingPlusClick();  // feed steps still work (already at the top)
  EXPECT_EQ(sound.Take(), (Sounds{"click", "ding"}));
  receive(StatusFrame{});
  EXPECT_FALSE(p.view().main.Butt1.enabled);  // status frames keep the keypad off
}

// While the strip is open the target is a tooth angle: a double tap on the
// R value box, real or through the armed DblClk key, must not re-open the
// strip with that angle as the number of teeth.
TEST_F(GearTest, DoubleTapOnRWhileOpenOnlyDings) {
  Panel& p = open("24");
  step(&Panel::ButtVolgendeTandClick);  // tooth 2: 15 degrees, target 15000
  for (const bool armed : {false, true}) {
    SCOPED_TRACE(armed ? "armed single tap" : "double tap");
    if (armed) {
      p.ButtDblClkClick();
      p.TimerDblClickTimer();
    }
    sound.Clear();
    if (armed)
      p.TbxRvalClick();
    else
      p.TbxRvalDblClick();
    EXPECT_EQ(sound.Take(), ding());
    EXPECT_EQ(p.view().tandwielen.TbxTandTeMaken.text, "002");
    EXPECT_EQ(p.view().tandwielen.TbxAantalTanden.text, "024");
    EXPECT_EQ(p.state().DoelPositie, 15000);
    EXPECT_TRUE(p.state().TandwielMode);
  }
  p.ButtVolgendeTandClick();
  EXPECT_EQ(p.state().DoelPositie, 30000);  // still 24 teeth of 15 degrees
}

TEST_F(GearTest, ToothKeysGreyWhileTheFeedRuns) {
  Panel& p = open("24");
  StatusFrame f;
  f.feed = 1;
  receive(f);
  p.TimerUpdateTandwielenTimer();
  EXPECT_FALSE(p.view().tandwielen.ButtVolgendeTand.enabled);
  EXPECT_FALSE(p.view().tandwielen.ButtVorigeTand.enabled);
  EXPECT_FALSE(p.view().tandwielen.TbxTandTeMaken.enabled);
  EXPECT_TRUE(p.view().tandwielen.ButtExit.enabled);
  f.feed = 0;
  receive(f);
  p.TimerUpdateTandwielenTimer();
  EXPECT_TRUE(p.view().tandwielen.ButtVolgendeTand.enabled);
}

TEST_F(GearTest, ExitRestoresThePanel) {
  Panel& p = open("24");
  p.ButtVolgendeTandClick();
  sound.Clear();
  p.ButtExitClick();
  EXPECT_EQ(sound.events, click());
  EXPECT_FALSE(p.view().tandwielen.window.visible);
  EXPECT_FALSE(p.state().TandwielMode);
  EXPECT_EQ(p.view().main.window.style, WindowStyle::SystemStayOnTop);
  EXPECT_TRUE(p.view().main.Butt1.enabled);
  EXPECT_EQ(p.state().DoelPositie, 15000);
  EXPECT_EQ(p.state().VoedingSnelheid, 500);  // not restored
}

// ---- diagnose window

TEST_F(PanelTest, DiagnoseOpensAndTerugRestoresTheRightWindow) {
  Panel& p = start();
  p.TbxPreViewDblClick();
  EXPECT_EQ(sound.Take(), click());
  EXPECT_TRUE(p.view().diagnose.window.visible);
  EXPECT_EQ(p.view().diagnose.window.left, 100);
  EXPECT_EQ(p.view().diagnose.window.top, 100);
  EXPECT_EQ(p.view().main.window.style, WindowStyle::Normal);
  p.ButtHideClick();
  EXPECT_EQ(sound.Take(), click());
  EXPECT_FALSE(p.view().diagnose.window.visible);
  EXPECT_EQ(p.view().main.window.style, WindowStyle::StayOnTop);

  numericMode();
  type("24");
  p.TbxRvalDblClick();
  p.TbxPreViewDblClick();
  p.ButtHideClick();
  EXPECT_EQ(p.view().main.window.style, WindowStyle::Normal);
  EXPECT_EQ(p.view().tandwielen.window.style, WindowStyle::StayOnTop);
}

TEST_F(PanelTest, AltIpSwitchesTheControllerAndBack) {
  Panel& p = start();
  p.CbxDiagnoseChange(true);
  EXPECT_EQ(p.state().RemoteIP, "127.0.0.2");
  EXPECT_EQ(link.connects.back().first, "127.0.0.2");
  link.listenOk = false;
  p.CbxDiagnoseChange(false);
  EXPECT_EQ(p.view().diagnose.TbxConnected, "false");
  link.listenOk = true;
  p.CbxDiagnoseChange(true);
  p.CbxDiagnoseChange(false);
  EXPECT_EQ(p.state().RemoteIP, "127.0.0.1");
  EXPECT_EQ(p.view().diagnose.TbxConnected, "true");
  EXPECT_EQ(link.connects.size(), 5u);
  EXPECT_EQ(sound.events, Sounds(4, "click"));
}

// Switching the controller address sets the link up again but keeps what
// the panel counts: frames out and in, and the ticks left before link loss.
TEST_F(PanelTest, AltIpKeepsTheFrameCountersAndTheLinkLossCount) {
  Panel& p = start();
  for (int i = 0; i < 4; ++i) tick();
  receive(StatusFrame{});
  receive(StatusFrame{});
  for (int i = 0; i < 5; ++i) tick();  // link loss due in 15 ticks
  const DiagnoseView& d = p.view().diagnose;
  const auto counters = [&] {
    return std::tuple{p.state().Ticks, p.state().InCount, p.state().CommunicationTimeout,
                      d.TbxMsgOutCnt, d.TbxMsgInCnt};
  };
  const auto before = counters();
  ASSERT_EQ(std::get<2>(before), 15);
  for (const bool checked : {true, false}) {
    p.CbxDiagnoseChange(checked);
    EXPECT_EQ(counters(), before) << "Alt IP " << checked;
  }
  tick();
  EXPECT_EQ(d.TbxMsgOutCnt, "     12");  // counting on from 2 + 9 ticks
  for (int i = 0; i < 14; ++i) tick();
  EXPECT_NE(p.view().main.TbxError.text, "Geen Communicatie met Machine");
  tick();
  EXPECT_EQ(p.view().main.TbxError.text, "Geen Communicatie met Machine");
}

TEST_F(PanelTest, FakeModeBoxAndCalibrationTyping) {
  Panel& p = start();
  p.CbxFakeModeChange(true);
  EXPECT_EQ(tick().fakeMode, 1);
  p.CbxFakeModeChange(false);
  EXPECT_EQ(tick().fakeMode, 0);
  sound.Clear();
  std::vector<double> factors;
  for (const char* text : {"1", "12", "12.", "12.5"}) {
    p.TbxCalYChange(text);
    factors.push_back(p.state().YStepsPerMicron);
  }
  EXPECT_EQ(factors, (std::vector<double>{1, 12, 12, 12.5}));
  p.TbxCalSChange("- 001.50000000");  // the box's own negative form
  EXPECT_EQ(p.state().SStepsPerMicron, -1.5);
  p.TbxCalSChange("1,5");  // no number: the factor in force stays
  EXPECT_EQ(p.state().SStepsPerMicron, -1.5);
  EXPECT_EQ(p.view().diagnose.TbxCalS, "1,5");
  EXPECT_TRUE(sound.events.empty());
}

// A box on its way to a new factor passes through texts that are none
// (an emptied box, "0" before "0.5", a lone sign). The last valid factor
// stays in force for targets, feeds, fake-mode positions and "Opslaan".
TEST_F(PanelTest, CalibrationTextThatIsNoFactorKeepsTheLastOne) {
  Panel& p = start();
  p.TbxCalYChange("2");
  p.TbxCalDChange("4");
  p.TbxCalSChange("-0.5");
  for (const char* text :
       {"", " ", "0", "0.", "-", "-0", "0.000", "0e7", ".", "x", "1,5", "nan", "inf", "1e999"}) {
    SCOPED_TRACE(std::string("box text \"") + text + "\"");
    p.TbxCalYChange(text);
    p.TbxCalDChange(text);
    p.TbxCalSChange(text);
    EXPECT_EQ(p.view().diagnose.TbxCalY, text);  // the box shows what was typed
    EXPECT_EQ(p.state().YStepsPerMicron, 2.0);
    EXPECT_EQ(p.state().DStepsPerMicron, 4.0);
    EXPECT_EQ(p.state().SStepsPerMicron, -0.5);
  }

  // Typing 0.5 into the Y box: only the last text is a factor.
  std::vector<double> factors;
  for (const char* text : {"0", "0.", "0.5"}) {
    p.TbxCalYChange(text);
    factors.push_back(p.state().YStepsPerMicron);
  }
  EXPECT_EQ(factors, (std::vector<double>{2, 2, 0.5}));
  p.TbxCalYChange("0");

  // Targets and feeds.
  PanelScenarios::FeedRate(p, 6);  // 0.1 mm/s
  for (const auto& [axis, target, feed] :
       {std::tuple{AxY, 500, 50}, std::tuple{AxD, 4000, 400}, std::tuple{AxS, -500, 50}}) {
    PanelScenarios::AxisTarget(p, axis, 1000);
    const CommandFrame f = tick();
    EXPECT_EQ(f.target, target) << int(axis);
    EXPECT_EQ(f.feed, feed) << int(axis);
  }

  // Fake-mode positions.
  p.CbxFakeModeChange(true);
  StatusFrame sf;
  sf.y = sf.d = sf.s = 1000;
  receive(sf);
  EXPECT_EQ(p.state().Yval, 2000);
  EXPECT_EQ(p.state().Dval, 250);
  EXPECT_EQ(p.state().Sval, -2000);

  p.ButtOpslaanClick();
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path(CalFileName), text));
  EXPECT_EQ(text, " 5.00000000000000E-001\n 4.00000000000000E+000\n-5.00000000000000E-001\n");
}
