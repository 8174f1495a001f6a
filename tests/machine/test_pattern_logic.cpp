// The pattern windows through their handlers: the hole circle tap by tap
// as command frames, its refusals and messages, and the gear strip's teeth
// over a part of a circle.
#include <string>
#include <vector>

#include "core/modes.h"
#include "support/panel_fixture.h"
#include "util/number_text.h"

namespace {

class HoleCircleTest : public PanelTest {
 protected:
  // X and Y where the controller last reported them, the hole count typed
  // in Num mode, then a double tap on the X value box as a finger gives it.
  Panel& open(const char* holes, int32_t x = 0, int32_t y = 0) {
    Panel& p = start();
    StatusFrame at;
    at.x = x;
    at.y = y;
    receive(at);
    numericMode();
    type(holes);
    p.TbxXvalClick();
    sound.Clear();
    p.TbxXvalDblClick();
    return p;
  }

  // Types a value (after clearing the entry) and taps a field with it.
  void fill(const char* value, void (Panel::*field)()) {
    type("C");
    type(value);
    sound.Clear();
    (panel.get()->*field)();
  }

  const GatencirkelView& strip() const { return panel->view().gatencirkel; }
};

}  // namespace

TEST_F(HoleCircleTest, OpensFromTheXBoxWithTheCurrentPositionsAsCentre) {
  Panel& p = open("4", 12000, -3500);
  EXPECT_EQ(sound.Take(), click());
  EXPECT_TRUE(PatternOpen(p.state()));
  EXPECT_TRUE(strip().window.visible);
  EXPECT_EQ(strip().window.left, 592);
  EXPECT_EQ(strip().window.top, 492);
  EXPECT_EQ(strip().window.style, WindowStyle::SystemStayOnTop);
  EXPECT_EQ(p.view().main.window.style, WindowStyle::Normal);
  EXPECT_EQ(strip().TbxGatNummer.text, "001");
  EXPECT_EQ(strip().TbxAantalGaten.text, "004");
  EXPECT_EQ(strip().TbxMiddenX.text, "+012.000");
  EXPECT_EQ(strip().TbxMiddenY.text, "-003.500");
  EXPECT_EQ(strip().TbxDiameter.text, "+000.000");
  EXPECT_EQ(strip().TbxStartHoek.text, "+000.000");
  EXPECT_EQ(strip().ButtGatStap.text, "Stap X");
  // The typed count is no target: X holds where it is, and nothing starts.
  EXPECT_EQ(p.state().DoelPositie, 12000);
  const CommandFrame f = tick();
  EXPECT_EQ(f.axis, AxX);
  EXPECT_EQ(f.target, 12000);
  EXPECT_EQ(f.zetVoedingAan, 0);
}

// Four holes on a 20 mm circle round (10, 5), hole 1 at 45 degrees: every
// tap sends one axis to its coordinate with exactly one start request, X
// then Y, hole by hole, and the ninth tap begins again at hole 1.
TEST_F(HoleCircleTest, FourHolesTapByTapAsCommandFrames) {
  Panel& p = open("4", 10000, 5000);
  fill("20", &Panel::TbxDiameterClick);
  EXPECT_EQ(sound.Take(), click());
  fill("45", &Panel::TbxStartHoekClick);
  struct Step {
    const char* shownBefore;  // hole number and key caption before the tap
    const char* keyBefore;
    t_Axis axis;
    int32_t target;
  };
  // clang-format off
  const Step steps[] = {
      {"001", "Stap X", AxX,  17071},
      {"001", "Stap Y", AxY,  12071},
      {"002", "Stap X", AxX,   2929},
      {"002", "Stap Y", AxY,  12071},
      {"003", "Stap X", AxX,   2929},
      {"003", "Stap Y", AxY,  -2071},
      {"004", "Stap X", AxX,  17071},
      {"004", "Stap Y", AxY,  -2071},
      {"001", "Stap X", AxX,  17071},
  };
  // clang-format on
  int tap = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "tap " << ++tap);
    EXPECT_EQ(strip().TbxGatNummer.text, s.shownBefore);
    EXPECT_EQ(strip().ButtGatStap.text, s.keyBefore);
    sound.Clear();
    p.ButtGatStapClick();
    EXPECT_EQ(sound.Take(), click());
    EXPECT_EQ(p.state().ActieveAs, s.axis);
    const CommandFrame f = tick();
    EXPECT_EQ(f.axis, s.axis);
    EXPECT_EQ(f.target, s.target);
    EXPECT_EQ(f.zetVoedingAan, 1);
    const CommandFrame next = tick();
    EXPECT_EQ(next.zetVoedingAan, 0) << "one request per tap";
    EXPECT_EQ(next.target, s.target);
    answer();
  }
}

