// bench_panel: the real tarnex under Xvfb next to a bare-Qt baseline, in one
// run, under the same loopback controller peer. Prints one line per figure:
// the panel's value, the baseline's, and their ratio.
//
//   bench_panel TARNEX BASELINE ASSETS_DIR
//
// Everything stays on loopback: the peer plays the controller on 127.0.0.1,
// the stranger of the flood sends from 127.0.0.2. Bounded in time (about
// two minutes) and stops by itself.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Ns = int64_t;

Ns Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return Ns{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

void SleepUntil(Ns t) {
  timespec ts{static_cast<time_t>(t / 1000000000), static_cast<long>(t % 1000000000)};
  while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void SleepMs(int ms) { SleepUntil(Now() + Ns{ms} * 1000000); }

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_panel: %s\n", what.c_str());
  std::exit(1);
}

// --- processes ------------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::map<std::string, std::optional<std::string>>& envChanges,
            const std::string& logPath, int keepFd = -1) {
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
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  (void)keepFd;  // inherited as is: the caller opened it without O_CLOEXEC
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) Die("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (Exited(pid)) return;
    SleepMs(50);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// CPU time of every thread of a process, in ns.
Ns CpuNs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  Ns total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(dir + "/" + e->d_name + "/schedstat");
      Ns run = 0;
      if (f >> run) total += run;
    }
    closedir(d);
  }
  return total;
}

double RssMiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return NAN;
}

// Datagrams the kernel dropped at a socket bound to this UDP port.
long UdpDrops(uint16_t port) {
  std::ifstream f("/proc/net/udp");
  std::string line;
  std::getline(f, line);
  long drops = 0;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string sl, local;
    in >> sl >> local;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) continue;
    std::string field, last;
    while (in >> field) last = field;
    drops += std::strtol(last.c_str(), nullptr, 10);
  }
  return drops;
}

bool PortInUse(uint16_t port) {
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    std::ifstream f(table);
    std::string line;
    std::getline(f, line);
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string sl, local;
      in >> sl >> local;
      const auto colon = local.find(':');
      if (colon != std::string::npos &&
          std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port)
        return true;
    }
  }
  return false;
}

// --- sockets --------------------------------------------------------------

