// Readiness and liveness for systemd (Type=notify, WatchdogSec=), sent by
// the GUI thread's command tick: the first command frame out means ready,
// and a tick that no longer runs (a hung GUI thread) stops the pets, so
// systemd restarts the panel. Without NOTIFY_SOCKET it does nothing.
//
// The protocol is sd_notify(3)'s: one datagram per message to the unix
// socket NOTIFY_SOCKET names ("@" for the abstract namespace). The pets
// keep to a quarter of WATCHDOG_USEC. WATCHDOG_PID is not checked: under
// the kiosk the panel is a grandchild of the unit's main process.
#pragma once

#include <chrono>
#include <string>

class ServiceNotifier {
 public:
  using Clock = std::chrono::steady_clock;

  // Reads NOTIFY_SOCKET and WATCHDOG_USEC now.
  ServiceNotifier();
  ~ServiceNotifier();
  ServiceNotifier(const ServiceNotifier&) = delete;
  ServiceNotifier& operator=(const ServiceNotifier&) = delete;

  bool active() const { return m_fd >= 0; }
  // Zero when systemd watches nothing.
  std::chrono::microseconds petInterval() const { return m_petInterval; }

  // A command frame went out at `now`.
  void commandSent(Clock::time_point now);

 private:
  bool send(const std::string& message);

  int m_fd = -1;
  std::string m_address;  // sockaddr_un's path, '\0' first when abstract
  std::chrono::microseconds m_petInterval{0};
  bool m_ready = false;
  Clock::time_point m_lastPet;
};