// A second tap before the first one's start has gone out and been answered
// would replace a move not yet made: it only dings, and the keys are grey.
TEST_F(HoleCircleTest, NoTapReplacesAMoveNotYetMade) {
  Panel& p = open("4");
  fill("20", &Panel::TbxDiameterClick);
  p.ButtGatStapClick();
  EXPECT_FALSE(strip().ButtGatStap.enabled);
  sound.Clear();
  p.ButtGatStapClick();
  p.ButtVolgendGatClick();
  p.ButtVorigGatClick();
  EXPECT_EQ(sound.Take(), (Sounds{"ding", "ding", "ding"}));
  const CommandFrame f = tick();
  EXPECT_EQ(f.axis, AxX);
  EXPECT_EQ(f.target, 10000);
  EXPECT_EQ(strip().ButtGatStap.text, "Stap Y");

  // The frame that carried the start is out; the next status frame may
  // still be from before the controller took it.
  receive(StatusFrame{});
  EXPECT_FALSE(HoleStepKeysEnabled(p.state()));
  EXPECT_FALSE(strip().ButtGatStap.enabled);
  StatusFrame moving;
  moving.feed = 1;
  receive(moving);
  for (const ControlView* key :
       {&strip().ButtGatStap, &strip().ButtVorigGat, &strip().ButtVolgendGat, &strip().TbxDiameter})
    EXPECT_FALSE(key->enabled) << key->text;
  EXPECT_TRUE(strip().ButtGatExit.enabled);
  sound.Clear();
  p.ButtGatStapClick();
  p.TbxDiameterClick();
  EXPECT_EQ(sound.Take(), (Sounds{"ding", "ding"}));
  EXPECT_EQ(tick().zetVoedingAan, 0);

  receive(StatusFrame{});  // arrived
  EXPECT_TRUE(strip().ButtGatStap.enabled);
  EXPECT_TRUE(strip().TbxDiameter.enabled);
  p.ButtGatStapClick();
  const CommandFrame y = tick();
  EXPECT_EQ(y.axis, AxY);
  EXPECT_EQ(y.zetVoedingAan, 1);
}

TEST_F(HoleCircleTest, PreviousAndNextWrapAndStartAtX) {
  Panel& p = open("3");
  fill("10", &Panel::TbxDiameterClick);
  p.ButtGatStapClick();  // X of hole 1 asked for: Y would be next
  tick();
  answer();
  sound.Clear();
  p.ButtVorigGatClick();
  EXPECT_EQ(sound.Take(), click());
  EXPECT_EQ(strip().TbxGatNummer.text, "003");
  EXPECT_EQ(strip().ButtGatStap.text, "Stap X");
  p.ButtVolgendGatClick();
  EXPECT_EQ(strip().TbxGatNummer.text, "001");
  p.ButtVolgendGatClick();
  p.ButtVolgendGatClick();
  p.ButtVolgendGatClick();
  EXPECT_EQ(strip().TbxGatNummer.text, "001");
  EXPECT_EQ(tick().zetVoedingAan, 0) << "choosing a hole moves nothing";
}