int UdpSocket(const char* ip, uint16_t* port = nullptr) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Die("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = 0;
  inet_pton(AF_INET, ip, &a.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Die(std::string("bind ") + ip);
  if (port) {
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
  }
  return fd;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// The controller's side: takes the command frames (kernel arrival times)
// and sends status frames from 127.0.0.1.
class Peer {
 public:
  Peer() {
    m_cmd = UdpSocket("127.0.0.1", &m_cmdPort);
    const int on = 1;
    setsockopt(m_cmd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    m_status = UdpSocket("127.0.0.1");
    m_stranger = UdpSocket("127.0.0.2");
    m_thread = std::thread([this] { receive(); });
  }
  ~Peer() {
    m_stop = true;
    m_thread.join();
    close(m_cmd);
    close(m_status);
    close(m_stranger);
  }
  uint16_t commandPort() const { return m_cmdPort; }

  // Arrival times of the command frames since `from`.
  std::vector<Ns> arrivals(Ns from, Ns to = INT64_MAX) {
    std::lock_guard lock(m_mutex);
    std::vector<Ns> out;
    for (Ns t : m_arrivals)
      if (t >= from && t < to) out.push_back(t);
    return out;
  }
  void forget() {
    std::lock_guard lock(m_mutex);
    m_arrivals.clear();
  }
  // First command frame at or after `from`, waiting up to `timeoutMs`.
  std::optional<Ns> firstFrom(Ns from, int timeoutMs) {
    const Ns end = Now() + Ns{timeoutMs} * 1000000;
    while (Now() < end) {
      const auto a = arrivals(from);
      if (!a.empty()) return a.front();
      SleepMs(2);
    }
    return std::nullopt;
  }

  // Status frames at `rate` per second for `seconds`, X and Y changing.
  // Returns the number sent.
  long sendStatus(uint16_t port, double rate, double seconds) {
    const sockaddr_in to = Loopback(port);
    const Ns start = Now();
    const Ns end = start + static_cast<Ns>(seconds * 1e9);
    const Ns step = rate >= 1000 ? 1000000 : static_cast<Ns>(1e9 / rate);
    long sent = 0;
    unsigned char frame[91] = {};
    for (Ns tick = start; tick < end; tick += step) {
      SleepUntil(tick);
      const long due = static_cast<long>((static_cast<double>(tick - start) / 1e9) * rate) + 1;
      for (; sent < due; ++sent) {
        put32(frame + 1, static_cast<uint32_t>(m_seq * 7 % 2000000));
        put32(frame + 5, static_cast<uint32_t>(-static_cast<int32_t>(m_seq * 3 % 900000)));
        ++m_seq;
        sendto(m_status, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      }
    }
    return sent;
  }

  // Random datagrams of 0..65507 bytes as fast as they go, from the
  // controller's address or from a stranger's.
  long flood(uint16_t port, bool fromController, double seconds) {
    const sockaddr_in to = Loopback(port);
    const int fd = fromController ? m_status : m_stranger;
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> size(0, 65507);
    std::vector<unsigned char> buf(65507);
    for (auto& b : buf) b = static_cast<unsigned char>(rng());
    const Ns end = Now() + static_cast<Ns>(seconds * 1e9);
    long sent = 0;
    while (Now() < end) {
      buf[1] = static_cast<unsigned char>(sent);
      sendto(fd, buf.data(), static_cast<size_t>(size(rng)), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&to), sizeof to);
      ++sent;
    }
    return sent;
  }

 private:
  static void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
  }

  void receive() {
    unsigned char buf[256];
    char control[256];
    while (!m_stop) {
      pollfd p{m_cmd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      iovec iov{buf, sizeof buf};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      const ssize_t n = recvmsg(m_cmd, &msg, MSG_DONTWAIT);
      if (n != 29 || buf[0] != 0xAA) continue;
      Ns at = Now();
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
          timespec ts{};
          std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
          at = Ns{ts.tv_sec} * 1000000000 + ts.tv_nsec;
        }
      }
      std::lock_guard lock(m_mutex);
      m_arrivals.push_back(at);
    }
  }

  int m_cmd = -1, m_status = -1, m_stranger = -1;
  uint16_t m_cmdPort = 0;
  uint32_t m_seq = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<Ns> m_arrivals;
  std::thread m_thread;
};

// --- figures --------------------------------------------------------------

struct Cadence {
  double p50 = NAN, p99 = NAN, max = NAN;  // ms between command frames
};

Cadence CadenceOf(const std::vector<Ns>& t) {
  std::vector<double> gaps;
  for (size_t i = 1; i < t.size(); ++i) gaps.push_back(static_cast<double>(t[i] - t[i - 1]) / 1e6);
  Cadence c;
  if (gaps.empty()) return c;
  std::sort(gaps.begin(), gaps.end());
  const auto at = [&](double q) {
    return gaps[static_cast<size_t>(std::lround(q * static_cast<double>(gaps.size() - 1)))];
  };
  c.p50 = at(0.5);
  c.p99 = at(0.99);
  c.max = gaps.back();
  return c;
}

// Largest gap, including the stretch from `from` to the first frame and
// from the last frame to `to` (a program that stops sending counts).
double MaxGapMs(const std::vector<Ns>& t, Ns from, Ns to) {
  Ns prev = from, worst = 0;
  for (Ns x : t) {
    worst = std::max(worst, x - prev);
    prev = x;
  }
  worst = std::max(worst, to - prev);
  return static_cast<double>(worst) / 1e6;
}

struct Figures {
  std::vector<std::pair<std::string, double>> rows;
  void add(const std::string& name, double value) { rows.emplace_back(name, value); }
};

class Burners {
 public:
  explicit Burners(int n) {
    for (int i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        alarm(60);  // never outlives a stuck runner
        volatile uint64_t x = 0;
        for (;;) x = x + 1;
      }
      m_pids.push_back(pid);
    }
  }
  ~Burners() {
    for (pid_t p : m_pids) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
  }

 private:
  std::vector<pid_t> m_pids;
};

