/*
 * Derives a control's frame from the colour already in its view, so the view must be painted
 * before CueMark is asked; a colour with no case gets no frame.
 */
#include "core/cue.h"

Mark CueMark(Cue cue, CueRole role, const ControlView& control) {
  if (cue == Cue::Colour) return Mark::None;
  switch (role) {
    case CueRole::AxisValue:
      if (control.fg == clLime) return Mark::Frame;
      if (control.fg == clStale) return Mark::DashedFrame;
      return Mark::None;
    case CueRole::Choice:
      if (control.bg == clLime) return Mark::Frame;
      if (control.bg == clOrange) return Mark::DashedFrame;
      return Mark::None;
    case CueRole::Slot: return control.bg == clYellow ? Mark::DashedFrame : Mark::None;
  }
  return Mark::None;
}
