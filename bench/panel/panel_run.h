// One program's turn in the bench, as every mode starts it: a fresh folder
// with the assets and a loopback Tarnex.ini, the bench's Xvfb (or Qt's
// offscreen platform), a log of its own, and a CPU quota if one is given.
// The turn counts from the exec to the program's first command frame.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

namespace bench {

class CpuQuota;
class Peer;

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
  bool start();
  double startMs() const { return static_cast<double>(*m_first - m_started) / 1e6; }
  void stop();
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

}  // namespace bench
