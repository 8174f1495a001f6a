// bench_panel: the real tarnex under Xvfb next to a bare-Qt baseline, in one
// run, under the same loopback controller peer. Prints one line per figure:
// the panel's value, the baseline's, and their ratio.
//
//   bench_panel TARNEX BASELINE ASSETS_DIR
//
// Everything stays on loopback: the peer plays the controller on 127.0.0.1,
// the stranger of the flood sends from 127.0.0.2. Bounded in time (about
// two minutes) and stops by itself.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "peer.h"
#include "statistics.h"
#include "support/proc_probe.h"

using namespace bench;

namespace {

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
