// Cost of the work the GUI thread does on every command tick and every
// status frame, without sockets. Prints per-call times.
#include <benchmark/benchmark.h>

#include "link/frames.h"
#include "panel/panel.h"
#include "support/panel_scenarios.h"

namespace {
struct NullSound : SoundSink {
  void Sound_Click() override {}
  void Sound_Ding() override {}
};
struct NullLink : LinkPort {
  void Connect(const std::string&, uint16_t) override {}
  bool Listen(uint16_t) override { return true; }
  // Keeps the compiler from dropping the work of building a frame that nobody reads.
  void SendMessage(const std::string& frame) override { benchmark::DoNotOptimize(frame.data()); }
};
struct NullProcess : ProcessControl {
  void BlockingWait(int) override {}
  void Terminate(int) override {}
};

// The panel is declared last because members are built in order: the doubles it is given must
// exist before it, and they outlive it.
struct Rig {
  Rig() : panel(sound, link, process, options()) { panel.FormCreate(); }
  static PanelOptions options() {
    PanelOptions o;
    o.link.ControllerIP = "127.0.0.1";
    o.workDir = "/nonexistent";
    return o;
  }
  NullSound sound;
  NullLink link;
  NullProcess process;
  Panel panel;
};

void BM_CommandTick(benchmark::State& state) {
  Rig rig;
  PanelScenarios::AxisTarget(rig.panel, AxY, 123456);
  // One rig serves the whole run, so the set-up stays out of the timing and the panel's state
  // carries over between ticks.
  for (auto _ : state) rig.panel.TimerSendMessageTimer();
}
BENCHMARK(BM_CommandTick);

void BM_StatusFrame(benchmark::State& state) {
  Rig rig;
  StatusFrame f;
  f.x = 12345;
  f.r = 13500;
  f.handwiel = -77;
  // Encoded once, outside the loop, so that only the receiving side is timed.
  const std::string bytes = EncodeStatusFrame(f);
  // The sender's address equals the ControllerIP set in options().
  for (auto _ : state) rig.panel.UdpRcvReceive(bytes, "127.0.0.1");
}
BENCHMARK(BM_StatusFrame);
}  // namespace

BENCHMARK_MAIN();
