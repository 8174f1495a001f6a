/*
 * Drives the panel the way an operator would, by key and box taps, and checks the shown entry, the
 * chosen target, the sounds and the command frames. Typed keys build an entry, Abs or Rel turns it
 * into DoelPositie in thousandths, and a slot keeps an entry or an axis position in
 * ten-thousandths. Status frames go in through receive() and supply the positions and the running
 * feed that the taps depend on; tick() hands back the next command frame. The sound list gathers
 * events across taps, so tests clear it just before the tap they judge.
 */
#include "support/panel_fixture.h"

// ---- keypad entry

TEST_F(PanelTest, KeySequencesBuildTheEntry) {
  // An entry holds at most three integer digits, a point and three decimals, and a refused key
  // dings and leaves it as it was. The sign takes no room in that count and each minus flips it.
  // For "1.2345" the 5 is refused, so 1.234 stays and the target is 1234.
  struct Case {
    const char* keys;
    const char* preview;
    int32_t target;
    int dings;
  };
  // clang-format off
  const Case cases[] = {
      {"1234",      "+123.000",  123000, 1},  // fourth integer digit
      {"123.4567",  "+123.456",  123456, 1},  // eighth character
      {"1.2345",    "+001.234",    1234, 1},  // fourth decimal
      {".5",        "+000.500",     500, 0},
      {"12.",       "+012.000",   12000, 0},
      {"1..",       "+001.000",    1000, 1},  // second point
      {".",         "+000.000",       0, 0},
      {"-",         "+000.000",       0, 0},  // sign kept apart, zero shows plus
      {"-5",        "-005.000",   -5000, 0},
      {"-5C",       "+000.000",       0, 0},
      {"-5C5",      "+005.000",    5000, 0},  // C resets the sign
      {"5--",       "+005.000",    5000, 0},
      {"999.999",   "+999.999",  999999, 0},
      {"-0.001",    "-000.001",      -1, 0},
      {"-0.0005",   "+000.000",       0, 1},  // minus zero is zero
  };
  // clang-format on
  for (const Case& c : cases) {
    Panel& p = restart();
    numericMode();
    type(c.keys);
    EXPECT_EQ(p.view().main.TbxPreview.text, c.preview) << c.keys;
    EXPECT_EQ(p.state().DoelPositie, c.target) << c.keys;
    // This counts over the whole sound list, so it holds only when restart() leaves no dings
    // behind from the case before.
    const auto dings = std::count(sound.events.begin(), sound.events.end(), "ding");
    EXPECT_EQ(dings, c.dings) << c.keys;
  }
}

// A refused key still counts as touching the entry: the Abs choice is taken back and both keys
// turn orange, though the target keeps the 123000 set before.
TEST_F(PanelTest, RefusedKeyClicksThenDingsAndStillReopensAbsRel) {
  Panel& p = start();
  numericMode();
  type("123");
  p.ButtAbsoluteClick();
  sound.Clear();
  type("4");
  EXPECT_EQ(sound.events, (Sounds{"click", "ding"}));
  EXPECT_FALSE(p.state().AbsRelGekozen);
  EXPECT_EQ(p.view().main.ButtAbsolute.bg, clOrange);
  EXPECT_EQ(p.view().main.ButtRelative.bg, clOrange);
  EXPECT_EQ(p.state().DoelPositie, 123000);
}

// ---- Abs / Rel