struct Setup {
  std::string program;
  std::string display;
  std::string assets;
  std::string logDir;
};

class Run {
 public:
  Run(const Setup& setup, Peer& peer, const std::string& name)
      : m_setup(setup), m_peer(peer), m_name(name) {}

  // Starts the program in a fresh folder with a loopback Tarnex.ini.
  bool start() {
    static unsigned counter = 0;
    char tmpl[] = "/tmp/bench_panel.XXXXXX";
    if (!mkdtemp(tmpl)) Die("mkdtemp");
    m_dir = tmpl;
    for (const char* f : {"sp_normal.bmp", "sp_black.bmp", "sp_red.bmp", "click.mp3", "ding.mp3"}) {
      std::ifstream in(m_setup.assets + "/" + f, std::ios::binary);
      std::ofstream out(m_dir + "/" + f, std::ios::binary);
      out << in.rdbuf();
    }
    // A port nobody uses now; checked again once the program runs.
    std::mt19937 rng(static_cast<unsigned>(Now()) + counter++);
    do m_port = static_cast<uint16_t>(20000 + rng() % 30000);
    while (PortInUse(m_port));
    std::ofstream(m_dir + "/Tarnex.ini")
        << "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\n"
        << "RemotePort=" << m_peer.commandPort() << "\n"
        << "LocalPort=" << m_port << "\n";
    m_started = Now();
    m_pid = Spawn({m_setup.program}, m_dir,
                  {{"DISPLAY", m_setup.display},
                   {"QT_QPA_PLATFORM", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"XAUTHORITY", std::nullopt}},
                  m_setup.logDir + "/" + m_name + ".log");
    m_first = m_peer.firstFrom(m_started, 20000);
    return m_first.has_value();
  }
  double startMs() const { return static_cast<double>(*m_first - m_started) / 1e6; }
  void stop() {
    Stop(m_pid);
    m_pid = -1;
    std::string cmd = "rm -rf '" + m_dir + "'";
    if (std::system(cmd.c_str()) != 0)
      std::fprintf(stderr, "bench_panel: cannot remove %s\n", m_dir.c_str());
  }
  bool alive() const { return m_pid > 0 && !Exited(m_pid); }
  pid_t pid() const { return m_pid; }
  uint16_t port() const { return m_port; }

 private:
  const Setup& m_setup;
  Peer& m_peer;
  std::string m_name;
  std::string m_dir;
  uint16_t m_port = 0;
  pid_t m_pid = -1;
  Ns m_started = 0;
  std::optional<Ns> m_first;
};

