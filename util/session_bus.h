// The desktop session bus, which nothing of the panel needs but Qt's
// accessibility bridge asks for while the first window is built.
#pragma once

#include <string>

// With no session bus named (DBUS_SESSION_BUS_ADDRESS) and none at
// $XDG_RUNTIME_DIR/bus, libdbus would start one: it forks the panel, with
// its threads running, and waits on the GUI thread for dbus-launch's
// answer. A child that hangs before its exec holds the panel's windows up
// for good (seen under load). This names an address libdbus refuses at
// once instead. Call before QApplication; returns the start-up report's
// line, or "" where a bus is there.
std::string KeepOffSessionBusLaunch();
