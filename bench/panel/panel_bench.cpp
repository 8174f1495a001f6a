// bench_panel: the real tarnex under Xvfb next to a bare-Qt baseline, in one
// run, under the same loopback controller peer. Prints one line per figure:
// the panel's value, the baseline's, and their ratio.
//
//   bench_panel TARNEX BASELINE ASSETS_DIR          the comparison (~2 min)
//   bench_panel moving TARNEX BASELINE ASSETS_DIR [OTHER_TARNEX]
//       six axes moving at 20 Hz: the panel beside a program that shows
//       nothing and a plain Qt readout, taking turns for five rounds (~6 min);
//       another build of the panel, if given, takes its turn too
//   bench_panel hostile TARNEX ASSETS_DIR [SECONDS] random datagrams from the
//       controller's address and a stranger's (default 30 s per flood)
//   bench_panel soak TARNEX ASSETS_DIR SECONDS      panel, moving controller and
//       scripted taps (xdotool); exits 1 only if the panel dies or goes quiet
//   bench_panel start TARNEX BASELINE ASSETS_DIR [OTHER_TARNEX]
//       exec to the first command frame, the programs taking turns for nine
//       rounds on one Xvfb: medians, and each panel's ratio to the baseline
//   bench_panel weak TARNEX BASELINE ASSETS_DIR [SECONDS]
//       a weak panel PC: six axes moving at 20 Hz under Xvfb, the panel and
//       the plain Qt readout taking turns without a quota and confined to
//       10 % and 5 % of one core (a cgroup: 1 ms per 10 ms and, as the
//       kernel's least quota is 1 ms, per 20 ms; needs root), three rounds of
//       SECONDS (default 20) each: medians of the CPU they got, the time to
//       the first command frame, the command-frame gaps, and how long after
//       each status frame the screen changed (X Damage on the Xvfb's root
//       window) (~8 min)
//
// BENCH_SCALE=2 BENCH_XVFB_SCREEN=1920x1080x24 runs any of them scaled: the
// panel by its [Screen] Scale, the baselines by Qt's QT_SCALE_FACTOR.
//
// Everything stays on loopback: the peer plays the controller on 127.0.0.1,
// the stranger of the flood sends from 127.0.0.2. Bounded in time (about
// two minutes) and stops by itself.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cpu_quota.h"
#include "damage_watch.h"
#include "harness.h"
#include "peer.h"
#include "statistics.h"
#include "support/proc_probe.h"
#include "util/session_bus.h"

using namespace bench;

