/*
 * Keeps the link's state in PanelState: an accepted frame refills the tick count and clears the
 * loss, each tick spends one, and a tick that finds none left sets the loss.
 */
#include "link/link_watch.h"

LinkChange LinkFrameAccepted(PanelState& s) {
  const LinkState was = s.Link;
  s.Link = LinkState::Up;
  s.LinkLost = false;
  s.CommunicationTimeout = kLinkPatienceTicks;
  switch (was) {
    case LinkState::NeverSeen: return LinkChange::FirstFrame;
    case LinkState::Lost: return LinkChange::Restored;
    case LinkState::Up: break;
  }
  return LinkChange::None;
}

LinkChange LinkTick(PanelState& s) {
  if (s.CommunicationTimeout > 0) {
    --s.CommunicationTimeout;
    return LinkChange::None;
  }
  if (s.LinkLost) return LinkChange::None;
  s.LinkLost = true;
  // Link stays NeverSeen here, so that the frame that ends this loss is reported as FirstFrame,
  // not Restored.
  if (s.Link == LinkState::NeverSeen) return LinkChange::NoFrameYet;
  s.Link = LinkState::Lost;
  return LinkChange::Lost;
}
