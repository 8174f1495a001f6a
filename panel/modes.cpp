/*
 * Answers, from the flags and the feed mode in PanelState, which panel actions are open at the
 * moment. The predicates only read the state; ShowModes passes KeypadEnabled and
 * FeedModeKeyEnabled on to the controls. It has to run again after VoedingIsAan, VoedingMode or
 * TandwielMode changes, or the keys keep their old look.
 */
#include "panel/modes.h"

#include "panel/panel.h"

namespace {
bool OnlyRAndS(const PanelState& s, t_Axis axis) {
  return s.LimitAxisSelect && axis != AxR && axis != AxS;
}
}  // namespace

bool AxisSelectionBlocked(const PanelState& s, t_Axis axis) {
  return s.TandwielMode || OnlyRAndS(s, axis);
}

bool ValueBoxTapBlocked(const PanelState& s, t_Axis axis) {
  return s.VoedingIsAan || OnlyRAndS(s, axis);
}

bool ZeroingAllowed(const PanelState& s) { return !s.VoedingIsAan; }

bool ZeroingSelectsAxis(const PanelState& s) { return !s.TandwielMode; }

bool GearStripOpen(const PanelState& s) { return s.TandwielMode; }

StripOpening GearStripOpening(const PanelState& s) {
  // While the strip is open the target holds a tooth angle, not a number
  // of teeth: re-opening from it would cut a different gear.
  if (s.VoedingIsAan || s.TandwielMode) return StripOpening::Refused;
  // A running feed or an open strip is refused before the number is looked at. 1999 gives
  // TooFewTeeth, 2000 goes on to the mode test.
  if (s.DoelPositie < 2000) return StripOpening::TooFewTeeth;
  if (s.VoedingMode != vmNummeriek) return StripOpening::NotNumeric;
  return StripOpening::Opens;
}

bool KeypadEnabled(const PanelState& s) {
  return !(s.VoedingIsAan || s.VoedingMode == vmWiel || s.TandwielMode);
}

bool GearStepKeysEnabled(const PanelState& s) { return !s.VoedingIsAan; }

bool FeedModeKeyLocked(const PanelState& s) { return s.TandwielMode; }

bool FeedModeKeyEnabled(const PanelState& s) { return !s.VoedingIsAan; }

void Panel::ShowModes() {
  EnableButtons(KeypadEnabled(s));
  const bool feedModeKey = FeedModeKeyEnabled(s);
  v.main.ButtVoedingMode.enabled = feedModeKey;
  v.main.ButtVoedingMode.bg = feedModeKey ? clYellow : clDefault;
}
