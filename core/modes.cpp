/*
 * Answers which keys and openings the current modes allow, and draws those answers onto the views.
 * The predicates only read PanelState, and several build on others, so a change to PatternOpen or
 * KeypadEnabled reaches many keys. ShowModes asks them and writes the enabled flags; it stores no
 * mode itself, so it has to run again after a mode changes.
 */
#include "core/modes.h"

#include "core/panel_core.h"

namespace {
// True when the limit is on and the axis is neither R nor S, so AxNone is blocked too.
bool OnlyRAndS(const PanelState& s, t_Axis axis) {
  return s.LimitAxisSelect && axis != AxR && axis != AxS;
}
}  // namespace

// A running feed does not block here, unlike in ValueBoxTapBlocked.
bool AxisSelectionBlocked(const PanelState& s, t_Axis axis) {
  return s.TandwielMode || PatternOpen(s) || OnlyRAndS(s, axis);
}

bool ValueBoxTapBlocked(const PanelState& s, t_Axis axis) {
  return s.VoedingIsAan || OnlyRAndS(s, axis);
}

bool ZeroingAllowed(const PanelState& s) { return !s.VoedingIsAan; }

bool ZeroingSelectsAxis(const PanelState& s) { return !s.TandwielMode && !PatternOpen(s); }

bool GearStripOpen(const PanelState& s) { return s.TandwielMode; }

bool PatternOpen(const PanelState& s) { return s.PatroonMode != pmGeen; }

bool HoleCircleOpen(const PanelState& s) { return s.PatroonMode == pmGatencirkel; }

bool DivisionArcOpen(const PanelState& s) { return s.PatroonMode == pmDeling; }

StripOpening GearStripOpening(const PanelState& s) {
  // While the strip is open the target holds a tooth angle, not a number
  // of teeth: re-opening from it would cut a different gear.
  if (s.VoedingIsAan || s.TandwielMode || PatternOpen(s)) return StripOpening::Refused;
  // Targets are in thousandths, so 2000 means 2 teeth: 1999 is too few, 2000 passes. The count is
  // checked before the feed mode, so when both are wrong the count is what gets reported.
  if (s.DoelPositie < 2000) return StripOpening::TooFewTeeth;
  if (s.VoedingMode != vmNummeriek) return StripOpening::NotNumeric;
  return StripOpening::Opens;
}

CircleOpening HoleCircleOpening(const PanelState& s) {
  using O = CircleOpening;
  if (s.VoedingIsAan || s.TandwielMode || PatternOpen(s)) return O::Refused;
  if (s.DoelPositie < 2000) return O::TooFewHoles;
  if (s.VoedingMode != vmNummeriek) return O::NotNumeric;
  return O::Opens;
}

// The arc belongs to an open gear strip, so TandwielMode stays set while the arc window is open.
bool DivisionArcOpens(const PanelState& s) {
  return s.TandwielMode && !PatternOpen(s) && !s.VoedingIsAan;
}

bool KeypadEnabled(const PanelState& s) {
  // The pattern is tested first because the arc window is open together with the strip; the
  // TandwielMode test below would otherwise switch off the keypad that fills in the arc.
  if (PatternOpen(s)) return !s.VoedingIsAan;
  return !(s.VoedingIsAan || s.VoedingMode == vmWiel || s.TandwielMode);
}

bool AbsRelEnabled(const PanelState& s) { return KeypadEnabled(s) && !PatternOpen(s); }

bool EntrySetsTarget(const PanelState& s) { return !PatternOpen(s); }

bool DigitPicksSlot(const PanelState& s) { return s.SaveMode || s.RecallMode; }

// As the hole circle's step keys: a bounced tap must not send a second
// start before the controller has begun the first move.
bool GearStepKeysEnabled(const PanelState& s) {
  // TandwielMode is not tested, so these keys can be enabled in the view while the strip is
  // closed.
  return !s.VoedingIsAan && !s.ZetVoedingAan && s.StartAntwoorden == 0;
}

bool HoleStepKeysEnabled(const PanelState& s) {
  return HoleFieldsEnabled(s) && !s.ZetVoedingAan && s.StartAntwoorden == 0;
}

bool HoleFieldsEnabled(const PanelState& s) { return HoleCircleOpen(s) && !s.VoedingIsAan; }

bool ArcFieldsEnabled(const PanelState& s) { return DivisionArcOpen(s) && !s.VoedingIsAan; }

bool FeedModeKeyLocked(const PanelState& s) { return s.TandwielMode || PatternOpen(s); }

bool FeedModeKeyEnabled(const PanelState& s) { return !s.VoedingIsAan; }

// EnableButtons also sets Abs and Rel, so their stricter answer has to be written after it. In the
// other order they would be enabled while a pattern is being filled in.
void PanelCore::ShowModes() {
  EnableButtons(KeypadEnabled(s));
  v.main.ButtAbsolute.enabled = v.main.ButtRelative.enabled = AbsRelEnabled(s);
  const bool feedModeKey = FeedModeKeyEnabled(s);
  v.main.ButtVoedingMode.enabled = feedModeKey;
  v.main.ButtVoedingMode.bg = feedModeKey ? clYellow : clDefault;

  auto& g = v.gatencirkel;
  const bool steps = HoleStepKeysEnabled(s);
  g.ButtVorigGat.enabled = g.ButtVolgendGat.enabled = g.ButtGatStap.enabled = steps;
  const bool holeFields = HoleFieldsEnabled(s);
  for (ControlView* box : {&g.TbxDiameter, &g.TbxMiddenX, &g.TbxMiddenY, &g.TbxStartHoek})
    box->enabled = holeFields;
  v.deling.TbxBoog.enabled = v.deling.TbxBoogStart.enabled = ArcFieldsEnabled(s);
  TimerUpdateTandwielenTimer();
}

void PanelCore::TimerUpdateTandwielenTimer() {
  const bool idle = GearStepKeysEnabled(s);
  auto& t = v.tandwielen;
  t.ButtVorigeTand.enabled = t.ButtVolgendeTand.enabled = t.TbxTandTeMaken.enabled = idle;
}
