// The bench's process side: a clock in ns, starting and stopping programs
// with their output in a log, an Xvfb of its own, and CPU burners that load
// the machine on demand.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Ns = int64_t;

Ns Now();
void SleepUntil(Ns t);
void SleepMs(int ms);
[[noreturn]] void Die(const std::string& what);

// Starts argv[0] in `cwd` ("" = here) with the environment changed by
// `envChanges` (nullopt removes a variable), stdin from /dev/null and
// stdout/stderr appended to `logPath`. `keepFd` is inherited as is.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::map<std::string, std::optional<std::string>>& envChanges,
            const std::string& logPath, int keepFd = -1);
bool Exited(pid_t pid);
// SIGTERM, then SIGKILL after 5 s.
void Stop(pid_t pid);
// An Xvfb on a free display; returns its pid and sets *display (":N").
pid_t StartXvfb(const std::string& logDir, std::string* display);

// A process that sends random datagrams of 0..65507 bytes from `fromIp` to
// 127.0.0.1:`port` as fast as they go, for `seconds`, at `niceness`.
pid_t StartFlooder(const char* fromIp, uint16_t port, int niceness, double seconds);

// `n` processes that spin until destroyed (at most a minute).
class Burners {
 public:
  explicit Burners(int n);
  ~Burners();
  Burners(const Burners&) = delete;
  Burners& operator=(const Burners&) = delete;

 private:
  std::vector<pid_t> m_pids;
};

}  // namespace bench