namespace {

// BENCH_SCALE: every program scaled, the panel through [Screen] Scale.
std::optional<std::string> Scale() {
  const char* scale = std::getenv("BENCH_SCALE");
  return scale && *scale ? std::optional<std::string>(scale) : std::nullopt;
}

struct Setup {
  std::string program;
  std::vector<std::string> args;
  bool offscreen = false;  // Qt's offscreen platform instead of the Xvfb
  std::string display;
  std::string assets;
  std::string logDir;
  const CpuQuota* quota = nullptr;  // the program runs under it, if given
  int firstFrameMs = 20000;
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
        << "LocalPort=" << m_port << "\n"
        << (Scale() ? "[Screen]\nScale=" + *Scale() + "\n" : std::string());
    m_started = Now();
    std::vector<std::string> argv{m_setup.program};
    argv.insert(argv.end(), m_setup.args.begin(), m_setup.args.end());
    using Env = std::optional<std::string>;
    m_pid = Spawn(argv, m_dir,
                  {{"DISPLAY", m_setup.offscreen ? Env() : Env(m_setup.display)},
                   {"QT_QPA_PLATFORM", m_setup.offscreen ? Env("offscreen") : Env()},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   // The baselines scaled as the panel is, by Qt.
                   {"QT_SCALE_FACTOR", Scale()},
                   {"XAUTHORITY", std::nullopt}},
                  m_setup.logDir + "/" + m_name + ".log");
    // Into the group right after the spawn: posix_spawn returns once the
    // child has exec'd, so only the loader's first steps run unconfined and
    // the start-up and the whole run are confined. A wrapper that joins the
    // group and then execs would confine the loader too, at the cost of a
    // shell's start-up before every run.
    if (m_setup.quota) m_setup.quota->add(m_pid);
    m_first = m_peer.firstFrom(m_started, m_setup.firstFrameMs);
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
  f.add("exec to first command frame, median of 5 (ms)", Median(starts));
  r.stop();
  peer.forget();
  return f;
}

// CPU of a program while all six axes move at 20 Hz.
double MovingCpu(const Setup& setup, Peer& peer, const std::string& name, double seconds) {
  Run r(setup, peer, name);
  if (!r.start()) Die(name + " sent no command frame within 20 s (see its log)");
  peer.sendStatus(r.port(), 20, 3.0, 6);  // settle: glyphs made, windows drawn
  const Ns t0 = Now(), c0 = CpuNs(r.pid());
  peer.sendStatus(r.port(), 20, seconds, 6);
  const Ns t1 = Now(), c1 = CpuNs(r.pid());
  if (!r.alive()) Die(name + " did not survive");
  r.stop();
  peer.forget();
  return 100.0 * static_cast<double>(c1 - c0) / static_cast<double>(t1 - t0);
}

// The three programs take turns, round after round, so that what else the
// machine does falls on all of them alike; the medians are compared.
int Moving(Setup setup, Peer& peer, const std::string& tarnex, const std::string& baseline,
           const std::string& other) {
  const double seconds = 20;
  const int rounds = 5;
  struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> args;
    std::vector<double> cpu;
  };
  std::vector<Program> programs = {
      {"tarnex", tarnex, {}, {}},
      {"plain Qt readout (six 96 px QLabels)", baseline, {"--readout"}, {}},
      {"a program that shows nothing", baseline, {}, {}}};
  if (!other.empty()) programs.push_back({"other tarnex", other, {}, {}});
  for (int round = 0; round < rounds; ++round)
    for (Program& p : programs) {
      setup.program = p.path;
      setup.args = p.args;
      p.cpu.push_back(MovingCpu(setup, peer, p.name, seconds));
    }
  std::printf("six axes moving at 20 Hz under Xvfb, %d rounds of %.0f s each (%% of a core)\n",
              rounds, seconds);
  std::printf("%-40s %8s   %s\n", "", "median", "rounds");
  for (const Program& p : programs) {
    std::printf("%-40s %8.2f  ", p.name, Median(p.cpu));
    for (const double c : p.cpu) std::printf(" %5.2f", c);
    std::printf("\n");
  }
  const double panel = Median(programs[0].cpu);
  std::printf("%-40s %8.2f\n", "tarnex / plain readout", panel / Median(programs[1].cpu));
  std::printf("%-40s %8.2f\n", "tarnex / shows nothing", panel / Median(programs[2].cpu));
  if (!other.empty()) {
    const double o = Median(programs[3].cpu);
    std::printf("%-40s %8.2f\n", "other tarnex / plain readout", o / Median(programs[1].cpu));
    std::printf("%-40s %8.2f\n", "other tarnex / shows nothing", o / Median(programs[2].cpu));
  }
  return 0;
}

// The command cadence while random datagrams flood the panel's port from
// the controller's address, a stranger's, or both, on the Qt offscreen
// platform; a recorder (the peer) stamps the command frames on arrival.
int Hostile(Setup setup, Peer& peer, double seconds) {
  setup.offscreen = true;
  Run r(setup, peer, "tarnex");
  if (!r.start()) Die("tarnex sent no command frame within 20 s (see its log)");
  struct Flood {
    const char* name;
    std::vector<const char*> from;
    int niceness;
  };
  const Flood floods[] = {
      {"none (control)", {}, 19},
      {"a stranger (127.0.0.3) only", {"127.0.0.3"}, 19},
      {"the controller's address only", {"127.0.0.1"}, 19},
      {"both", {"127.0.0.1", "127.0.0.3"}, 19},
      {"both, flooders at normal priority", {"127.0.0.1", "127.0.0.3"}, 0},
  };
  std::printf("%-40s %12s %10s %10s %12s\n", "flood (random 0-65507 bytes, unthrottled)",
              "largest gap", "gaps>60ms", "frames", "panel CPU %");
  for (const Flood& f : floods) {
    peer.sendStatus(r.port(), 20, 1.0);  // back to a good status between floods
    std::vector<pid_t> flooders;
    const Ns t0 = Now(), c0 = CpuNs(r.pid());
    for (const char* ip : f.from)
      flooders.push_back(StartFlooder(ip, r.port(), f.niceness, seconds));
    SleepUntil(t0 + static_cast<Ns>(seconds * 1e9));
    const Ns t1 = Now(), c1 = CpuNs(r.pid());
    for (pid_t p : flooders) Stop(p);
    const std::vector<Ns> a = peer.arrivals(t0, t1);
    std::printf("%-40s %9.1f ms %10d %10zu %12.1f\n", f.name, MaxGapMs(a, t0, t1),
                GapsOver(a, t0, t1, 60.0), a.size(),
                100.0 * static_cast<double>(c1 - c0) / static_cast<double>(t1 - t0));
    std::fflush(stdout);
    if (!r.alive()) Die("tarnex did not survive the flood");
  }
  std::printf("%-40s %9.1f MiB\n", "RSS after the floods", RssMiB(r.pid()));
  r.stop();
  return 0;
}

