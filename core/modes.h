// Which keys the modes allow: the gear strip (TandwielMode), the pattern
// windows (PatroonMode), a running feed (VoedingIsAan), the feed mode and
// the hand-wheel limit. These predicates are the only code that reads
// those fields to decide whether a key is allowed or enabled; a new mode
// changes this file and its table test.
// Panel::ShowModes() draws their answers onto the keys after every handler
// that changes a mode.
#pragma once

#include "core/u_panel.h"

// --- axis selection
// SelectAxis refuses: the strip or a pattern is open, or the hand-wheel mode
// limits the choice to R and S.
bool AxisSelectionBlocked(const PanelState& s, t_Axis axis);
// A tap on a value box is refused: the feed runs, or the hand-wheel mode
// limits the choice to R and S.
bool ValueBoxTapBlocked(const PanelState& s, t_Axis axis);
// A letter's double tap may ask the controller to zero its axis.
bool ZeroingAllowed(const PanelState& s);
// Whether zeroing also selects the axis (not while the strip or a pattern
// holds the selection).
bool ZeroingSelectsAxis(const PanelState& s);
// The gear strip is open: the R target holds a tooth angle.
bool GearStripOpen(const PanelState& s);
// A pattern window is open: the keypad fills in the pattern.
bool PatternOpen(const PanelState& s);
// Which one: the hole circle, or the arc window beside the gear strip.
bool HoleCircleOpen(const PanelState& s);
bool DivisionArcOpen(const PanelState& s);

// What a double tap on the R value box does.
enum class StripOpening {
  Refused,      // the feed runs or the strip is open already
  TooFewTeeth,  // the target is below 2 teeth: error 20
  NotNumeric,   // the feed mode is not Num
  Opens,
};
StripOpening GearStripOpening(const PanelState& s);

// What a double tap on the X or Y value box does.
enum class CircleOpening {
  Refused,      // the feed runs, or the strip or a pattern is open
  TooFewHoles,  // the target is below 2 holes
  NotNumeric,   // the feed mode is not Num
  Opens,
};
CircleOpening HoleCircleOpening(const PanelState& s);
// The arc window opens from the gear strip while the feed is stopped.
bool DivisionArcOpens(const PanelState& s);

// --- keypad
// The digits, point, sign, clear, save, recall, Abs and Rel: only in Num
// mode, with the feed stopped and the strip closed; while a pattern is
// open, with the feed stopped, to fill it in.
bool KeypadEnabled(const PanelState& s);
// Abs and Rel make the entry a target: never while a pattern is filled in.
bool AbsRelEnabled(const PanelState& s);
// A typed entry stands as the target, except while it fills in a pattern.
bool EntrySetsTarget(const PanelState& s);
// A digit key picks a save or recall slot instead of entering a digit.
bool DigitPicksSlot(const PanelState& s);
// The strip's tooth keys and its tooth box: only with the feed stopped and
// the last tooth's start gone out and answered, as the hole circle's keys.
bool GearStepKeysEnabled(const PanelState& s);
// The hole circle's step, previous and next keys: the circle open, the
// feed stopped, and a start asked for has gone out and been answered, so
// that every tap moves one axis and no tap replaces a move not yet made.
bool HoleStepKeysEnabled(const PanelState& s);
// The boxes that take the entry into the hole circle or into the strip's
// arc: that window open and the feed stopped.
bool HoleFieldsEnabled(const PanelState& s);
bool ArcFieldsEnabled(const PanelState& s);

// --- feed-mode key
// Taps on the feed-mode key only ding while the strip or a pattern is open.
bool FeedModeKeyLocked(const PanelState& s);
// The feed-mode key is enabled (and yellow) while the feed is stopped.
bool FeedModeKeyEnabled(const PanelState& s);
