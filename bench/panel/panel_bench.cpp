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

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "modes.h"
#include "peer.h"
#include "util/session_bus.h"

using namespace bench;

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
  const int rc = Compare(setup, peer, absolute(argv[1]), absolute(argv[2]));
  Stop(xvfb);
  std::printf("(logs of the programs in %s)\n", setup.logDir.c_str());
  return rc;
}