// Centres of keys and boxes in the main window, and what a tap there does
// to the soak: digits, entry keys, axis selection, the preview and the
// absolute/relative keys; nothing that zeroes an axis or quits.
constexpr struct {
  int x, y;
} kSoakTaps[] = {
    {670, 292}, {751, 292}, {832, 212}, {832, 372}, {710, 372}, {913, 212}, {42, 103}, {751, 132},
    {670, 212}, {913, 132}, {41, 333},  {913, 291}, {791, 49},  {913, 372}, {41, 218}, {304, 103},
};

std::string WindowOf(pid_t pid, const Setup& setup) {
  const std::string out = setup.logDir + "/xdotool-window";
  const pid_t p =
      Spawn({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, "",
            {{"DISPLAY", setup.display}}, out);
  waitpid(p, nullptr, 0);
  std::ifstream in(out);
  std::string id;
  std::getline(in, id);
  return id;
}

// A ticker of the bench's own on a 50 ms grid, at the panel's priority:
// when it wakes late too, the machine held everyone up (its scheduler, the
// host), not the panel alone.
class Ticker {
 public:
  Ticker() : m_thread([this] { run(); }) {}
  ~Ticker() {
    m_done = true;
    m_thread.join();
  }
  // The deadlines it woke more than `ms` after, between `from` and `to`,
  // with how late.
  std::vector<std::pair<Ns, double>> late(Ns from, Ns to, double ms) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::pair<Ns, double>> out;
    for (const auto& [t, ns] : m_late)
      if (t >= from && t<to&& static_cast<double>(ns)> ms * 1e6)
        out.emplace_back(t, static_cast<double>(ns) / 1e6);
    return out;
  }

 private:
  void run() {
    for (Ns t = Now() + 50000000; !m_done; t += 50000000) {
      SleepUntil(t);
      const Ns late = Now() - t;
      if (late <= 5000000) continue;
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_late.emplace_back(t, late);
    }
  }
  std::atomic<bool> m_done{false};
  mutable std::mutex m_mutex;
  std::vector<std::pair<Ns, Ns>> m_late;
  std::thread m_thread;
};

