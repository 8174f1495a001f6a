// Plays sounds through PanelSound for the capture test, in its own process
// so that PortAudio starts only once the test's JACK server is up.
//
//   sound_play_helper FOLDER FIRST [SECOND]
// Prints "ready RATE" once the stream runs (or "silent" and exits 3), waits
// for a line on stdin, plays FIRST and, once 20 ms of it have been played,
// SECOND; prints "played" and keeps the stream open until stdin ends.
// Until FIRST, a long silent sound keeps the stream from stopping for
// silence: PortAudio drops the connections of its JACK port when the
// stream stops, the recorder's too. FIRST must be shorter than that
// sound's half second played before "ready", so that its played frames
// tell it apart.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "sound/panel_sound.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s FOLDER FIRST [SECOND]\n", argv[0]);
    return 2;
  }
  alarm(60);  // never outlive a test that lost track of us

  Pcm hold;  // outlives the output
  PanelSound sound(argv[1]);
  sound.InitAudio();
  sound.WaitUntilReady();
  AudioOutput* output = sound.Output();
  if (output == nullptr) {
    std::cout << "silent" << std::endl;
    return 3;
  }
  const size_t rate = static_cast<size_t>(output->Rate());
  const auto waitFor = [&](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  };
  hold = {output->Rate(), std::vector<int16_t>(rate * 50, 0)};
  output->Play(hold);
  const size_t held = rate / 2;
  if (!waitFor([&] { return output->PlayedFrames() >= held; })) {
    std::cout << "stuck" << std::endl;
    return 4;
  }
  std::cout << "ready " << output->Rate() << std::endl;

  std::string line;
  if (!std::getline(std::cin, line)) return 0;
  sound.PlayMP3Sound(argv[2]);
  if (argc == 4) {
    const size_t cutAt = rate * 20 / 1000;
    if (!waitFor([&] {
          const size_t played = output->PlayedFrames();
          return played >= cutAt && played < held;
        })) {
      std::cout << "stuck" << std::endl;
      return 4;
    }
    sound.PlayMP3Sound(argv[3]);
  }
  std::cout << "played" << std::endl;

  while (std::getline(std::cin, line)) {
  }
  sound.UnloadAudio();
  return 0;
}
