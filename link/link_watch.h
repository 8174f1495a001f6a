// Whether the controller is heard from, in one place. Only a status frame
// that was decoded and accepted counts as life: a datagram cut short, one
// from another sender, or a socket that fails to read says nothing about
// the controller, so none of them holds the link up.
//
//   NeverSeen --accepted frame--> Up --21st tick without one--> Lost
//   Lost --accepted frame--> Up
//
// The loss is shown (LinkLost, "Geen Communicatie met Machine") from the
// first tick that finds the count of CommunicationTimeout spent, also while
// no frame was ever seen. Each call says what changed, so that a change
// gets its one log line.
#pragma once

#include "core/u_panel.h"

enum class LinkChange : uint8_t { None, FirstFrame, Restored, NoFrameYet, Lost };

// Ticks the link stays up after an accepted frame.
inline constexpr uint8_t kLinkPatienceTicks = 20;

LinkChange LinkFrameAccepted(PanelState& s);
// One command tick: the count runs down; once spent, the loss is shown.
LinkChange LinkTick(PanelState& s);
