// The modes that put the panel beside the baselines: the default comparison,
// six moving axes, and the start-up.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "modes.h"
#include "peer.h"
#include "statistics.h"
#include "support/proc_probe.h"

namespace bench {

namespace {

// Five short runs give the start-up times; a sixth carries all other figures, in a fixed order
// from settling and idle through CPU load and fast status to the floods. Compare() pairs the rows
// of two programs by index, so each f.add() must happen for every program and in the same order.
Figures Measure(const Setup& setup, Peer& peer, const std::string& name) {
  Figures f;
  std::fprintf(stderr, "bench_panel: %s ...\n", name.c_str());

  std::vector<double> starts;
  for (int i = 0; i < 5; ++i) {
    Run r(setup, peer, name);
    if (!r.start()) Die(name + " sent no command frame within 20 s (see its log)");
    // Kept until the end, where the median goes in as one row; the start of the sixth run is not
    // counted.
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
  // The window t0 to t1 is the length of this call, and both the cadence and the CPU figure are
  // taken over it.
  peer.sendStatus(port, 20, 10.0);
  Ns t1 = Now(), c1 = CpuNs(pid);
  const Cadence idle = CadenceOf(peer.arrivals(t0, t1));
  f.add("cadence p50 idle (ms)", idle.p50);
  f.add("cadence p99 idle (ms)", idle.p99);
  f.add("cadence max idle (ms)", idle.max);
  // CPU time over wall time, both in ns: 0.5 s of CPU in a 10 s window gives 5 %. A program busy
  // on several threads can pass 100 %.
  f.add("CPU at 20 Hz status (% of a core)",
        100.0 * static_cast<double>(c1 - c0) / static_cast<double>(t1 - t0));

  {
    // The scope ends after t1 is taken, so killing and reaping the burners falls outside the
    // measured window and the later figures run without them.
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
    // A second at the normal rate separates this step from the load before it. The drop counter is
    // read after it, so that only this step's losses count.
    peer.sendStatus(port, 20, 1.0);
    const long d0 = UdpDrops(port);
    t0 = Now();
    c0 = CpuNs(pid);
    const long sent = peer.sendStatus(port, rate, 3.0);
    SleepMs(100);  // let the last ones be read
    // Read after the pause, so the CPU spent on the last queued frames is counted as well.
    t1 = Now();
    c1 = CpuNs(pid);
    const long dropped = UdpDrops(port) - d0;
    const char* tag = rate == 1000 ? "1000" : rate == 5000 ? "5000" : "20000";
    // The whole CPU use of the window is shared out over the frames sent, the program's other work
    // included: 300 ms for 3000 frames gives 100 us each.
    f.add(std::string("CPU per status frame @") + tag + "/s (us)",
          static_cast<double>(c1 - c0) / 1e3 / static_cast<double>(sent));
    f.add(std::string("status frames dropped @") + tag + "/s", static_cast<double>(dropped));
    f.add(std::string("cadence p99 @") + tag + "/s (ms)", CadenceOf(peer.arrivals(t0, t1)).p99);
  }

  // The controller's flood comes first, then the stranger's, each after a second of normal status
  // so that one does not run into the other.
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
  // Has to come before r.stop(), while the process still exists.
  f.add("RSS after the flood (MiB)", RssMiB(pid));
  // Only reported: the remaining rows are still added, which keeps the table's indexes in step.
  // MovingCpu() dies in the same case.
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
  // Checked before the result is used, since a program that died midway would show too little CPU
  // and look cheap.
  if (!r.alive()) Die(name + " did not survive");
  r.stop();
  peer.forget();
  return 100.0 * static_cast<double>(c1 - c0) / static_cast<double>(t1 - t0);
}

}  // namespace

// setup is a copy, so switching its program here leaves the caller's untouched. The two programs
// are measured one after the other, not in turns as in Moving().
int Compare(Setup setup, Peer& peer, const std::string& tarnex, const std::string& baseline) {
  setup.program = tarnex;
  const Figures panel = Measure(setup, peer, "tarnex");
  setup.program = baseline;
  const Figures base = Measure(setup, peer, "baseline");

  std::printf("%-48s %10s %10s %7s\n", "figure", "tarnex", "baseline", "ratio");
  for (size_t i = 0; i < panel.rows.size(); ++i) {
    const double a = panel.rows[i].second, b = base.rows[i].second;
    // A baseline of zero, as when it dropped no frames, gives nan instead of a division by zero.
    std::printf("%-48s %10.2f %10.2f %7.2f\n", panel.rows[i].first.c_str(), a, b,
                b != 0 ? a / b : NAN);
  }
  return 0;
}

// The three programs take turns, round after round, so that what else the
// machine does falls on all of them alike; the medians are compared.
int Moving(Setup setup, Peer& peer, const std::string& tarnex, const std::string& baseline,
           const std::string& other) {
  // Each turn also takes 3 s to settle, so three programs need at least 3 * 5 * 23 = 345 s, and a
  // fourth brings that to 460 s, start-ups not counted.
  const double seconds = 20;
  const int rounds = 5;
  struct Program {
    const char* name;
    std::string path;
    std::vector<std::string> args;
    std::vector<double> cpu;
  };
  // The order matters: the ratios below pick programs by index, 0 for the panel, 1 for the
  // readout, 2 for the one that shows nothing and 3 for the optional fourth. Entries 1 and 2 are
  // the same binary, told apart by their arguments.
  std::vector<Program> programs = {
      {"tarnex", tarnex, {}, {}},
      {"plain Qt readout (six 96 px QLabels)", baseline, {"--readout"}, {}},
      {"a program that shows nothing", baseline, {}, {}}};
  if (!other.empty()) programs.push_back({"other tarnex", other, {}, {}});
  for (int round = 0; round < rounds; ++round)
    for (Program& p : programs) {
      setup.program = p.path;
      // Replaced on every turn, even by an empty list, so that --readout does not carry over to
      // the next program.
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
  // A ratio of medians: 6 % against 4 % prints 1.50, and above 1 the panel uses more CPU.
  std::printf("%-40s %8.2f\n", "tarnex / plain readout", panel / Median(programs[1].cpu));
  std::printf("%-40s %8.2f\n", "tarnex / shows nothing", panel / Median(programs[2].cpu));
  // The same test that added the fourth program, so index 3 exists here.
  if (!other.empty()) {
    const double o = Median(programs[3].cpu);
    std::printf("%-40s %8.2f\n", "other tarnex / plain readout", o / Median(programs[1].cpu));
    std::printf("%-40s %8.2f\n", "other tarnex / shows nothing", o / Median(programs[2].cpu));
  }
  return 0;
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
      // Stopped before the next turn starts, so the programs never compete with each other for the
      // CPU.
      r.stop();
      peer.forget();
    }
  }
  // The last program in the list is the reference, and its own ratio prints as 1.00. The list must
  // not be empty, as back() needs an element.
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

}  // namespace bench
