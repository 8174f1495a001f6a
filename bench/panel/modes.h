// The modes of bench_panel, one function each. main resolves the programs'
// paths, starts the Xvfb where a mode needs one and the controller peer;
// a mode runs its turns, prints its figures on stdout and returns the exit
// code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "panel_run.h"
#include "peer.h"

namespace bench {

// The panel and the baseline one after the other: start-up, cadence, CPU
// per status rate, floods; one row per figure with their ratio.
int Compare(Setup setup, Peer& peer, const std::string& tarnex, const std::string& baseline);
// `other`, if not empty, is another build of the panel.
int Moving(Setup setup, Peer& peer, const std::string& tarnex, const std::string& baseline,
           const std::string& other);
int Hostile(Setup setup, Peer& peer, double seconds);
// Exits 1 only if the panel dies or goes quiet.
int Soak(Setup setup, Peer& peer, double seconds);
// `programs`: name and path; the last one is the baseline of the ratios.
int Start(Setup setup, Peer& peer,
          const std::vector<std::pair<std::string, std::string>>& programs);

// Tries each quota, so that a machine without a writable cgroup fails
// before anything starts, and says what each became.
std::string WeakQuotas();
// `quotaText`: what WeakQuotas said.
int Weak(Setup setup, Peer& peer, const std::string& tarnex, const std::string& baseline,
         double seconds, const std::string& quotaText);

}  // namespace bench