TEST_F(PanelTest, AbsoluteAndRelativeTargets) {
  Panel& p = start();
  numericMode();
  StatusFrame f;
  // Positions of X are in thousandths, but R comes in 150 counts to the degree: 13500 / 150 = 90
  // degrees.
  f.x = 100000;
  f.r = 13500;  // 90 degrees
  receive(f);
  type("12.5");
  p.ButtAbsoluteClick();
  EXPECT_EQ(p.state().DoelPositie, 12500);
  EXPECT_EQ(p.view().main.ButtAbsolute.bg, clLime);
  EXPECT_EQ(p.view().main.ButtRelative.bg, clScrollBar);
  // Relative adds the entry to the reported position of the active axis, 100000 + 12500 = 112500,
  // and the preview then shows that sum instead of the entry.
  p.ButtRelativeClick();
  EXPECT_EQ(p.state().DoelPositie, 112500);
  EXPECT_EQ(p.view().main.TbxPreview.text, "+112.500");
  EXPECT_EQ(p.view().main.ButtRelative.bg, clLime);
  EXPECT_EQ(p.view().main.ButtAbsolute.bg, clScrollBar);
  EXPECT_TRUE(p.state().AbsRelGekozen);

  // The base now has to be R, converted to thousandths of a degree: 90000 - 250 = 89750. The C
  // clears the 12.5 typed for X.
  p.TbxRvalClick();
  type("C-.25");
  p.ButtRelativeClick();
  EXPECT_EQ(p.state().DoelPositie, 89750);
}

// The position is read when Relative is pressed, not when the entry is typed. The entry of 1
// survives the press, so a second press after a new frame gives 6000 + 1000 = 7000.
TEST_F(PanelTest, RelativeUsesTheLatestReportedPosition) {
  Panel& p = start();
  numericMode();
  type("1");
  StatusFrame f;
  f.x = 5000;
  receive(f);
  p.ButtRelativeClick();
  EXPECT_EQ(p.state().DoelPositie, 6000);
  f.x = 6000;
  receive(f);
  p.ButtRelativeClick();
  EXPECT_EQ(p.state().DoelPositie, 7000);
}

// ---- selection

TEST_F(PanelTest, SelectingAnotherAxisReopensAbsRelButTheSameAxisDoesNot) {
  Panel& p = start();
  receive(StatusFrame{});  // a live link: the value boxes in their colours
  numericMode();
  type("5");
  p.ButtAbsoluteClick();
  sound.Clear();
  // X is already the active axis, so this tap clicks but leaves the Abs choice standing. Only the
  // move to Y asks for the choice again, because the target was chosen for another axis.
  p.TbxXvalClick();
  EXPECT_TRUE(p.state().AbsRelGekozen);
  EXPECT_EQ(p.view().main.ButtAbsolute.bg, clLime);
  p.TbxYvalClick();
  EXPECT_FALSE(p.state().AbsRelGekozen);
  EXPECT_EQ(p.view().main.ButtAbsolute.bg, clOrange);
  EXPECT_EQ(p.view().main.TbxYval.fg, clLime);
  EXPECT_EQ(p.view().main.TbxXval.fg, clRed);
  EXPECT_EQ(p.view().main.TbxPreview.text, "+005.000");  // the entry, not the target
  EXPECT_EQ(sound.events, (Sounds{"click", "click"}));
}

// In manual mode the R and S boxes can be selected and D is refused; with the feed running the Y,
// S and R taps are refused. A refusal dings and leaves the active axis alone.
TEST_F(PanelTest, SelectionRefusals) {
  struct Case {
    const char* what;
    void (Panel::*tap)();
    bool feedRunning, manual;
    t_Axis expected;
    const char* sound;
  };
  const Case cases[] = {
      {"X box, idle", &Panel::TbxXvalClick, false, false, AxX, "click"},
      {"Y box, feed running", &Panel::TbxYvalClick, true, false, AxZ, "ding"},
      {"D box, manual", &Panel::TbxDvalClick, false, true, AxR, "ding"},
      {"R box, manual", &Panel::TbxRvalClick, false, true, AxR, "click"},
      {"S box, manual", &Panel::TbxSvalClick, false, true, AxS, "click"},
      {"S box, feed running", &Panel::TbxSvalClick, true, false, AxZ, "ding"},
      {"R box, feed running", &Panel::TbxRvalClick, true, false, AxZ, "ding"},
  };
  for (const Case& c : cases) {
    Panel& p = restart();
    if (c.manual) {
      p.ButtVoedingModeDblClick();  // selects R
    } else {
      // The panel starts on X, so starting from Z makes the idle X case a real change and lets a
      // refused tap show up as Z kept.
      p.TbxZvalClick();
    }
    if (c.feedRunning) {
      // The feed must start after the setup tap on Z, since a running feed refuses selections.
      StatusFrame f;
      f.feed = 1;
      receive(f);
    }
    sound.Clear();
    (p.*c.tap)();
    EXPECT_EQ(p.state().ActieveAs, c.expected) << c.what;
    EXPECT_EQ(sound.events, Sounds{c.sound}) << c.what;
  }
}

