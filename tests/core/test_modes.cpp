// The mode predicates as tables, and the keys drawn from them after every
// handler that can change a mode.
#include <functional>
#include <utility>

#include "core/modes.h"
#include "support/panel_fixture.h"

namespace {
struct Modes {
  bool strip = false;     // TandwielMode
  bool feedRuns = false;  // VoedingIsAan
  t_VoedingMode feedMode = vmNummeriek;
  bool onlyRS = false;  // LimitAxisSelect (hand-wheel mode)
};

PanelState With(const Modes& m, int32_t target = 0) {
  PanelState s;
  s.TandwielMode = m.strip;
  s.VoedingIsAan = m.feedRuns;
  s.VoedingMode = m.feedMode;
  s.LimitAxisSelect = m.onlyRS;
  s.DoelPositie = target;
  return s;
}

constexpr t_VoedingMode Num = vmNummeriek, Wiel = vmWiel, Hand = vmHandmatig;
}  // namespace

TEST(ModePredicates, AxisSelection) {
  struct Case {
    Modes m;
    t_Axis axis;
    bool selectBlocked, boxBlocked, zeroing, zeroSelects;
  };
  // clang-format off
  const Case cases[] = {
      // strip  feed   mode  onlyRS   axis  select  box    zero   selects
      {{false, false, Num,  false}, AxX, false, false, true,  true},
      {{false, false, Wiel, false}, AxD, false, false, true,  true},   // the wheel limits nothing
      {{false, false, Hand, true},  AxX, true,  true,  true,  true},
      {{false, false, Hand, true},  AxZ, true,  true,  true,  true},
      {{false, false, Hand, true},  AxR, false, false, true,  true},
      {{false, false, Hand, true},  AxS, false, false, true,  true},
      {{false, true,  Num,  false}, AxX, false, true,  false, true},
      {{false, true,  Hand, true},  AxR, false, true,  false, true},
      {{true,  false, Num,  false}, AxR, true,  false, true,  false},
      {{true,  false, Num,  false}, AxY, true,  false, true,  false},
      {{true,  true,  Num,  false}, AxR, true,  true,  false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "strip " << c.m.strip << " feed " << c.m.feedRuns << " mode "
                 << int(c.m.feedMode) << " onlyRS " << c.m.onlyRS << " axis " << int(c.axis));
    const PanelState s = With(c.m);
    EXPECT_EQ(AxisSelectionBlocked(s, c.axis), c.selectBlocked);
    EXPECT_EQ(ValueBoxTapBlocked(s, c.axis), c.boxBlocked);
    EXPECT_EQ(ZeroingAllowed(s), c.zeroing);
    EXPECT_EQ(ZeroingSelectsAxis(s), c.zeroSelects);
    EXPECT_EQ(GearStripOpen(s), c.m.strip);
  }
}

TEST(ModePredicates, GearStripOpening) {
  struct Case {
    Modes m;
    int32_t target;  // thousandths: 24000 asks for 24 teeth
    StripOpening expected;
  };
  using O = StripOpening;
  // clang-format off
  const Case cases[] = {
      {{false, false, Num},  24000, O::Opens},
      {{false, false, Num},   2000, O::Opens},        // two teeth: the smallest gear
      {{false, false, Num},   1999, O::TooFewTeeth},
      {{false, false, Wiel},  1999, O::TooFewTeeth},  // the count is judged before the mode
      {{false, false, Wiel}, 24000, O::NotNumeric},
      {{false, false, Hand}, 24000, O::NotNumeric},
      {{false, true,  Num},  24000, O::Refused},
      {{false, true,  Num},      0, O::Refused},      // refused before the count
      {{true,  false, Num},  15000, O::Refused},      // the target is a tooth angle now
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.m.strip << " feed " << c.m.feedRuns << " mode "
                                    << int(c.m.feedMode) << " target " << c.target);
    EXPECT_EQ(GearStripOpening(With(c.m, c.target)), c.expected);
  }
}

TEST(ModePredicates, Keypad) {
  struct Case {
    Modes m;
    bool keypad, toothKeys;
  };
  // clang-format off
  const Case cases[] = {
      // strip  feed   mode     keypad  tooth keys
      {{false, false, Num},  true,  true},
      {{false, false, Hand}, true,  true},
      {{false, false, Wiel}, false, true},
      {{false, true,  Num},  false, false},
      {{false, true,  Hand}, false, false},
      {{true,  false, Num},  false, true},
      {{true,  true,  Num},  false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.m.strip << " feed " << c.m.feedRuns << " mode "
                                    << int(c.m.feedMode));
    EXPECT_EQ(KeypadEnabled(With(c.m)), c.keypad);
    EXPECT_EQ(GearStepKeysEnabled(With(c.m)), c.toothKeys);
  }
}

