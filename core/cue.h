// How a control's state stands out. With the cue "colour" (the default) the
// colours alone tell it, as they always did; with "shape" the states the
// colours tell also carry a frame that does not depend on hue, for an
// operator who cannot tell lime from red or orange from lime:
//   a solid frame   the chosen one: the active axis, the chosen Abs or Rel;
//   a dashed frame  not settled: the Abs/Rel choice still open, a slot key
//                   awaited by Save or Recall, positions not confirmed by
//                   the controller.
// The frame follows the colour the view already holds, so the two can never
// tell different stories.
#pragma once

#include <cstdint>

#include "core/panel_view.h"

enum class Cue : uint8_t { Colour, Shape };

enum class Mark : uint8_t { None, Frame, DashedFrame };

// What a control's colour tells, for the controls whose colour tells a state.
enum class CueRole : uint8_t {
  AxisValue,  // a position box: lime active, red the others, grey stale (its digits)
  Choice,     // Abs and Rel: orange open, lime chosen, grey the other (its face)
  Slot,       // a slot key: yellow while Save or Recall waits (its face)
};

Mark CueMark(Cue cue, CueRole role, const ControlView& control);