int Soak(Setup setup, Peer& peer, double seconds) {
  Run r(setup, peer, "tarnex");
  if (!r.start()) Die("tarnex sent no command frame within 20 s (see its log)");
  const bool canTap = access("/usr/bin/xdotool", X_OK) == 0;
  std::string window;
  for (int i = 0; canTap && window.empty() && i < 20; ++i) {
    window = WindowOf(r.pid(), setup);
    if (window.empty()) SleepMs(500);
  }
  if (window.empty())
    std::fprintf(stderr, "bench_panel: no taps (%s)\n",
                 canTap ? "the panel's window was not found" : "xdotool is not installed");

  // The controller moves all six axes at 20 Hz for the whole soak.
  std::atomic<bool> done{false};
  std::thread motion([&] {
    while (!done) peer.sendStatus(r.port(), 20, 1.0, 6);
  });

  const double window_s = seconds >= 1200 ? 600 : 60;
  const Ns start = Now();
  const Ns end = start + static_cast<Ns>(seconds * 1e9);
  std::vector<double> hours, rss;
  Ns windowStart = start, cpuStart = CpuNs(r.pid());
  double largest = 0;
  long taps = 0;
  int over = 0;
  const Ticker ticker;
  int shared = 0;
  std::printf("%-12s %12s %10s %8s %10s %14s %12s\n", "minutes", "largest gap", "gaps>60ms",
              "CPU %", "RSS MiB", "ticker >10ms", "gaps shared");
  for (Ns tick = start + 1000000000; tick <= end && r.alive(); tick += 1000000000) {
    SleepUntil(tick);
    if (!window.empty()) {
      const auto& t = kSoakTaps[taps++ % std::size(kSoakTaps)];
      const pid_t p = Spawn({"/usr/bin/xdotool", "mousemove", "--window", window,
                             std::to_string(t.x), std::to_string(t.y), "click", "1"},
                            "", {{"DISPLAY", setup.display}}, setup.logDir + "/xdotool.log");
      waitpid(p, nullptr, 0);
    }
    if ((tick - start) % 10000000000 == 0) {
      hours.push_back(static_cast<double>(tick - start) / 3.6e12);
      rss.push_back(RssMiB(r.pid()));
    }
    if (tick - windowStart >= static_cast<Ns>(window_s * 1e9) || tick + 1000000000 > end) {
      const std::vector<Ns> a = peer.arrivals(windowStart, tick);
      const double gap = MaxGapMs(a, windowStart, tick);
      const auto spans = GapSpans(a, windowStart, tick, 60.0);
      const int n = static_cast<int>(spans.size());
      // The ticker's late wake-ups, and the panel's gaps with one inside.
      const auto late = ticker.late(windowStart, tick, 10.0);
      double latest = 0;
      for (const auto& l : late) latest = std::max(latest, l.second);
      const auto withLate = std::count_if(spans.begin(), spans.end(), [&late](const auto& span) {
        return std::any_of(late.begin(), late.end(), [&span](const auto& l) {
          return l.first > span.first && l.first < span.second;
        });
      });
      shared += static_cast<int>(withLate);
      const Ns cpu = CpuNs(r.pid());
      std::printf(
          "%5.1f-%-6.1f%9.1f ms %10d %8.2f %10.2f %4zu (%5.1f ms) %12ld\n",
          static_cast<double>(windowStart - start) / 6e10, static_cast<double>(tick - start) / 6e10,
          gap, n,
          100.0 * static_cast<double>(cpu - cpuStart) / static_cast<double>(tick - windowStart),
          RssMiB(r.pid()), late.size(), latest, static_cast<long>(withLate));
      std::fflush(stdout);
      largest = std::max(largest, gap);
      over += n;
      windowStart = tick;
      cpuStart = cpu;
      // Only the window's own: the frames that came while the tap ran belong
      // to the next one (dropping them showed as a gap at its start).
      peer.forget(tick);
    }
  }
  done = true;
  motion.join();
  const bool alive = r.alive();
  const bool answers = alive && peer.firstFrom(Now(), 2000).has_value();
  // The first minute makes the glyph images and fills the caches.
  std::vector<double> h2, r2;
  for (std::size_t i = 0; i < hours.size(); ++i)
    if (hours[i] * 60 >= 1.0) {
      h2.push_back(hours[i]);
      r2.push_back(rss[i]);
    }
  std::printf(
      "soak: %.0f s, %ld taps, largest gap %.1f ms, %d gaps over 60 ms (%d with the ticker late "
      "too), RSS slope %.2f MiB/h (after the first minute), panel %s\n",
      seconds, taps, largest, over, shared, Slope(h2, r2),
      answers ? "alive and answering"
      : alive ? "alive but silent"
              : "gone");
  r.stop();
  return answers ? 0 : 1;
}