TEST(ModePredicates, FeedModeKey) {
  struct Case {
    Modes m;
    bool locked, enabled;
  };
  // clang-format off
  const Case cases[] = {
      // strip  feed   mode     locked enabled
      {{false, false, Num},  false, true},
      {{false, false, Wiel}, false, true},
      {{false, false, Hand}, false, true},
      {{false, true,  Num},  false, false},
      {{true,  false, Num},  true,  true},
      {{true,  true,  Num},  true,  false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "strip " << c.m.strip << " feed " << c.m.feedRuns << " mode "
                                    << int(c.m.feedMode));
    EXPECT_EQ(FeedModeKeyLocked(With(c.m)), c.locked);
    EXPECT_EQ(FeedModeKeyEnabled(With(c.m)), c.enabled);
  }
}

// After each step of a session that passes through every mode, the keys
// show what the predicates say of the state.
TEST_F(PanelTest, KeysFollowTheModesAfterEveryHandler) {
  Panel& p = start();
  StatusFrame running, stopped;
  running.feed = 1;
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"Num", [&] { p.ButtVoedingModeClick(); }},
      {"type 24", [&] { type("24"); }},
      {"Wiel", [&] { p.ButtVoedingModeClick(); }},
      {"strip refused in Wiel", [&] { p.TbxRvalDblClick(); }},
      {"Num again", [&] { p.ButtVoedingModeClick(); }},
      {"strip opens", [&] { p.TbxRvalDblClick(); }},
      {"mode key while open", [&] { p.ButtVoedingModeClick(); }},
      {"feed runs", [&] { receive(running); }},
      {"tooth timer", [&] { p.TimerUpdateTandwielenTimer(); }},
      {"exit while the feed runs", [&] { p.ButtExitClick(); }},
      {"feed stops", [&] { receive(stopped); }},
      {"hand wheel", [&] { p.ButtVoedingModeDblClick(); }},
      {"X refused", [&] { p.TbxXvalClick(); }},
      {"feed runs in hand mode", [&] { receive(running); }},
      {"zero refused", [&] { p.ButtRDblClick(); }},
      {"feed stops again", [&] { receive(stopped); }},
      {"back to Num", [&] { p.ButtVoedingModeClick(); }},
      {"link lost",
       [&] {
         for (int i = 0; i < 25; ++i) p.TimerSendMessageTimer();
       }},
  };
  const auto& m = p.view().main;
  const ControlView* keypad[] = {
      &m.Butt0,      &m.Butt1,   &m.Butt2,       &m.Butt3,        &m.Butt4,       &m.Butt5,
      &m.Butt6,      &m.Butt7,   &m.Butt8,       &m.Butt9,        &m.ButtPunt,    &m.ButtSave,
      &m.ButtRecall, &m.ButtClr, &m.ButtPlusMin, &m.ButtRelative, &m.ButtAbsolute};
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    const bool enabled = KeypadEnabled(p.state());
    for (const ControlView* key : keypad) EXPECT_EQ(key->enabled, enabled) << key->text;
    EXPECT_EQ(m.ButtVoedingMode.enabled, FeedModeKeyEnabled(p.state()));
    EXPECT_EQ(m.ButtVoedingMode.bg, FeedModeKeyEnabled(p.state()) ? clYellow : clDefault);
    EXPECT_TRUE(m.ButtX.enabled);  // letters are not in the keypad group
  }
}

// Leaving the strip while the feed runs keeps the keypad off: it follows
// the running feed at once instead of lighting up until the next status
// frame (or, with the link lost, until frames come back).
TEST_F(PanelTest, ExitingTheStripWhileTheFeedRunsKeepsTheKeypadOff) {
  Panel& p = start();
  numericMode();
  type("24");
  p.TbxRvalDblClick();
  ASSERT_TRUE(p.state().TandwielMode);
  StatusFrame running;
  running.feed = 1;
  receive(running);
  p.ButtExitClick();
  EXPECT_FALSE(p.view().main.Butt1.enabled);
  EXPECT_FALSE(p.view().main.ButtAbsolute.enabled);
  receive(StatusFrame{});
  EXPECT_TRUE(p.view().main.Butt1.enabled);
}