TEST_F(HoleCircleTest, RefusalsDingAndSayWhyInTheErrorLine) {
  struct Case {
    const char* what;
    const char* holes;
    const char* diameter;  // nullptr: no diameter given
    const char* centreX;   // nullptr: the default
    bool centreFirst;      // the centre before the diameter
    bool stepTap;          // the refusal comes from the step key
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {"fewer than two holes",          "1.5", nullptr, nullptr,   false, false, "Aantal gaten opgeven"},
      {"no holes",                      "0",   nullptr, nullptr,   false, false, "Aantal gaten opgeven"},
      {"a negative count",              "-4",  nullptr, nullptr,   false, false, "Aantal gaten opgeven"},
      {"a diameter of 0",               "4",   "0",     nullptr,   false, false, "Diameter opgeven"},
      {"a negative diameter",           "4",   "-5",    nullptr,   false, false, "Diameter opgeven"},
      {"stepping without a diameter",   "4",   nullptr, nullptr,   false, true,  "Diameter opgeven"},
      {"a centre past +999.999 - r",    "4",   "20",    "990.001", false, false, "Gat buiten bereik"},
      {"a diameter that does the same", "4",   "600",   "700",     true,  false, "Gat buiten bereik"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Panel& p = open(c.holes);
    const bool opens = PatternOpen(p.state());
    if (c.centreFirst) fill(c.centreX, &Panel::TbxMiddenXClick);
    if (c.diameter) fill(c.diameter, &Panel::TbxDiameterClick);
    if (c.centreX && !c.centreFirst) fill(c.centreX, &Panel::TbxMiddenXClick);
    if (c.stepTap) {
      sound.Clear();
      p.ButtGatStapClick();
    }
    // Only the last tap is refused; the box it aimed at keeps its value.
    EXPECT_EQ(sound.events, ding());
    EXPECT_EQ(p.view().main.TbxError.text, c.message);
    EXPECT_EQ(tick().zetVoedingAan, 0);
    if (!opens) {
      EXPECT_FALSE(strip().window.visible);
    } else if (c.centreX && !c.centreFirst) {
      EXPECT_EQ(strip().TbxMiddenX.text, "+000.000");
    } else {
      EXPECT_EQ(strip().TbxDiameter.text, "+000.000");
    }
  }
}

TEST_F(HoleCircleTest, OpeningRefusedOutsideNumWhileTheFeedRunsAndBesideTheStrip) {
  Panel& p = start();
  numericMode();
  type("4");
  p.ButtVoedingModeClick();  // Wiel
  sound.Clear();
  p.TbxYvalDblClick();
  EXPECT_EQ(sound.Take(), ding());
  p.ButtVoedingModeClick();  // Num
  StatusFrame running;
  running.feed = 1;
  receive(running);
  sound.Clear();
  p.TbxXvalDblClick();
  EXPECT_EQ(sound.Take(), ding());
  receive(StatusFrame{});
  type("C24");
  p.TbxRvalDblClick();  // the gear strip
  ASSERT_TRUE(p.state().TandwielMode);
  sound.Clear();
  p.TbxXvalDblClick();
  EXPECT_EQ(sound.Take(), ding());
  EXPECT_FALSE(PatternOpen(p.state()));
  EXPECT_NE(p.view().main.TbxError.text, "Aantal gaten opgeven");
}

// While the circle is open the keypad fills it in: typing sets no target,
// Abs and Rel are off, axes are not selected by tap, the feed mode stays.
TEST_F(HoleCircleTest, ThePanelWhileTheCircleIsOpen) {
  Panel& p = open("6", 1000, 2000);
  const MainView& m = p.view().main;
  EXPECT_TRUE(m.Butt7.enabled);
  EXPECT_TRUE(m.ButtClr.enabled);
  EXPECT_FALSE(m.ButtAbsolute.enabled);
  EXPECT_FALSE(m.ButtRelative.enabled);
  type("C123.5");
  EXPECT_EQ(m.TbxPreview.text, "+123.500");
  EXPECT_EQ(p.state().DoelPositie, 1000);
  EXPECT_EQ(tick().target, 1000);
  sound.Clear();
  p.TbxZvalClick();
  p.TbxYvalClick();
  p.ButtVoedingModeClick();
  p.ButtVoedingModeDblClick();
  p.TbxRvalDblClick();
  EXPECT_EQ(sound.Take(), (Sounds{"ding", "ding", "ding", "ding", "ding"}));
  EXPECT_EQ(p.state().ActieveAs, AxX);
  EXPECT_EQ(p.state().VoedingMode, vmNummeriek);
  p.ButtYDblClick();  // zeroes Y without selecting it
  EXPECT_EQ(sound.Take(), click());
  EXPECT_EQ(p.state().ActieveAs, AxX);
  EXPECT_EQ(tick().asTeNullen, AxY);
  StatusFrame running;
  running.feed = 1;
  receive(running);
  EXPECT_FALSE(m.Butt7.enabled);  // the feed runs
}

TEST_F(HoleCircleTest, ExitRestoresThePanelAsTheStripsExitDoes) {
  Panel& p = open("4");
  fill("20", &Panel::TbxDiameterClick);
  p.ButtGatStapClick();
  tick();
  answer();
  sound.Clear();
  p.ButtGatExitClick();
  EXPECT_EQ(sound.events, click());
  EXPECT_FALSE(strip().window.visible);
  EXPECT_FALSE(PatternOpen(p.state()));
  EXPECT_EQ(p.view().main.window.style, WindowStyle::SystemStayOnTop);
  EXPECT_EQ(p.state().DoelPositie, 10000);  // the last hole target stays
  EXPECT_EQ(p.view().main.TbxPreview.text, "+010.000");
  EXPECT_TRUE(p.view().main.ButtAbsolute.enabled);
  type("5");  // typing makes targets again
  EXPECT_NE(p.state().DoelPositie, 10000);
  sound.Clear();
  p.TbxZvalClick();
  EXPECT_EQ(sound.events, click());
  EXPECT_EQ(p.state().ActieveAs, AxZ);
}

TEST_F(HoleCircleTest, TheArmedDoubleTapOpensFromTheYBoxForY) {
  Panel& p = start();
  receive(StatusFrame{});
  numericMode();
  type("5");
  p.ButtDblClkClick();
  p.TimerDblClickTimer();
  sound.Clear();
  p.TbxYvalClick();  // as the double tap, without selecting Y first
  EXPECT_EQ(sound.events, click());
  EXPECT_TRUE(PatternOpen(p.state()));
  EXPECT_EQ(p.state().ActieveAs, AxY);
  EXPECT_EQ(p.view().main.TbxYval.fg, clLime);
}

// The diagnose window's "Terug" raises what lay on top before it opened:
// the circle, not the panel under it.
TEST_F(HoleCircleTest, TerugOfTheDiagnoseWindowPutsTheCircleBackOnTop) {
  Panel& p = open("4");
  p.TbxPreViewDblClick();
  p.ButtHideClick();
  EXPECT_EQ(strip().window.style, WindowStyle::StayOnTop);
  EXPECT_EQ(p.view().main.window.style, WindowStyle::Normal);
}

// The message of a refusal outlives the "Ok" of the next status frames for
// its blink ticks; a controller error or the lost link replaces it at once.
TEST_F(HoleCircleTest, ARefusalsMessageStaysUntilItHasBeenSeen) {
  Panel& p = open("4");
  p.ButtGatStapClick();
  const std::string said = "Diameter opgeven";
  ASSERT_EQ(p.view().main.TbxError.text, said);
  for (int i = 0; i < Panel::kMeldingTicks - 1; ++i) {
    p.TimerBlinkTimer();
    receive(StatusFrame{});
    EXPECT_EQ(p.view().main.TbxError.text, said) << "blink tick " << i + 1;
  }
  p.TimerBlinkTimer();
  receive(StatusFrame{});
  EXPECT_EQ(p.view().main.TbxError.text, "Ok");
  EXPECT_EQ(p.shownErrorCode(), 0);

  p.ButtGatStapClick();
  StatusFrame alarm;
  alarm.error = 5;
  receive(alarm);
  EXPECT_EQ(p.view().main.TbxError.text, "Nood STOP is ingedrukt");
  receive(StatusFrame{});
  EXPECT_EQ(p.view().main.TbxError.text, "Ok");
}

// ---- the gear strip's teeth over an arc

namespace {
class DivisionTest : public PanelTest {
 protected:
  Panel& open(const char* teeth) {
    Panel& p = start();
    numericMode();
    type(teeth);
    p.TbxRvalClick();
    p.TbxRvalDblClick();
    sound.Clear();
    return p;
  }
  void fill(const char* value, void (Panel::*field)()) {
    type("C");
    type(value);
    sound.Clear();
    (panel.get()->*field)();
  }
};
}  // namespace

TEST_F(DivisionTest, FiveStepsOverNinetyDegreesFromTen) {
  Panel& p = open("5");
  p.TbxTandTeMakenDblClick();
  EXPECT_EQ(sound.Take(), click());
  EXPECT_TRUE(p.view().deling.window.visible);
  EXPECT_EQ(p.view().deling.TbxBoog.text, "+360.000");
  EXPECT_TRUE(p.view().main.Butt9.enabled);  // the keypad fills in the arc
  EXPECT_FALSE(p.view().main.ButtAbsolute.enabled);
  fill("90", &Panel::TbxBoogClick);
  EXPECT_EQ(sound.Take(), click());
  fill("10", &Panel::TbxBoogStartClick);
  EXPECT_EQ(p.view().deling.TbxBoog.text, "+090.000");
  EXPECT_EQ(p.view().deling.TbxBoogStart.text, "+010.000");
  // Back at tooth 1, on the start angle; typing moved no target.
  EXPECT_EQ(p.view().tandwielen.TbxTandTeMaken.text, "001");
  EXPECT_EQ(p.state().DoelPositie, 10000);
  EXPECT_EQ(tick().zetVoedingAan, 0);
  p.ButtBoogKlaarClick();
  EXPECT_FALSE(p.view().deling.window.visible);
  EXPECT_FALSE(p.view().main.Butt9.enabled);  // the strip's keypad rule again

  // Both ends are steps: 22.5 degrees apart, then back to the first.
  const int32_t targets[] = {32500, 55000, 77500, 100000, 10000};
  for (int32_t target : targets) {
    SCOPED_TRACE(target);
    p.ButtVolgendeTandClick();
    EXPECT_EQ(p.state().DoelPositie, target);
    const CommandFrame f = tick();
    EXPECT_EQ(f.axis, AxR);
    EXPECT_EQ(f.target, RoundToInt32(target * RStepsPerMilliDegree));
    EXPECT_EQ(f.zetVoedingAan, 1);
    answer();
  }
  p.ButtVorigeTandClick();
  EXPECT_EQ(p.state().DoelPositie, 100000);
  EXPECT_EQ(p.view().main.TbxPreview.text, "+100.000");
}

TEST_F(DivisionTest, AFullCircleFromAStartAngleWrapsPast360) {
  Panel& p = open("4");
  p.TbxTandTeMakenDblClick();
  fill("-90", &Panel::TbxBoogStartClick);
  EXPECT_EQ(p.state().DoelPositie, 270000);
  std::vector<int32_t> seen;
  for (int i = 0; i < 4; ++i) {
    p.ButtVolgendeTandClick();
    seen.push_back(p.state().DoelPositie);
    tick();
    answer();
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 90000, 180000, 270000}));
}