Figures Measure(const Setup& setup, Peer& peer, const std::string& name) {
  Figures f;
  std::fprintf(stderr, "bench_panel: %s ...\n", name.c_str());

  std::vector<double> starts;
  for (int i = 0; i < 5; ++i) {
    Run r(setup, peer, name);
    if (!r.start()) Die(name + " sent no command frame within 20 s (see its log)");
    starts.push_back(r.startMs());
    r.stop();
    peer.forget();
  }
  std::sort(starts.begin(), starts.end());

  Run r(setup, peer, name);
  if (!r.start()) Die(name + " sent no command frame within 20 s (see its log)");
  const uint16_t port = r.port();
  const pid_t pid = r.pid();
  peer.sendStatus(port, 20, 2.0);  // settle

  // Normal use: 20 status frames a second.
  Ns t0 = Now(), c0 = CpuNs(pid);
  peer.sendStatus(port, 20, 10.0);
  Ns t1 = Now(), c1 = CpuNs(pid);
  const Cadence idle = CadenceOf(peer.arrivals(t0, t1));
  f.add("cadence p50 idle (ms)", idle.p50);
  f.add("cadence p99 idle (ms)", idle.p99);
  f.add("cadence max idle (ms)", idle.max);
  f.add("CPU at 20 Hz status (% of a core)",
        100.0 * static_cast<double>(c1 - c0) / static_cast<double>(t1 - t0));

  {
    Burners burners(2);
    t0 = Now();
    peer.sendStatus(port, 20, 10.0);
    t1 = Now();
  }
  const Cadence loaded = CadenceOf(peer.arrivals(t0, t1));
  f.add("cadence p50 2 burners (ms)", loaded.p50);
  f.add("cadence p99 2 burners (ms)", loaded.p99);
  f.add("cadence max 2 burners (ms)", loaded.max);

  for (double rate : {1000.0, 5000.0, 20000.0}) {
    peer.sendStatus(port, 20, 1.0);
    const long d0 = UdpDrops(port);
    t0 = Now();
    c0 = CpuNs(pid);
    const long sent = peer.sendStatus(port, rate, 3.0);
    SleepMs(100);  // let the last ones be read
    t1 = Now();
    c1 = CpuNs(pid);
    const long dropped = UdpDrops(port) - d0;
    const char* tag = rate == 1000 ? "1000" : rate == 5000 ? "5000" : "20000";
    f.add(std::string("CPU per status frame @") + tag + "/s (us)",
          static_cast<double>(c1 - c0) / 1e3 / static_cast<double>(sent));
    f.add(std::string("status frames dropped @") + tag + "/s", static_cast<double>(dropped));
    f.add(std::string("cadence p99 @") + tag + "/s (ms)", CadenceOf(peer.arrivals(t0, t1)).p99);
  }

  for (bool fromController : {true, false}) {
    peer.sendStatus(port, 20, 1.0);
    t0 = Now();
    peer.flood(port, fromController, 3.0);
    t1 = Now();
    f.add(fromController ? "largest gap, flood from controller (ms)"
                         : "largest gap, flood from stranger (ms)",
          MaxGapMs(peer.arrivals(t0, t1), t0, t1));
  }
  peer.sendStatus(port, 20, 1.0);
  f.add("RSS after the flood (MiB)", RssMiB(pid));
  if (!r.alive()) std::fprintf(stderr, "bench_panel: %s did not survive\n", name.c_str());
  f.add("exec to first command frame, median of 5 (ms)", starts[2]);
  r.stop();
  peer.forget();
  return f;
}

pid_t StartXvfb(const std::string& logDir, std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) Die("pipe");
  const pid_t pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                           "1280x800x24", "-nolisten", "tcp"},
                          "", {}, logDir + "/Xvfb.log", fds[1]);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_panel TARNEX BASELINE ASSETS_DIR\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char logTmpl[] = "/tmp/bench_panel_logs.XXXXXX";
  if (!mkdtemp(logTmpl)) Die("mkdtemp");
  // The programs start in their own folders: absolute paths.
  const auto absolute = [](const char* path) {
    char* full = realpath(path, nullptr);
    if (!full) Die(std::string("no such file: ") + path);
    std::string s = full;
    std::free(full);
    return s;
  };
  Setup setup;
  setup.assets = absolute(argv[3]);
  setup.logDir = logTmpl;
  const pid_t xvfb = StartXvfb(setup.logDir, &setup.display);

  Peer peer;
  setup.program = absolute(argv[1]);
  const Figures panel = Measure(setup, peer, "tarnex");
  setup.program = absolute(argv[2]);
  const Figures base = Measure(setup, peer, "baseline");
  Stop(xvfb);

  std::printf("%-48s %10s %10s %7s\n", "figure", "tarnex", "baseline", "ratio");
  for (size_t i = 0; i < panel.rows.size(); ++i) {
    const double a = panel.rows[i].second, b = base.rows[i].second;
    std::printf("%-48s %10.2f %10.2f %7.2f\n", panel.rows[i].first.c_str(), a, b,
                b != 0 ? a / b : NAN);
  }
  std::printf("(logs of the programs in %s)\n", setup.logDir.c_str());
  return 0;
}
