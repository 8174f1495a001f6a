// The soak: the panel under a moving controller and a tap every second,
// watched window by window beside a ticker of the bench's own.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "modes.h"
#include "peer.h"
#include "statistics.h"
#include "support/proc_probe.h"

namespace bench {

namespace {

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

}  // namespace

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
  // A soak of two minutes or less has too few samples after the first.
  const double slope = Slope(h2, r2);
  char slopeText[32] = "none";
  if (!std::isnan(slope)) std::snprintf(slopeText, sizeof slopeText, "%.2f MiB/h", slope);
  std::printf(
      "soak: %.0f s, %ld taps, largest gap %.1f ms, %d gaps over 60 ms (%d with the ticker late "
      "too), RSS slope %s (after the first minute), panel %s\n",
      seconds, taps, largest, over, shared, slopeText,
      answers ? "alive and answering"
      : alive ? "alive but silent"
              : "gone");
  r.stop();
  return answers ? 0 : 1;
}

}  // namespace bench
