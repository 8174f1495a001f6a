// The hostile mode: the panel alone under floods of random datagrams.
#include <sys/types.h>

#include <cstdio>
#include <vector>

#include "harness.h"
#include "modes.h"
#include "peer.h"
#include "statistics.h"
#include "support/proc_probe.h"

namespace bench {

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

}  // namespace bench