// The zero order is used up by the frame that carries it. If it stayed, the axis would be zeroed
// again with each following frame.
TEST_F(PanelTest, ZeroingReachesExactlyOneFrame) {
  Panel& p = start();
  p.ButtYDblClick();
  EXPECT_EQ(p.state().ActieveAs, AxY);
  EXPECT_EQ(tick().asTeNullen, AxY);
  EXPECT_EQ(tick().asTeNullen, 0);
}

// Selection and zeroing are decided apart: manual mode dings and keeps R active, yet the order to
// zero X still goes out in the next frame.
TEST_F(PanelTest, ZeroingInManualModeIsSentThoughTheSelectionIsRefused) {
  Panel& p = start();
  p.ButtVoedingModeDblClick();
  sound.Clear();
  p.ButtXDblClick();
  EXPECT_EQ(sound.events, ding());
  EXPECT_EQ(p.state().ActieveAs, AxR);
  EXPECT_EQ(tick().asTeNullen, AxX);
}

// Unlike manual mode, a running feed stops the zero order itself, so the next frame carries 0.
TEST_F(PanelTest, ZeroingWhileTheFeedRunsIsDropped) {
  Panel& p = start();
  StatusFrame f;
  f.feed = 1;
  receive(f);
  sound.Clear();
  p.ButtZDblClick();
  EXPECT_EQ(sound.events, ding());
  EXPECT_EQ(tick().asTeNullen, 0);
}

// ---- save and recall

TEST_F(PanelTest, SaveAndRecallAnEntry) {
  Panel& p = start();
  numericMode();
  type("-12.5");
  const int32_t target = p.state().DoelPositie;
  p.ButtSaveClick();
  EXPECT_EQ(p.view().main.Butt3.bg, clYellow);
  EXPECT_EQ(p.view().main.ButtR.bg, clYellow);
  EXPECT_EQ(p.view().main.Butt0.bg, clMedGray);
  sound.Clear();
  p.Butt3Click();
  EXPECT_EQ(sound.events, click());
  // Slots hold ten-thousandths: -12.5 x 10000 = -125000.
  EXPECT_EQ(p.state().SaveValue[3], -125000);
  EXPECT_EQ(p.view().main.TbxPreview.text, "-012.500");  // not typed
  EXPECT_EQ(p.view().main.Butt3.bg, clMedGray);
  EXPECT_FALSE(p.state().SaveMode);

  // A different entry first, so that the preview and the target after the recall can only come
  // from the slot.
  type("C7");
  p.ButtRecallClick();
  p.Butt3Click();
  EXPECT_EQ(p.view().main.TbxPreview.text, "-012.500");
  EXPECT_EQ(p.state().DoelPositie, 7000);  // unchanged until Abs or Rel
  p.ButtAbsoluteClick();
  EXPECT_EQ(p.state().DoelPositie, target);
}

// With a letter key, Save stores the reported position of that axis and not the entry. R goes by
// degrees, 6750 / 150 = 45, stored as 450000; S is in thousandths, so -1234 becomes -12340.
TEST_F(PanelTest, AxisPositionSlotsAndTruncation) {
  Panel& p = start();
  numericMode();
  StatusFrame f;
  f.r = 6750;  // 45 degrees
  f.s = -1234;
  receive(f);
  p.ButtSaveClick();
  p.ButtRClick();
  EXPECT_EQ(p.state().SaveValue[14], 450000);
  p.ButtSaveClick();
  p.ButtSClick();
  EXPECT_EQ(p.state().SaveValue[15], -12340);
  p.ButtRecallClick();
  p.ButtRClick();
  p.ButtAbsoluteClick();
  EXPECT_EQ(p.state().DoelPositie, 45000);

  type("C1.234");
  p.ButtSaveClick();
  p.Butt9Click();
  EXPECT_LE(std::abs(p.state().SaveValue[9] - 12340), 1);  // truncated, never rounded up
  p.ButtRecallClick();
  p.Butt9Click();
  EXPECT_EQ(p.view().main.TbxPreview.text, "+001.234");
  p.ButtAbsoluteClick();
  EXPECT_EQ(p.state().DoelPositie, 1234);
}

