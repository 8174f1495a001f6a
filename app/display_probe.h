// Qt's X11 platform aborts the process when it cannot open the display.
// The program asks the X server itself first and ends with one line.
#pragma once

#include <string>

// Why the display Qt is about to use cannot be opened; empty when it can,
// or when Qt will not use X11 (another QT_QPA_PLATFORM, or Wayland).
std::string UnreachableDisplay();
