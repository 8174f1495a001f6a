// The weak panel PC: the panel and the plain Qt readout confined to a share
// of one core, the lag from a status frame to the screen seen through X Damage.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cpu_quota.h"
#include "damage_watch.h"
#include "harness.h"
#include "modes.h"
#include "peer.h"
#include "statistics.h"
#include "support/proc_probe.h"

namespace bench {

namespace {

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

}  // namespace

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

}  // namespace bench
