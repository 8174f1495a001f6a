/*
 * Reports readiness and liveness over a Unix datagram socket. The constructor takes the address
 * and pet interval from the environment; commandSent then sends readiness on its first call and
 * pets on later ones, and does nothing without a socket.
 */
#include "util/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "util/event_log.h"

ServiceNotifier::ServiceNotifier() {
  const char* socketName = std::getenv("NOTIFY_SOCKET");
  if (!socketName || (socketName[0] != '/' && socketName[0] != '@')) return;
  m_address = socketName;
  // Strictly shorter than sun_path, so send can copy the name without a check of its own and a
  // path keeps its terminating zero.
  if (m_address.size() >= sizeof(sockaddr_un::sun_path)) return;
  if (m_address[0] == '@') m_address[0] = '\0';
  m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (const char* usec = std::getenv("WATCHDOG_USEC")) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(usec, &end, 10);
    // 30000000 gives a pet every 7.5 s; text that is not wholly a number leaves the interval zero,
    // which means no pets.
    if (end != usec && *end == '\0') m_petInterval = std::chrono::microseconds(value / 4);
  }
}

ServiceNotifier::~ServiceNotifier() {
  if (m_fd >= 0) ::close(m_fd);
}

bool ServiceNotifier::send(const std::string& message) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, m_address.data(), m_address.size());
  // A path counts its terminating zero; an abstract name must not, because there every byte
  // counted is part of the name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + m_address.size() +
                                             (m_address[0] == '\0' ? 0 : 1));
  return ::sendto(m_fd, message.data(), message.size(), MSG_NOSIGNAL,
                  reinterpret_cast<const sockaddr*>(&address),
                  length) == static_cast<ssize_t>(message.size());
}

void ServiceNotifier::commandSent(Clock::time_point now) {
  if (!active()) return;
  if (!m_ready) {
    // Set before the send, so readiness is attempted only once.
    m_ready = true;
    m_lastPet = now;
    if (!send("READY=1"))
      event_log::Writef("cannot tell the service manager that the panel is ready: %s",
                        std::strerror(errno));
    else if (m_petInterval.count() > 0)
      event_log::Writef("ready: told the service manager (watchdog pets every %lld ms)",
                        static_cast<long long>(m_petInterval.count() / 1000));
    else
      event_log::Write("ready: told the service manager (no watchdog)");
    return;
  }
  if (m_petInterval.count() > 0 && now - m_lastPet >= m_petInterval) {
    m_lastPet = now;
    send("WATCHDOG=1");
  }
}