// An entry times 10000 is not always whole in binary floating point
// (1.001 x 10000 = 10009.999...): the slot takes it truncated toward zero,
// never rounded to the next whole number, and the way back still shows
// the entry.
TEST_F(PanelTest, SavingAnEntryTruncatesTowardZero) {
  struct Case {
    const char* keys;
    int32_t stored;
    const char* preview;
    int32_t target;
  };
  // clang-format off
  const Case cases[] = {
      {"1.001",   10009, "+001.001",  1001},
      {"-1.001", -10009, "-001.001", -1001},
      {"1.005",   10049, "+001.005",  1005},
      {"-1.005", -10049, "-001.005", -1005},
      {"1.234",   12340, "+001.234",  1234},  // whole: as it is
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Panel& p = restart();
    numericMode();
    type(c.keys);
    p.ButtSaveClick();
    p.Butt4Click();
    EXPECT_EQ(p.state().SaveValue[4], c.stored);
    // Clears the entry, so the preview below has to come from the slot.
    type("C");
    p.ButtRecallClick();
    p.Butt4Click();
    // The way back rounds to the nearest thousandth: 10009 stands for 1.0009 and shows as 1.001.
    // Truncating here as well would lose a thousandth on each save and recall of such an entry.
    EXPECT_EQ(p.view().main.TbxPreview.text, c.preview);
    p.ButtAbsoluteClick();
    EXPECT_EQ(p.state().DoelPositie, c.target);
  }
}

// Save and Recall light all fifteen slot keys (digits 1-9 and the six
// letters) yellow while they wait for a slot, whichever way that ends.
TEST_F(PanelTest, AllFifteenSlotKeysYellowWhilePending) {
  // The pointers lead into the view of one panel, so the list is gathered again for the panel each
  // case starts.
  auto slotKeys = [](Panel& p) {
    const MainView& m = p.view().main;
    return std::vector<const ControlView*>{&m.Butt1, &m.Butt2, &m.Butt3, &m.Butt4, &m.Butt5,
                                           &m.Butt6, &m.Butt7, &m.Butt8, &m.Butt9, &m.ButtX,
                                           &m.ButtY, &m.ButtZ, &m.ButtD, &m.ButtR, &m.ButtS};
  };
  struct Case {
    const char* what;
    void (Panel::*open)();
    void (Panel::*end)();
  };
  const Case cases[] = {
      {"save into 5", &Panel::ButtSaveClick, &Panel::Butt5Click},
      {"save into Z", &Panel::ButtSaveClick, &Panel::ButtZClick},
      {"save cancelled", &Panel::ButtSaveClick, &Panel::ButtSaveClick},
      {"recall from 9", &Panel::ButtRecallClick, &Panel::Butt9Click},
      {"recall from S", &Panel::ButtRecallClick, &Panel::ButtSClick},
      {"recall cancelled", &Panel::ButtRecallClick, &Panel::ButtRecallClick},
      {"recall cancelled by Save", &Panel::ButtRecallClick, &Panel::ButtSaveClick},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Panel& p = restart();
    numericMode();
    (p.*c.open)();
    for (const ControlView* key : slotKeys(p)) EXPECT_EQ(key->bg, clYellow) << key->text;
    // Zero is no slot key, so it must not light up with the others.
    EXPECT_EQ(p.view().main.Butt0.bg, clMedGray);
    (p.*c.end)();
    EXPECT_FALSE(p.state().SaveMode || p.state().RecallMode);
    for (const ControlView* key : slotKeys(p)) EXPECT_EQ(key->bg, clMedGray) << key->text;
  }
}

