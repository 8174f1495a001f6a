/*
 * Plays key taps, status frames and blink ticks into a panel and checks what the operator would
 * see and hear, and what goes out in the command frame. A panel test calls start() or restart()
 * first and works on the panel it returns. From there receive() hands in a status frame,
 * TimerBlinkTimer() moves the blinking on, and tick() gives back the command frame, whose fields
 * are compared. The sound list grows with the taps until it is cleared, so checks on it depend on
 * what was tapped before. The two text tables are checked without a panel.
 */
#include <map>

#include "machine/machine_rules.h"
#include "support/panel_fixture.h"

// ---- spindle

TEST_F(PanelTest, SpindleCodeStateMachine) {
  enum Key { I, II, Dir, Rem };
  struct Case {
    std::vector<Key> taps;
    uint8_t code;
  };
  const Case cases[] = {
      {{}, 1},
      {{II}, 3},
      {{Dir}, 2},
      {{Rem}, 4},
      {{II, Dir}, 2},       // reverse always runs at speed I
      {{II, Dir, Dir}, 1},  // back to normal keeps speed I, not II
      {{II, Rem}, 4},
      {{II, Rem, Rem}, 3},  // brake off restores the kept speed
      {{Dir, Rem}, 4},      // brake ends reverse
      {{Rem, Dir}, 2},
      {{Rem, I}, 1},
      {{Dir, II}, 3},
  };
  for (const Case& c : cases) {
    // The rows must not build on one another: the kept speed and the brake would carry over, and
    // the sound check below expects exactly this row's taps.
    Panel& p = restart();
    for (Key k : c.taps) {
      switch (k) {
        case I: p.ButtSpindelSpeed1Click(); break;
        case II: p.ButtSpindelSpeed2Click(); break;
        case Dir: p.ButtSpindelDirClick(); break;
        case Rem: p.ButtSpindelBrakeClick(); break;
      }
    }
    EXPECT_EQ(tick().spindle, c.code) << "after " << c.taps.size() << " taps, code " << int(c.code);
    EXPECT_EQ(sound.events, Sounds(c.taps.size(), "click"));
  }
}

TEST_F(PanelTest, SpindleKeysShowTheSelection) {
  Panel& p = start();
  EXPECT_EQ(p.view().main.spindleDirPicture, SpindlePicture::Embedded);
  // The key shows the embedded picture until a blink tick has run, so the picture is only checked
  // against Normal after one.
  p.TimerBlinkTimer();
  EXPECT_EQ(p.view().main.spindleDirPicture, SpindlePicture::Normal);
  p.ButtSpindelSpeed2Click();
  EXPECT_EQ(p.view().main.ButtSpindelSpeed1.bg, clGray);
  EXPECT_EQ(p.view().main.ButtSpindelSpeed2.bg, clLime);
  // Reverse takes the selection back to speed I, so the lime moves from the second speed key to
  // the first without a tap on it.
  p.ButtSpindelDirClick();
  EXPECT_EQ(p.view().main.ButtSpindelSpeed1.bg, clLime);
  std::vector<SpindlePicture> seen;
  // In reverse the picture changes at each blink tick. Four ticks show two full rounds, black
  // first.
  for (int i = 0; i < 4; ++i) {
    p.TimerBlinkTimer();
    seen.push_back(p.view().main.spindleDirPicture);
  }
  EXPECT_EQ(seen, (std::vector<SpindlePicture>{SpindlePicture::Black, SpindlePicture::Red,
                                               SpindlePicture::Black, SpindlePicture::Red}));
  p.ButtSpindelBrakeClick();
  EXPECT_EQ(p.view().main.ButtSpindelBrake.bg, clRed);
}

