// Visual state of the Abs/Rel pair, the slot keys and the keypad group.
#include "core/panel_core.h"

// AbsRelGekozen is the inverse of Highlight: true reopens the choice and turns both keys orange.
// False only records the choice, and the caller must colour the keys.
void PanelCore::HighlightAbsRel(bool Highlight) {
  s.AbsRelGekozen = !Highlight;
  if (Highlight) {
    v.main.ButtAbsolute.bg = clOrange;
    v.main.ButtRelative.bg = clOrange;
  }
}

// Butt0 is not in the list, so its face never changes here.
void PanelCore::HighlightDigits(bool Highlight) {
  const Color c = Highlight ? clYellow : clMedGray;
  auto& m = v.main;
  for (ControlView* key :
       {&m.Butt1, &m.Butt2, &m.Butt3, &m.Butt4, &m.Butt5, &m.Butt6, &m.Butt7, &m.Butt8, &m.Butt9,
        &m.ButtX, &m.ButtY, &m.ButtZ, &m.ButtD, &m.ButtR, &m.ButtS})
    key->bg = c;
}

// Abs and Rel are included, so ShowModes must set those two again afterwards.
void PanelCore::EnableButtons(bool Yes) {
  auto& m = v.main;
  for (ControlView* key : {&m.Butt1, &m.Butt2, &m.Butt3, &m.Butt4, &m.Butt5, &m.Butt6, &m.Butt7,
                           &m.Butt8, &m.Butt9, &m.Butt0, &m.ButtPunt, &m.ButtSave, &m.ButtRecall,
                           &m.ButtClr, &m.ButtPlusMin, &m.ButtRelative, &m.ButtAbsolute})
    key->enabled = Yes;
}
