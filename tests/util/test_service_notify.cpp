// The readiness and watchdog messages, read from a stand-in for systemd's
// notify socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "util/service_notify.h"

namespace {

using namespace std::chrono_literals;

// A datagram socket where NOTIFY_SOCKET points; restores the environment.
class FakeServiceManager {
 public:
  // The variables must be in place before a ServiceNotifier is built, since it settles at
  // construction whether it is active; so declare the manager first. A null watchdogUsec removes
  // WATCHDOG_USEC instead of setting it.
  explicit FakeServiceManager(const char* watchdogUsec, bool abstract = false) {
    EXPECT_TRUE(m_dir.isValid());
    // Non-blocking, so that received() stops at an empty queue instead of hanging; datagrams keep
    // each message separate.
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = abstract ? "@tarnex-notify-test-" + std::to_string(::getpid())
                                : m_dir.filePath("notify").toStdString();
    std::memcpy(address.sun_path, name.data(), name.size());
    // An abstract address starts with a NUL byte, while the environment variable keeps the
    // printable "@" in that place.
    if (abstract) address.sun_path[0] = '\0';
    // Counts exactly the bytes of the name: in an abstract address trailing zeros would be part of
    // the name and the sender would miss it.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length), 0) << name;
    ::setenv("NOTIFY_SOCKET", name.c_str(), 1);
    if (watchdogUsec)
      ::setenv("WATCHDOG_USEC", watchdogUsec, 1);
    else
      ::unsetenv("WATCHDOG_USEC");
  }
  ~FakeServiceManager() {
    ::close(m_fd);
    ::unsetenv("NOTIFY_SOCKET");
    ::unsetenv("WATCHDOG_USEC");
  }

  // Everything that arrived since the last call.
  std::vector<std::string> received() {
    std::vector<std::string> messages;
    char buffer[256];
    ssize_t n;
    // Each recv takes one datagram off the queue; the loop ends at -1, when none is left.
    while ((n = ::recv(m_fd, buffer, sizeof buffer, 0)) >= 0)
      messages.emplace_back(buffer, static_cast<size_t>(n));
    return messages;
  }

 private:
  QTemporaryDir m_dir;
  int m_fd = -1;
};

using Messages = std::vector<std::string>;

}  // namespace

TEST(ServiceNotifier, ReadyWithTheFirstFrameThenAPetEveryQuarterOfTheWatchdog) {
  LogCapture log;
  FakeServiceManager manager("4000000");
  ServiceNotifier notifier;
  ASSERT_TRUE(notifier.active());
  // 4000000 µs is 4 s, and a quarter of that is 1 s.
  EXPECT_EQ(notifier.petInterval(), 1s);
  const auto t0 = ServiceNotifier::Clock::now();
  EXPECT_EQ(manager.received(), Messages{});  // nothing before the first frame

  // Frames every 50 ms for 2.5 s: ready at once, then a pet a second.
  const struct {
    std::chrono::milliseconds at;
    Messages expected;
  } ticks[] = {
      {0ms, {"READY=1"}},       {50ms, {}},   {950ms, {}},
      {1000ms, {"WATCHDOG=1"}}, {1050ms, {}}, {1950ms, {}},
      {2000ms, {"WATCHDOG=1"}}, {2500ms, {}},
  };
  for (const auto& t : ticks) {
    // The time is passed in, so the test runs through 2.5 s without sleeping. 1950 ms is only 950
    // ms after the pet at 1000 ms, so nothing is due yet.
    notifier.commandSent(t0 + t.at);
    EXPECT_EQ(manager.received(), t.expected) << t.at.count() << " ms";
  }
  // Eight frames were sent, but readiness is logged once.
  ASSERT_EQ(log.matching("ready: told the service manager").size(), 1u);
  EXPECT_NE(log.lines()[0].find("watchdog pets every 1000 ms"), std::string::npos);
}

TEST(ServiceNotifier, AbstractSocketAndNoWatchdog) {
  FakeServiceManager manager(nullptr, true);
  ServiceNotifier notifier;
  EXPECT_EQ(notifier.petInterval(), 0us);
  const auto t0 = ServiceNotifier::Clock::now();
  notifier.commandSent(t0);
  // Ten seconds on, an interval of zero still means no pet.
  notifier.commandSent(t0 + 10s);
  EXPECT_EQ(manager.received(), Messages{"READY=1"});
}

TEST(ServiceNotifier, NothingWithoutNotifySocket) {
  ::unsetenv("NOTIFY_SOCKET");
  // Built while NOTIFY_SOCKET is unset; the order against the manager below is the point of the
  // test.
  ServiceNotifier notifier;
  EXPECT_FALSE(notifier.active());
  // A socket that appears later is not used: the notifier decided at start.
  FakeServiceManager manager("4000000");
  const auto t0 = ServiceNotifier::Clock::now();
  notifier.commandSent(t0);
  notifier.commandSent(t0 + 2s);
  EXPECT_EQ(manager.received(), Messages{});
}
