// How long a tap waits for its sound: the time PlayMP3Sound takes to
// return, next to what decoding a file and opening a stream per sound
// would cost; what the stream costs running and stopped for silence, and
// how much later the first sound after a quiet second starts. Prints
// figures; asserts nothing.
//
//   bench_sound [FOLDER]      FOLDER holds click.mp3 and ding.mp3
// Without an audio device PlayMP3Sound has nothing to do; run it with a
// device, or with a JACK server up (jackd -r -d dummy -r 44100 -p 256).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sound/audio_output.h"
#include "sound/mp3_decoder.h"
#include "sound/panel_sound.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ns(Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count(); }

void Print(const char* what, std::vector<double> ns) {
  std::sort(ns.begin(), ns.end());
  const auto at = [&](double q) {
    return ns[static_cast<size_t>(q * static_cast<double>(ns.size() - 1))];
  };
  std::printf("%-34s n=%-7zu median %10.0f ns   p99 %10.0f ns   max %10.0f ns\n", what, ns.size(),
              at(0.5), at(0.99), ns.back());
}

template <typename F>
std::vector<double> Time(size_t n, F&& f) {
  std::vector<double> ns;
  ns.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    f(i);
    ns.push_back(Ns(Clock::now() - t0));
  }
  return ns;
}

// Polls until `done`, for at most five seconds; the time it took.
template <typename Done>
Clock::duration Until(Done done) {
  const auto t0 = Clock::now();
  while (!done() && Clock::now() - t0 < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  return Clock::now() - t0;
}

// This process's CPU over `seconds` of sleeping, in % of one core.
double IdleCpuPercent(int seconds) {
  const auto cpu = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  const double before = cpu();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return (cpu() - before) / (seconds * 1e6) * 100.0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : TARNEX_ASSETS_DIR;

  Print("clock read (overhead)", Time(100000, [](size_t) {}));
  Print("DecodeMp3 click.mp3", Time(50, [&](size_t) { DecodeMp3(folder + "/click.mp3", 44100); }));
  Print("DecodeMp3 ding.mp3", Time(50, [&](size_t) { DecodeMp3(folder + "/ding.mp3", 44100); }));

  PanelSound sound(folder);
  const auto t0 = Clock::now();
  sound.InitAudio();
  sound.WaitUntilReady();
  std::printf("%-34s %.2f ms\n", "InitAudio", Ns(Clock::now() - t0) / 1e6);
  if (sound.Output() == nullptr) {
    std::printf("no audio output: the figures below are for the silent path\n");
  } else {
    std::printf("output stream at %d Hz\n", sound.Output()->Rate());
  }

  Print("PlayMP3Sound, click and ding", Time(200000, [&](size_t i) {
          if (i % 2 == 0)
            sound.Sound_Click();
          else
            sound.Sound_Ding();
        }));
  if (AudioOutput* out = sound.Output()) {
    // A silent sound keeps the stream running: what it would cost all day
    // if it did not stop. Only on a device with a clock: ALSA's null device
    // renders the minute in a moment.
    const Pcm quiet{out->Rate(), std::vector<int16_t>(static_cast<size_t>(out->Rate()) * 60, 0)};
    out->Play(quiet);
    Until([&] { return out->PlayedFrames() > 0; });
    std::printf("%-34s %.3f %% of a core\n", "CPU, stream running silent", IdleCpuPercent(5));
    out->Stop();
    Until([&] { return out->Idle() && !out->Active(); });
    std::printf("%-34s %.3f %% of a core\n", "CPU, stream stopped for silence", IdleCpuPercent(5));

    // Tap to first buffer rendered, from a stopped stream (and its restart
    // done) and from a running one (taps there come right after a buffer).
    const Pcm click = DecodeMp3(folder + "/click.mp3", out->Rate());
    std::vector<double> cold;
    std::vector<double> warm;
    for (int i = 0; i < 8; ++i) {
      out->Stop();  // sets the played frames back to 0
      Until([&] { return out->PlayedFrames() == 0 && out->Idle() && !out->Active(); });
      const size_t restarts = out->Restarts();
      out->Play(click);
      cold.push_back(
          Ns(Until([&] { return out->Restarts() > restarts && out->PlayedFrames() > 0; })));
      out->Play(quiet);
      Until([&] { return out->PlayedFrames() > click.samples.size(); });
      out->Play(click);
      warm.push_back(Ns(Until([&] { return out->PlayedFrames() <= click.samples.size(); })));
    }
    Print("tap to first buffer, stopped", cold);
    Print("tap to first buffer, running", warm);
  }
  sound.UnloadAudio();
  std::printf("%-34s %.3f %% of a core\n", "CPU, no stream", IdleCpuPercent(5));

  // What a stream opened and closed for every sound would cost instead.
  AudioLibrary library;
  std::string error;
  std::vector<double> perSound;
  for (int i = 0; i < 20; ++i) {
    const auto t1 = Clock::now();
    if (!AudioOutput::OpenDefault(&error)) break;
    perSound.push_back(Ns(Clock::now() - t1));
  }
  if (perSound.empty()) {
    std::printf("%-34s no device (%s)\n", "open+start+close a stream", error.c_str());
  } else {
    Print("open+start+close a stream", perSound);
  }
  return 0;
}