// The controller's running flag counts once two frames in a row agree: the
// keys lock at the first frame that says it runs.
TEST_F(PanelTest, RunningSpindleReleasesBrakeLocksKeysAndEndsReverseWhenItStops) {
  Panel& p = start();
  p.ButtSpindelBrakeClick();
  StatusFrame f;
  f.spindle = 1;
  receive(f);
  EXPECT_FALSE(p.view().main.ButtSpindelDir.enabled);
  EXPECT_FALSE(p.view().main.ButtSpindelBrake.enabled);
  EXPECT_EQ(p.state().SpindelBrake, spBrake);
  // The second frame in a row with 1 makes the running flag count, and that frees the brake. The
  // speed was never changed from I, so the command byte falls back from 4 to 1.
  receive(f);
  EXPECT_EQ(p.state().SpindelBrake, spFree);
  EXPECT_EQ(tick().spindle, 1);

  PanelScenarios::SpindleReverseChosen(p);
  f.spindle = 2;  // anything but 1 is "not running"
  // Stopping takes two frames as well: after this one reverse is still chosen and the keys stay
  // locked. Locking is quick and unlocking slow, so one stray frame cannot hand the keys back.
  receive(f);
  EXPECT_EQ(p.state().SpindelDir, spDirReverse);
  EXPECT_FALSE(p.view().main.ButtSpindelSpeed1.enabled);
  receive(f);
  EXPECT_EQ(p.state().SpindelDir, spDirNormal);
  EXPECT_TRUE(p.view().main.ButtSpindelSpeed1.enabled);
  EXPECT_EQ(p.view().main.spindleDirPicture, SpindlePicture::Normal);
}

