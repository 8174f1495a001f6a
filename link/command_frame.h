// Turning the panel state into the command frame's fields.
#pragma once

#include <optional>

#include "core/u_panel.h"
#include "link/frames.h"

struct AxisCommand {
  int32_t target = 0;            // controller units
  uint16_t feed = 0;             // controller units, limited to 0..65535
  std::optional<int32_t> edit2;  // diagnostic feed value for Y, D, R, S
};

// Target and feed of the active axis in controller units: X and Z as they
// are, Y/D/S through their step factors, R through 0.15 steps per
// millidegree; Y's feed limited to 50 mm/min.
AxisCommand ConvertAxisCommand(const PanelState& s);

CommandFrame MakeCommandFrame(const PanelState& s, const AxisCommand& axis, uint8_t spindleCode);

// The one-shot requests (zero an axis, clear the errors, start a move) go
// out in one frame only: the tick calls this once its frame is sent. A
// start waits for two status frames, as one may be on its way before the
// controller takes it.
void OneShotsSent(PanelState& s);