// The pattern windows: the keypad fills them in (no Abs, Rel or target),
// axes are not selected by tap, the feed mode is frozen, and the hole
// circle's keys wait for the feed and for a start to be answered.
TEST(ModePredicates, Patterns) {
  struct Case {
    const char* what;
    t_PatroonMode pattern;
    bool strip, feedRuns;
    t_VoedingMode feedMode;
    bool startPending;  // ZetVoedingAan
    int32_t answers;    // StartAntwoorden
    bool open, keypad, absRel, entryIsTarget, selectX, zeroSelects, modeLocked, holeSteps,
        holeFields, arcFields, arcOpens;
  };
  // clang-format off
  const Case cases[] = {
      //                                             open   keypad absRel target selX   zeroSel locked steps  hFld   aFld   arcOpens
      {"nothing open",        pmGeen,        false, false, Num,  false, 0, false, true,  true,  true,  false, true,  false, false, false, false, false},
      {"strip",               pmGeen,        true,  false, Num,  false, 0, false, false, false, true,  true,  false, true,  false, false, false, true},
      {"strip, feed runs",    pmGeen,        true,  true,  Num,  false, 0, false, false, false, true,  true,  false, true,  false, false, false, false},
      {"strip and its arc",   pmDeling,      true,  false, Num,  false, 0, true,  true,  false, false, true,  false, true,  false, false, true,  false},
      {"arc, feed runs",      pmDeling,      true,  true,  Num,  false, 0, true,  false, false, false, true,  false, true,  false, false, false, false},
      {"circle",              pmGatencirkel, false, false, Num,  false, 0, true,  true,  false, false, true,  false, true,  true,  true,  false, false},
      {"circle, start asked", pmGatencirkel, false, false, Num,  true,  0, true,  true,  false, false, true,  false, true,  false, true,  false, false},
      {"circle, unanswered",  pmGatencirkel, false, false, Num,  false, 1, true,  true,  false, false, true,  false, true,  false, true,  false, false},
      {"circle, feed runs",   pmGatencirkel, false, true,  Num,  false, 0, true,  false, false, false, true,  false, true,  false, false, false, false},
      // unanswered starts only matter to the circle
      {"nothing, unanswered", pmGeen,        false, false, Num,  false, 2, false, true,  true,  true,  false, true,  false, false, false, false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelState s;
    s.PatroonMode = c.pattern;
    s.TandwielMode = c.strip;
    s.VoedingIsAan = c.feedRuns;
    s.VoedingMode = c.feedMode;
    s.ZetVoedingAan = c.startPending;
    s.StartAntwoorden = c.answers;
    EXPECT_EQ(PatternOpen(s), c.open);
    EXPECT_EQ(HoleCircleOpen(s), c.pattern == pmGatencirkel);
    EXPECT_EQ(DivisionArcOpen(s), c.pattern == pmDeling);
    EXPECT_EQ(KeypadEnabled(s), c.keypad);
    EXPECT_EQ(AbsRelEnabled(s), c.absRel);
    EXPECT_EQ(EntrySetsTarget(s), c.entryIsTarget);
    EXPECT_EQ(AxisSelectionBlocked(s, AxX), c.selectX);
    EXPECT_EQ(ZeroingSelectsAxis(s), c.zeroSelects);
    EXPECT_EQ(FeedModeKeyLocked(s), c.modeLocked);
    EXPECT_EQ(HoleStepKeysEnabled(s), c.holeSteps);
    EXPECT_EQ(HoleFieldsEnabled(s), c.holeFields);
    EXPECT_EQ(ArcFieldsEnabled(s), c.arcFields);
    EXPECT_EQ(DivisionArcOpens(s), c.arcOpens);
  }
}

TEST(ModePredicates, HoleCircleOpening) {
  struct Case {
    const char* what;
    Modes m;
    t_PatroonMode pattern;
    int32_t target;  // thousandths: 4000 asks for 4 holes
    CircleOpening expected;
  };
  using O = CircleOpening;
  // clang-format off
  const Case cases[] = {
      {"4 holes",                 {false, false, Num},  pmGeen,         4000, O::Opens},
      {"2: the fewest",           {false, false, Num},  pmGeen,         2000, O::Opens},
      {"just under 2",            {false, false, Num},  pmGeen,         1999, O::TooFewHoles},
      {"negative",                {false, false, Num},  pmGeen,        -4000, O::TooFewHoles},
      {"count before mode",       {false, false, Wiel}, pmGeen,         1000, O::TooFewHoles},
      {"Wiel",                    {false, false, Wiel}, pmGeen,         4000, O::NotNumeric},
      {"manual",                  {false, false, Hand}, pmGeen,         4000, O::NotNumeric},
      {"feed runs",               {false, true,  Num},  pmGeen,         4000, O::Refused},
      {"feed runs, no count",     {false, true,  Num},  pmGeen,            0, O::Refused},
      {"the gear strip is open",  {true,  false, Num},  pmGeen,         4000, O::Refused},
      {"a circle is open",        {false, false, Num},  pmGatencirkel, 10000, O::Refused},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PanelState s = With(c.m, c.target);
    s.PatroonMode = c.pattern;
    EXPECT_EQ(HoleCircleOpening(s), c.expected);
  }
  // The gear strip does not open beside a circle either.
  PanelState s = With({false, false, Num}, 24000);
  s.PatroonMode = pmGatencirkel;
  EXPECT_EQ(GearStripOpening(s), StripOpening::Refused);
}