// Exec to the first command frame, taking turns, so that whatever the
// machine does meanwhile falls on every program alike.
int Start(Setup setup, Peer& peer,
          const std::vector<std::pair<std::string, std::string>>& programs) {
  std::vector<std::vector<double>> ms(programs.size());
  for (int round = 0; round < 9; ++round) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      setup.program = programs[i].second;
      Run r(setup, peer, programs[i].first);
      if (!r.start()) Die(programs[i].first + " sent no command frame within 20 s (see its log)");
      ms[i].push_back(r.startMs());
      r.stop();
      peer.forget();
    }
  }
  const double base = Median(ms.back());
  std::printf("%-44s %10s %8s %s\n", "exec to first command frame (ms)", "median", "ratio",
              "rounds");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    std::printf("%-44s %10.1f %8.2f ", programs[i].first.c_str(), Median(ms[i]),
                Median(ms[i]) / base);
    for (double v : ms[i]) std::printf(" %.1f", v);
    std::printf("\n");
  }
  return 0;
}

// One program's turn on the weak panel PC.
struct WeakTurn {
  double cpu = NAN;        // % of a core it got
  double startS = NAN;     // exec to the first command frame
  double throttled = NAN;  // % of the quota's periods it used up its share in
  double maxGap = NAN, gapsOver60 = NAN;
  double lagP50 = NAN, lagP95 = NAN, lagMax = NAN;  // ms, status frame to damage
  double skipped = NAN;  // % of status frames with no damage before the next
  // ms from a status frame to the program's next command frame, median: the
  // panel starts no redraw in the 12 ms before its tick, so its lag follows
  // this phase, which a start sets at random.
  double toTick = NAN;
};

constexpr double kWeakQuotas[] = {0, 10, 5};  // % of one core, 0: none

// Six axes moving at 20 Hz with the program under a quota of `percent` of one
// core (0: none). A status frame sent at t could be on the screen at the
// first damage after t. When the program is starved and redraws without
// pause, that damage may still show an older frame: then the lag is a lower
// bound, and the frames with no damage before the next one tell the rest.
WeakTurn WeakRun(Setup setup, Peer& peer, DamageWatch& damage, const std::string& name,
                 double percent, double seconds) {
  std::optional<CpuQuota> quota;
  if (percent > 0) {
    quota.emplace(percent);
    setup.quota = &*quota;
  }
  // Start-up under a quota is slow.
  setup.firstFrameMs = 60000;
  Run r(setup, peer, name);
  // Stopped before dying: neither the program nor its group outlive the bench.
  const auto fail = [&](const std::string& what) {
    r.stop();
    quota.reset();
    Die(name + what);
  };
  if (!r.start()) fail(" sent no command frame within 60 s (see its log)");
  peer.sendStatus(r.port(), 20, 3.0, 6);  // settle: glyphs made, windows drawn
  std::vector<Ns> sent;
  const CpuQuota::Throttling th0 = quota ? quota->throttling() : CpuQuota::Throttling{};
  const Ns t0 = Now(), c0 = CpuNs(r.pid());
  peer.sendStatus(r.port(), 20, seconds, 6, &sent);
  const Ns t1 = Now(), c1 = CpuNs(r.pid());
  const CpuQuota::Throttling th1 = quota ? quota->throttling() : CpuQuota::Throttling{};
  SleepMs(1000);  // the last frames' redraws
  const Ns t2 = Now();
  if (!r.alive()) fail(" did not survive");
  const std::vector<Ns> a = peer.arrivals(t0, t1);
  const std::vector<Ns> d = damage.times(t0, t2);
  r.stop();
  peer.forget();
  damage.forget();

  WeakTurn w;
  w.startS = r.startMs() / 1000;
  w.cpu = 100.0 * static_cast<double>(c1 - c0) / static_cast<double>(t1 - t0);
  if (quota && th1.periods > th0.periods)
    w.throttled = 100.0 * static_cast<double>(th1.throttled - th0.throttled) /
                  static_cast<double>(th1.periods - th0.periods);
  w.maxGap = MaxGapMs(a, t0, t1);
  w.gapsOver60 = GapsOver(a, t0, t1, 60.0);
  std::vector<double> lag;
  int skipped = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    const auto shown = std::lower_bound(d.begin(), d.end(), sent[i]);
    // Never shown within the second after: counted up to its end.
    lag.push_back(static_cast<double>((shown == d.end() ? t2 : *shown) - sent[i]) / 1e6);
    // The last one has no next to be overtaken by.
    if (i + 1 < sent.size() && (shown == d.end() || *shown >= sent[i + 1])) ++skipped;
  }
  std::vector<double> toTick;
  for (const Ns t : sent)
    if (const auto next = std::lower_bound(a.begin(), a.end(), t); next != a.end())
      toTick.push_back(static_cast<double>(*next - t) / 1e6);
  w.toTick = Percentile(toTick, 0.5);
  w.lagP50 = Percentile(lag, 0.5);
  w.lagP95 = Percentile(lag, 0.95);
  w.lagMax = Percentile(lag, 1.0);
  w.skipped = sent.size() < 2 ? NAN : 100.0 * skipped / static_cast<double>(sent.size() - 1);
  return w;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Tries each quota, so that a machine without a writable cgroup fails
