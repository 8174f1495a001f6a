// Which sound each tap makes, from the plain start state (hand-wheel mode,
// X active, nothing pending, feed stopped).
#include "support/panel_fixture.h"

// Each row runs on a panel of its own, so a handler that changes mode, axis or selection cannot
// alter what the next row hears, and the order of the rows does not matter. An exact match is
// asked for: an extra sound fails a row just as a missing one does.
TEST_F(PanelTest, SoundOfEachTapFromTheStartState) {
  struct Row {
    const char* tap;
    void (Panel::*handler)();
    Sounds expected;
  };
  // An empty record: these taps must stay silent, which differs from the ding of a refused tap.
  const Sounds none;
  const Row rows[] = {
      {"digit", &Panel::Butt7Click, click()},
      {"zero", &Panel::Butt0Click, click()},
      {"point", &Panel::ButtPuntClick, click()},
      {"sign", &Panel::ButtPlusMinClick, click()},
      {"clear", &Panel::ButtClrClick, click()},
      {"Abs", &Panel::ButtAbsoluteClick, click()},
      {"Rel", &Panel::ButtRelativeClick, click()},
      {"Save", &Panel::ButtSaveClick, click()},
      {"Recall", &Panel::ButtRecallClick, click()},
      {"letter, nothing pending", &Panel::ButtYClick, none},
      {"letter double tap", &Panel::ButtYDblClick, click()},
      {"value box", &Panel::TbxZvalClick, click()},
      {"preview", &Panel::TbxPreViewClick, none},
      {"preview double tap", &Panel::TbxPreViewDblClick, click()},
      {"clock", &Panel::TbxTimeClick, none},
      {"DblClk key", &Panel::ButtDblClkClick, none},
      {"R box double tap, no teeth", &Panel::TbxRvalDblClick, ding()},
      {"coolant mode", &Panel::ButtKoelModeClick, click()},
      {"coolant flow", &Panel::ButtKoelDebietClick, click()},
      {"feed up", &Panel::ButtVoedingPlusClick, click()},
      {"feed down at the bottom", &Panel::ButtVoedingMinClick, (Sounds{"click", "ding"})},
      {"feed mode", &Panel::ButtVoedingModeClick, click()},
      {"feed mode double tap", &Panel::ButtVoedingModeDblClick, (Sounds{"click", "click"})},
      {"spindle direction", &Panel::ButtSpindelDirClick, click()},
      {"spindle I", &Panel::ButtSpindelSpeed1Click, click()},
      {"spindle II", &Panel::ButtSpindelSpeed2Click, click()},
      {"brake", &Panel::ButtSpindelBrakeClick, click()},
      {"error box", &Panel::TbxErrorClick, click()},
      {"Opslaan", &Panel::ButtOpslaanClick, click()},
      {"Terug", &Panel::ButtHideClick, click()},
      {"tooth >", &Panel::ButtVolgendeTandClick, click()},
      {"tooth <", &Panel::ButtVorigeTandClick, click()},
      {"Exit", &Panel::ButtExitClick, click()},
      {"X box double tap, no holes", &Panel::TbxXvalDblClick, ding()},
      {"Y box double tap, no holes", &Panel::TbxYvalDblClick, ding()},
      {"hole field, no circle", &Panel::TbxMiddenYClick, ding()},
      {"hole step, no circle", &Panel::ButtGatStapClick, ding()},
      {"next hole, no circle", &Panel::ButtVolgendGatClick, ding()},
      {"circle Exit", &Panel::ButtGatExitClick, click()},
      {"tooth box", &Panel::TbxTandTeMakenClick, none},
      {"tooth box double tap, no strip", &Panel::TbxTandTeMakenDblClick, ding()},
      {"arc field, no arc", &Panel::TbxBoogClick, ding()},
      {"arc Klaar", &Panel::ButtBoogKlaarClick, click()},
  };
  for (const Row& r : rows) {
    // FormCreate itself leaves a click in the record, and nothing is cleared here before the
    // handler runs, so the rows that expect silence depend on restart() returning with the record
    // empty.
    Panel& p = restart();
    (p.*r.handler)();
    // The whole list is compared, so order counts too: feed down at the lowest step must give the
    // click first and the ding second.
    EXPECT_EQ(sound.events, r.expected) << r.tap;
  }
}

TEST_F(PanelTest, DiagnoseBoxesSoundOnlyForTheCheckBoxes) {
  Panel& p = start();
  p.CbxFakeModeChange(true);
  p.CbxDiagnoseChange(true);
  // Take() hands back the sounds and empties the record; without that the two clicks would still
  // be there when the typing below is checked for silence.
  EXPECT_EQ(sound.Take(), (Sounds{"click", "click"}));
  p.TbxCalYChange("2");
  EXPECT_TRUE(sound.events.empty());
}
