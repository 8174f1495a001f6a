/*
 * Gives the bench its clock, its control over child processes and its load generators. Now() and
 * SleepUntil() both use CLOCK_REALTIME, so a stamp from one plus an offset is a valid deadline for
 * the other. StartXvfb() goes through Spawn() and learns the display number over a pipe, while the
 * flooder and the burners fork without an exec and go on in this program's image. A pid handed out
 * by Spawn(), StartXvfb() or StartFlooder() is the caller's to reap, usually with Stop().
 */
#include "harness.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

extern char** environ;

namespace bench {

Ns Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return Ns{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// The deadline is absolute, so a sleep cut short by a signal resumes towards the same moment
// without drifting, and a deadline already past returns at once. clock_nanosleep() returns its
// error instead of setting errno.
void SleepUntil(Ns t) {
  timespec ts{static_cast<time_t>(t / 1000000000), static_cast<long>(t % 1000000000)};
  while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void SleepMs(int ms) { SleepUntil(Now() + Ns{ms} * 1000000); }

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::map<std::string, std::optional<std::string>>& envChanges,
            const std::string& logPath, int keepFd) {
  // A map holds one value per name, so a change replaces the inherited variable instead of adding
  // a second entry.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : envChanges) {
    if (v)
      env[k] = *v;
    else
      env.erase(k);
  }
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  // The pointers refer into envStrings, so they are taken only once it is complete: a later
  // push_back could move the strings.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (auto& s : argCopy) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The actions run in order: a relative logPath is opened from the caller's folder, before the
  // change to cwd.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  (void)keepFd;  // inherited as is: the caller opened it without O_CLOEXEC
  pid_t pid = 0;
  // Returns the error number itself, hence strerror(rc) below and not errno. There is no PATH
  // search, so argv[0] must be a path.
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) Die("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// Also reaps the process, so it gives true just once per child; after that the pid may be reused
// and must not be signalled.
bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

void Stop(pid_t pid) {
  // To kill(), 0 means the caller's whole process group and -1 every process it may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (Exited(pid)) return;
    SleepMs(50);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

pid_t StartXvfb(const std::string& logDir, std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) Die("pipe");
  // BENCH_XVFB_SCREEN: another screen, as 1920x1080x24 for a scaled panel.
  const char* screen = std::getenv("BENCH_XVFB_SCREEN");
  const pid_t pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                           screen && *screen ? screen : "1280x800x24", "-nolisten", "tcp"},
                          "", {}, logDir + "/Xvfb.log", fds[1]);
  // With the parent's copy closed, read() reports end of file if Xvfb exits early, instead of
  // poll() waiting out its 10 s.
  close(fds[1]);
  std::string number;
  char c = 0;
  pollfd p{fds[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) Die("Xvfb did not start (see " + logDir + "/Xvfb.log)");
  *display = ":" + number;
  return pid;
}

pid_t StartFlooder(const char* fromIp, uint16_t port, int niceness, double seconds) {
  // Allocated and filled before the fork, so the child needs no heap. 65507 is the largest UDP
  // payload over IPv4: 65535 less 20 bytes of IP header and 8 of UDP header.
  std::vector<unsigned char> buf(65507);
  std::mt19937 rng(static_cast<unsigned>(port) * 31 + static_cast<unsigned>(niceness));
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  const pid_t pid = fork();
  if (pid < 0) Die("fork");
  if (pid > 0) return pid;
  // The child: system calls only, nothing the parent's threads may hold.
  alarm(static_cast<unsigned>(seconds) + 30);
  setpriority(PRIO_PROCESS, 0, niceness);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, fromIp, &from.sin_addr);
  // _exit() skips the exit handlers and stdio buffers copied from the parent. The caller already
  // has the pid and learns of this failure only by reaping the child.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) _exit(1);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::uniform_int_distribution<int> size(0, 65507);
  const Ns end = Now() + static_cast<Ns>(seconds * 1e9);
  for (unsigned n = 0; Now() < end; ++n) {
    // Varies one byte per datagram, n modulo 256, as the rest of the buffer stays the same.
    buf[1] = static_cast<unsigned char>(n);
    sendto(fd, buf.data(), static_cast<size_t>(size(rng)), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  _exit(0);
}

Burners::Burners(int n) {
  for (int i = 0; i < n; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(60);  // never outlives a stuck runner
      // volatile keeps the compiler from dropping the endless count.
      volatile uint64_t x = 0;
      for (;;) x = x + 1;
    }
    m_pids.push_back(pid);
  }
}

Burners::~Burners() {
  for (pid_t p : m_pids) {
    kill(p, SIGKILL);
    waitpid(p, nullptr, 0);
  }
}

}  // namespace bench