// before anything starts, and says what each became.
std::string WeakQuotas() {
  std::string text;
  for (const double q : kWeakQuotas)
    if (q > 0) {
      const CpuQuota probe(q);
      text += (text.empty() ? std::string(probe.kind()) + ", " : std::string(", ")) +
              std::to_string(std::lround(q)) + " % as " +
              std::to_string(std::lround(q * static_cast<double>(probe.periodUs()) / 100.0)) +
              " us per " + std::to_string(probe.periodUs() / 1000) + " ms";
    }
  return text;
}

// The panel and the plain Qt readout take turns at each quota, round after
// round, so that what else the machine does falls on all of them alike.
int Weak(Setup setup, Peer& peer, const std::string& tarnex, const std::string& baseline,
         double seconds, const std::string& quotaText) {
  DamageWatch damage(setup.display);
  const double childMs = damage.checkChildWindow();
  if (childMs < 0)
    Die("drawing into a child window gave no damage event on the root window: no lag to measure");
  const int rounds = 3;
  const auto& quotas = kWeakQuotas;
  struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> args;
    std::vector<WeakTurn> turns[std::size(kWeakQuotas)];
  };
  std::vector<Program> programs = {{"tarnex", tarnex, {}, {}},
                                   {"plain Qt readout", baseline, {"--readout"}, {}}};
  const std::string loadBefore = LoadAverage();
  std::printf(
      "weak panel PC: six axes moving at 20 Hz under Xvfb, %d rounds of %.0f s per "
      "program and quota\nquota: %s (the kernel's least quota is 1 ms)\n",
      rounds, seconds, quotaText.c_str());
  std::printf("damage on the root window: a fill in a child window reported after %.2f ms\n",
              childMs);
  std::printf("%-5s %-17s %-6s %6s %6s %7s %8s %6s %8s %8s %8s %7s %8s\n", "round", "program",
              "quota", "CPU %", "thr %", "start s", "gap max", ">60ms", "lag p50", "lag p95",
              "lag max", "skip %", "to tick");
  for (int round = 0; round < rounds; ++round)
    for (size_t q = 0; q < std::size(quotas); ++q)
      for (Program& p : programs) {
        setup.program = p.path;
        setup.args = p.args;
        const WeakTurn w = WeakRun(setup, peer, damage, p.name, quotas[q], seconds);
        p.turns[q].push_back(w);
        std::printf(
            "%-5d %-17s %5.0f%% %6.2f %6.1f %7.2f %8.1f %6.0f %8.1f %8.1f %8.1f %7.1f %8.1f\n",
            round + 1, p.name, quotas[q], w.cpu, w.throttled, w.startS, w.maxGap, w.gapsOver60,
            w.lagP50, w.lagP95, w.lagMax, w.skipped, w.toTick);
        std::fflush(stdout);
      }
  std::printf(
      "\nmedians of the %d rounds (quota 0: none; thr: periods in which the share ran "
      "out; start: exec to the first command frame; gaps: command frames as the controller "
      "got them, ms; lag: status frame sent to the first screen change after it, ms; skip: "
      "status frames with no change before the next; to tick, per round only: status frame "
      "to the program's next command frame, ms)\n",
      rounds);
  std::printf("%-17s %-6s %6s %6s %7s %8s %6s %8s %8s %8s %7s\n", "program", "quota", "CPU %",
              "thr %", "start s", "gap max", ">60ms", "lag p50", "lag p95", "lag max", "skip %");
  for (size_t q = 0; q < std::size(quotas); ++q)
    for (const Program& p : programs) {
      const auto med = [&p, q](double WeakTurn::*field) {
        std::vector<double> v;
        for (const WeakTurn& w : p.turns[q]) v.push_back(w.*field);
        return Median(v);
      };
      std::printf("%-17s %5.0f%% %6.2f %6.1f %7.2f %8.1f %6.0f %8.1f %8.1f %8.1f %7.1f\n", p.name,
                  quotas[q], med(&WeakTurn::cpu), med(&WeakTurn::throttled), med(&WeakTurn::startS),
                  med(&WeakTurn::maxGap), med(&WeakTurn::gapsOver60), med(&WeakTurn::lagP50),
                  med(&WeakTurn::lagP95), med(&WeakTurn::lagMax), med(&WeakTurn::skipped));
    }
  std::printf("load average (1, 5, 15 min): %s before, %s after\n", loadBefore.c_str(),
              LoadAverage().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every program of the run inherits it: the baselines launch no session
  // bus either, as the panel launches none.
  KeepOffSessionBusLaunch();
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool known = (mode == "moving" && (argc == 5 || argc == 6)) ||
                     (mode == "hostile" && (argc == 4 || argc == 5)) ||
                     (mode == "soak" && argc == 5) ||
                     (mode == "start" && (argc == 5 || argc == 6)) ||
                     (mode == "weak" && (argc == 5 || argc == 6)) || argc == 4;
  if (!known) {
    std::fprintf(stderr,
                 "usage: bench_panel TARNEX BASELINE ASSETS_DIR\n"
                 "       bench_panel moving TARNEX BASELINE ASSETS_DIR [OTHER_TARNEX]\n"
                 "       bench_panel hostile TARNEX ASSETS_DIR [SECONDS]\n"
                 "       bench_panel soak TARNEX ASSETS_DIR SECONDS\n"
                 "       bench_panel start TARNEX BASELINE ASSETS_DIR [OTHER_TARNEX]\n"
                 "       bench_panel weak TARNEX BASELINE ASSETS_DIR [SECONDS]\n");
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
  setup.logDir = logTmpl;
  if (mode == "hostile" || mode == "soak") {
    setup.assets = absolute(argv[3]);
    setup.program = absolute(argv[2]);
    const double seconds = argc == 5 ? std::atof(argv[4]) : 30.0;
    if (!(seconds > 0)) Die("SECONDS must be above 0");
    const pid_t xvfb = mode == "soak" ? StartXvfb(setup.logDir, &setup.display) : -1;
    Peer peer;
    const int rc = mode == "soak" ? Soak(setup, peer, seconds) : Hostile(setup, peer, seconds);
    Stop(xvfb);
    std::printf("(logs in %s)\n", setup.logDir.c_str());
    return rc;
  }
  if (mode == "start") {
    setup.assets = absolute(argv[4]);
    const pid_t xvfb = StartXvfb(setup.logDir, &setup.display);
    Peer peer;
    std::vector<std::pair<std::string, std::string>> programs{{"tarnex", absolute(argv[2])}};
    if (argc == 6) programs.push_back({"tarnex (other build)", absolute(argv[5])});
    programs.push_back({"bare Qt program (baseline)", absolute(argv[3])});
    const int rc = Start(setup, peer, programs);
    Stop(xvfb);
    return rc;
  }
  if (mode == "weak") {
    setup.assets = absolute(argv[4]);
    const double seconds = argc == 6 ? std::atof(argv[5]) : 20.0;
    if (!(seconds > 0)) Die("SECONDS must be above 0");
    const std::string quotas = WeakQuotas();
    const pid_t xvfb = StartXvfb(setup.logDir, &setup.display);
    Peer peer;
    const int rc = Weak(setup, peer, absolute(argv[2]), absolute(argv[3]), seconds, quotas);
    Stop(xvfb);
    std::printf("(logs in %s)\n", setup.logDir.c_str());
    return rc;
  }
  if (mode == "moving") {
    setup.assets = absolute(argv[4]);
    const pid_t xvfb = StartXvfb(setup.logDir, &setup.display);
    Peer peer;
    const int rc = Moving(setup, peer, absolute(argv[2]), absolute(argv[3]),
                          argc == 6 ? absolute(argv[5]) : std::string());
    Stop(xvfb);
    return rc;
  }
  setup.assets = absolute(argv[3]);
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