// One datagram from the controller's address that says the opposite of the
// frames around it (its first byte is never checked, so a garbled one is
// accepted) changes no byte of the command frame.
TEST_F(PanelTest, ASingleContraryFrameChangesNoByteOfTheCommandFrame) {
  struct Case {
    const char* what;
    uint8_t running;  // what the frames around it say
    void (*set)(Panel&);
  };
  const Case cases[] = {
      {"reverse while it runs", 1, [](Panel& p) { PanelScenarios::SpindleReverseChosen(p); }},
      {"brake while it stands", 0, [](Panel& p) { p.ButtSpindelBrakeClick(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Panel& p = start();
    StatusFrame steady;
    steady.spindle = c.running;
    // Sent twice so that the running flag already counts when the choice is made. With a single
    // frame, the next one could complete the pair and undo the choice.
    receive(steady);
    receive(steady);
    c.set(p);
    tick();
    // The whole encoded frame is kept, not just the spindle byte, so a change in any other field
    // would show too.
    const std::string before = link.sent.back();
    StatusFrame contrary = steady;
    // The opposite flag is the one that would undo the choice if it counted: 0 ends reverse, 1
    // releases the brake.
    contrary.spindle = c.running ? 0 : 1;
    std::string garbled = EncodeStatusFrame(contrary);
    garbled[0] = '\0';
    p.UdpRcvReceive(garbled, "127.0.0.1");
    tick();
    EXPECT_EQ(link.sent.back(), before);
    // Steady frames follow to show that the contrary one leaves no delayed effect, neither at the
    // next frame nor at a blink tick.
    for (int i = 0; i < 3; ++i) {
      receive(steady);
      p.TimerBlinkTimer();
      tick();
      EXPECT_EQ(link.sent.back(), before) << i;
    }
  }
}

TEST_F(PanelTest, BrakeReleasesOnThe1001stBlinkTick) {
  Panel& p = start();
  p.ButtSpindelBrakeClick();
  // The brake must still hold after tick 1000, so the limit has to be passed, not just reached.
  // ASSERT stops at the first wrong tick instead of reporting up to a thousand.
  for (int t = 1; t <= 1000; ++t) {
    p.TimerBlinkTimer();
    ASSERT_EQ(p.state().SpindelBrake, spBrake) << t;
  }
  p.TimerBlinkTimer();
  EXPECT_EQ(p.state().SpindelBrake, spFree);
  EXPECT_EQ(p.view().main.ButtSpindelBrake.bg, clRed);  // repainted at the next evaluation
  p.TimerBlinkTimer();
  EXPECT_EQ(p.view().main.ButtSpindelBrake.bg, clGray);
}

// ---- coolant

TEST_F(PanelTest, CoolantKeysStepAndGoOutInTheFrame) {
  Panel& p = start();
  std::vector<std::string> flow, mode;
  std::vector<int> flowBytes;
  // The flow goes up and back down rather than wrapping: after H (2) it returns through M (1) to L
  // (0), and the fifth tap climbs to M again.
  for (int i = 0; i < 5; ++i) {
    p.ButtKoelDebietClick();
    flow.push_back(p.view().main.ButtKoelDebiet.text);
    flowBytes.push_back(tick().koelDebiet);
  }
  for (int i = 0; i < 3; ++i) {
    p.ButtKoelModeClick();
    mode.push_back(p.view().main.ButtKoelMode.text);
  }
  EXPECT_EQ(flow, (std::vector<std::string>{"M", "H", "M", "L", "M"}));
  EXPECT_EQ(flowBytes, (std::vector<int>{1, 2, 1, 0, 1}));
  EXPECT_EQ(mode, (std::vector<std::string>{"Auto", "Aan", "Uit"}));
  EXPECT_EQ(sound.events, Sounds(8, "click"));
}

// ---- feed

TEST_F(PanelTest, FeedStepsAndTheirLimits) {
  Panel& p = start();
  std::vector<std::string> shown;
  // The feed starts at its lowest step, so a tap on minus is refused: the key still clicks, and
  // the ding tells the operator that nothing changed.
  p.ButtVoedingMinClick();
  EXPECT_EQ(sound.Take(), (Sounds{"click", "ding"}));
  for (int i = 0; i < 6; ++i) {
    p.ButtVoedingPlusClick();
    shown.push_back(p.view().main.TbxVoeding.text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"010", "020", "050", "100", "200", "500"}));
  // Drops the clicks of the six steps up, so the list below holds only the refused tap at 500.
  sound.Clear();
  p.ButtVoedingPlusClick();
  EXPECT_EQ(sound.events, (Sounds{"click", "ding"}));
  EXPECT_EQ(p.state().VoedingSnelheid, 500);
  p.EvalVoedingIndex(7);  // outside the table: rate unchanged
  EXPECT_EQ(p.state().VoedingSnelheid, 500);
}

TEST_F(PanelTest, FeedModeKeyCyclesAndDoubleTapGoesManual) {
  Panel& p = start();
  std::vector<std::string> captions;
  // Single taps only switch between Num and Wiel after the first one; manual mode does not turn up
  // among them.
  for (int i = 0; i < 3; ++i) {
    p.ButtVoedingModeClick();
    captions.push_back(p.view().main.ButtVoedingMode.text);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Num", "Wiel", "Num"}));
  EXPECT_TRUE(p.view().main.Butt1.enabled);

  // A real double tap delivers the single tap first: Num -> Wiel -> manual.
  sound.Clear();
  p.ButtVoedingModeClick();
  p.ButtVoedingModeDblClick();
  EXPECT_EQ(p.view().main.ButtVoedingMode.text, "Hand matig");
  EXPECT_TRUE(p.state().LimitAxisSelect);
  EXPECT_EQ(p.state().ActieveAs, AxR);
  EXPECT_TRUE(p.view().main.Butt1.enabled);
  EXPECT_EQ(sound.events, (Sounds{"click", "click", "click"}));  // tap, double tap, selection
  EXPECT_EQ(tick().voedingMode, vmHandmatig);

  // One single tap leaves manual mode for Num and lifts the limit on axis selection with it.
  p.ButtVoedingModeClick();
  EXPECT_EQ(p.view().main.ButtVoedingMode.text, "Num");
  EXPECT_FALSE(p.state().LimitAxisSelect);
}

TEST_F(PanelTest, ManualModeKeepsSAsActiveAxis) {
  Panel& p = start();
  p.TbxSvalClick();
  // Manual mode picks AxR when another axis was active, but S is one it accepts and must be left
  // alone.
  p.ButtVoedingModeDblClick();
  EXPECT_EQ(p.state().ActieveAs, AxS);
}

TEST_F(PanelTest, RunningFeedLocksTheModeKeyAndTheKeypad) {
  Panel& p = start();
  // In numeric mode the keypad is enabled while the feed stands still, so the disabled key below
  // is due to the running feed.
  numericMode();
  StatusFrame f;
  f.feed = 1;
  receive(f);
  EXPECT_FALSE(p.view().main.ButtVoedingMode.enabled);
  EXPECT_EQ(p.view().main.ButtVoedingMode.bg, clDefault);
  EXPECT_FALSE(p.view().main.Butt5.enabled);
  EXPECT_EQ(p.view().main.ButtAbsolute.bg, clLime);  // choice still open: painted anyway
  EXPECT_EQ(p.view().main.ButtRelative.bg, clScrollBar);
  EXPECT_FALSE(p.state().AbsRelGekozen);
  // Unlike the spindle's flag, a single frame is enough here, both to lock and to unlock.
  f.feed = 0;
  receive(f);
  EXPECT_TRUE(p.view().main.ButtVoedingMode.enabled);
  EXPECT_EQ(p.view().main.ButtVoedingMode.bg, clYellow);
  EXPECT_TRUE(p.view().main.Butt5.enabled);
}

// ---- error line

TEST(ErrorText, EveryCode) {
  const std::map<int, std::string> known = {
      {0, "Ok"},
      {5, "Nood STOP is ingedrukt"},
      {10, "Schakel Drive Power in"},
      {20, "Aantal tanden opgeven"},
      {50, "Fout in X-liniaal"},
      {55, "Fout in Z-liniaal"},
      {60, "Geen communicatie met Linialen"},
      {71, "Overstroom X"},
      {72, "Overstroom Z"},
      {73, "Overstroom KoelPomp"},
      {200, "Fake Mode"},
      {255, "Geen Communicatie met Machine"},
  };
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  // Codes missing from the table, such as 70, must give the common unknown text.
  for (int code = 0; code <= 255; ++code) {
    const auto it = known.find(code);
    EXPECT_EQ(ErrorText(static_cast<uint8_t>(code)),
              it == known.end() ? "Onbekende fout" : it->second)
        << code;
  }
}

// The panel's own messages: texts of their own, none of them a controller
// code's text, so the operator can tell a refusal from a machine error.
TEST(MeldingText, EveryMessage) {
  const std::pair<t_Melding, const char*> known[] = {
      {mdGeen, ""},
      {mdAantalGaten, "Aantal gaten opgeven"},
      {mdDiameter, "Diameter opgeven"},
      {mdGatBuitenBereik, "Gat buiten bereik"},
      {mdBoogBuitenBereik, "Boog buiten bereik"},
  };
  // The texts are compared with those of all 256 codes, so a message may not match the text for
  // unknown codes either.
  for (const auto& [melding, text] : known) {
    EXPECT_EQ(MeldingText(melding), text) << int(melding);
    if (melding == mdGeen) continue;
    for (int code = 0; code <= 255; ++code)
      EXPECT_NE(ErrorText(static_cast<uint8_t>(code)), text) << code;
  }
}

TEST_F(PanelTest, OkIsSteadyLimeOtherTextsFlash) {
  Panel& p = start();
  StatusFrame f;
  f.error = 5;
  std::vector<Color> colours;
  // The colour is read after a blink tick and a frame, in that order. Error 5 gives amber the
  // first time and black the second, while code 0 stays lime through both.
  for (int i = 0; i < 2; ++i) {
    p.TimerBlinkTimer();
    receive(f);
    colours.push_back(p.view().main.TbxError.fg);
  }
  EXPECT_EQ(p.view().main.TbxError.text, "Nood STOP is ingedrukt");
  EXPECT_EQ(colours, (std::vector<Color>{clAmber, clBlack}));
  f.error = 0;
  for (int i = 0; i < 2; ++i) {
    p.TimerBlinkTimer();
    receive(f);
    EXPECT_EQ(p.view().main.TbxError.fg, clLime);
  }
  EXPECT_EQ(p.view().main.TbxError.text, "Ok");
}

TEST_F(PanelTest, ErrorBoxTapClearsOnceHoweverManyTaps) {
  Panel& p = start();
  // Both taps fall before the next command frame and both click, but the request is a flag and not
  // a count: one frame carries 1 and the following one 0.
  p.TbxErrorClick();
  p.TbxErrorClick();
  EXPECT_EQ(sound.events, Sounds(2, "click"));
  EXPECT_EQ(tick().clearErrors, 1);
  EXPECT_EQ(tick().clearErrors, 0);
}