TEST_F(DivisionTest, ArcsOutsideACircleAreRefused) {
  Panel& p = open("6");
  p.TbxTandTeMakenDblClick();
  fill("60", &Panel::TbxBoogClick);
  for (const char* arc : {"0", "-30", "360.001", "999"}) {
    SCOPED_TRACE(arc);
    fill(arc, &Panel::TbxBoogClick);
    EXPECT_EQ(sound.events, ding());
    EXPECT_EQ(p.view().main.TbxError.text, "Boog buiten bereik");
    EXPECT_EQ(p.view().deling.TbxBoog.text, "+060.000");
  }
  fill("360", &Panel::TbxBoogClick);
  EXPECT_EQ(sound.events, click());
}

// The arc belongs to one strip: its exit closes the arc window too, and
// the next opening is the plain strip again.
TEST_F(DivisionTest, TheStripsExitEndsTheArcAndTheNextStripIsPlain) {
  Panel& p = open("4");
  p.TbxTandTeMakenDblClick();
  fill("90", &Panel::TbxBoogClick);
  p.ButtExitClick();
  EXPECT_FALSE(p.view().deling.window.visible);
  EXPECT_FALSE(PatternOpen(p.state()));
  EXPECT_TRUE(p.view().main.ButtAbsolute.enabled);
  type("C4");
  p.TbxRvalDblClick();
  ASSERT_TRUE(p.state().TandwielMode);
  p.ButtVolgendeTandClick();
  EXPECT_EQ(p.state().DoelPositie, 90000);  // 360 / 4, not 90 / 3
}

TEST_F(DivisionTest, TheArcWindowOpensOnlyFromAnIdleStrip) {
  Panel& p = start();
  p.TbxTandTeMakenDblClick();  // no strip
  EXPECT_EQ(sound.Take(), ding());
  p.ButtDblClkClick();
  p.TimerDblClickTimer();
  p.TbxTandTeMakenClick();
  EXPECT_EQ(sound.Take(), ding());
  EXPECT_FALSE(p.view().deling.window.visible);

  Panel& q = open("8");
  StatusFrame running;
  running.feed = 1;
  receive(running);
  q.TbxTandTeMakenDblClick();
  EXPECT_EQ(sound.Take(), ding());
  receive(StatusFrame{});
  q.TbxTandTeMakenClick();  // a single tap does nothing
  EXPECT_TRUE(sound.events.empty());
  q.TbxTandTeMakenDblClick();
  EXPECT_EQ(sound.Take(), click());
  q.TbxTandTeMakenDblClick();  // already open
  EXPECT_EQ(sound.Take(), ding());
}
