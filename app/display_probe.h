// Qt's X11 platform aborts the process when it cannot open the display.
// The program asks the X server itself first and ends with one line.
#pragma once

#include <optional>
#include <string>

#include "app/screen_plan.h"

struct xcb_connection_t;

// Asks the display Qt is about to use. The connection stays open until the
// probe goes: when it is the server's only client (a kiosk's X server, or
// Xvfb), closing it before Qt connects makes the server reset, and Qt's
// own connection then waits out that reset.
class DisplayProbe {
 public:
  DisplayProbe();
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  // Why the display cannot be opened; empty when it can, or when Qt will
  // not use X11 (another QT_QPA_PLATFORM, or Wayland).
  const std::string& problem() const { return m_problem; }

  // The monitor that holds the point (x, y) of the screen, else the one
  // nearest to it; the whole screen where RandR lists none. nullopt when
  // the probe did not connect (not X).
  std::optional<ScreenRect> monitorAt(int x, int y) const;

 private:
  xcb_connection_t* m_connection = nullptr;
  std::string m_problem;
};
