#include "panel_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "cpu_quota.h"
#include "peer.h"
#include "support/proc_probe.h"

namespace bench {

namespace {

// BENCH_SCALE: every program scaled, the panel through [Screen] Scale.
std::optional<std::string> Scale() {
  const char* scale = std::getenv("BENCH_SCALE");
  return scale && *scale ? std::optional<std::string>(scale) : std::nullopt;
}

}  // namespace

bool Run::start() {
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

void Run::stop() {
  Stop(m_pid);
  m_pid = -1;
  std::string cmd = "rm -rf '" + m_dir + "'";
  if (std::system(cmd.c_str()) != 0)
    std::fprintf(stderr, "bench_panel: cannot remove %s\n", m_dir.c_str());
}

}  // namespace bench