// Either of the two keys ends a pending mode, whichever one opened it, and the second tap never
// starts the other mode. The Abs choice made before is gone afterwards, even though nothing was
// saved.
TEST_F(PanelTest, PendingModeTransitions) {
  Panel& p = start();
  numericMode();
  p.ButtSaveClick();
  p.ButtSaveClick();
  EXPECT_FALSE(p.state().SaveMode || p.state().RecallMode);
  EXPECT_EQ(p.view().main.Butt1.bg, clMedGray);

  type("5");
  p.ButtAbsoluteClick();
  p.ButtSaveClick();
  p.ButtRecallClick();  // cancels, does not start a recall
  EXPECT_FALSE(p.state().SaveMode || p.state().RecallMode);
  EXPECT_FALSE(p.state().AbsRelGekozen);

  p.ButtRecallClick();
  // The entry is still the 5 typed above, so the zero makes it 50.
  p.Butt0Click();  // zero types and the recall stays
  EXPECT_TRUE(p.state().RecallMode);
  EXPECT_EQ(p.view().main.TbxPreview.text, "+050.000");
}

// With nothing pending, the letter key copies the raw position into slot 0, 4321 and not the 43210
// a saved slot would hold. Slot 12, the one for Z, stays empty, and neither the selection nor the
// sound reacts.
TEST_F(PanelTest, LetterTapWithoutPendingModeOnlyStagesSlotZero) {
  Panel& p = start();
  StatusFrame f;
  f.z = 4321;
  receive(f);
  sound.Clear();
  p.ButtZClick();
  EXPECT_EQ(p.state().SaveValue[0], 4321);
  EXPECT_EQ(p.state().SaveValue[12], 0);
  EXPECT_EQ(p.state().ActieveAs, AxX);
  EXPECT_TRUE(sound.events.empty());
}

// ---- software double tap and the clock

TEST_F(PanelTest, DoubleTapKeyArmsForThirtyTicks) {
  Panel& p = start();
  p.ButtDblClkClick();
  EXPECT_TRUE(sound.events.empty());
  EXPECT_FALSE(p.state().DblClk);  // from the next tick on
  // The tap only asks for arming; the first tick sets DblClk and the thirty-first clears it, which
  // gives exactly thirty armed ticks.
  for (int t = 1; t <= 30; ++t) {
    p.TimerDblClickTimer();
    EXPECT_TRUE(p.state().DblClk) << t;
    EXPECT_EQ(p.view().main.ButtDblClk.bg, clRed) << t;
  }
  p.TimerDblClickTimer();
  EXPECT_FALSE(p.state().DblClk);
  EXPECT_EQ(p.view().main.ButtDblClk.bg, clGreen);
}

// One arming serves several taps and is not used up by the first: D, Z, the preview and the feed
// mode key all act as if tapped twice.
TEST_F(PanelTest, ArmedDoubleTapTurnsSingleTapsIntoDoubleTaps) {
  Panel& p = start();
  p.ButtDblClkClick();
  p.TimerDblClickTimer();
  p.ButtDClick();
  EXPECT_EQ(tick().asTeNullen, AxD);
  p.ButtSaveClick();
  p.ButtZClick();  // zeroes even with a save pending, which stays
  EXPECT_TRUE(p.state().SaveMode);
  EXPECT_EQ(tick().asTeNullen, AxZ);
  p.TbxPreViewClick();
  EXPECT_TRUE(p.view().diagnose.window.visible);
  p.ButtVoedingModeClick();
  EXPECT_EQ(p.state().VoedingMode, vmHandmatig);
}

// A single tap on the clock does nothing, not even a sound, so a stray touch cannot end the
// program.
TEST_F(PanelTest, ClockQuitsOnlyOnDoubleTapOrArmedTap) {
  Panel& p = start();
  p.TbxTimeClick();
  EXPECT_FALSE(process.exitCode);
  EXPECT_TRUE(sound.events.empty());
  p.TbxTimeDblClick();
  EXPECT_EQ(sound.events, click());
  EXPECT_EQ(process.waits, std::vector<int>{1000});
  EXPECT_EQ(process.exitCode, 0);

  Panel& q = restart();
  q.ButtDblClkClick();
  q.TimerDblClickTimer();
  q.TbxTimeClick();
  EXPECT_EQ(process.exitCode, 0);
}
