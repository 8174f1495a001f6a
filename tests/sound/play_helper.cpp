// Plays sounds through PanelSound for the capture test, in its own process
// so that PortAudio starts only once the test's JACK server is up.
//
//   sound_play_helper FOLDER FIRST [SECOND]
// Prints "ready RATE" once the stream runs (or "silent" and exits 3), waits
// for a line on stdin, plays FIRST and, once 20 ms of it have been played,
// SECOND; prints "played" and keeps the stream open until stdin ends.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "sound/panel_sound.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s FOLDER FIRST [SECOND]\n", argv[0]);
    return 2;
  }
  alarm(60);  // never outlive a test that lost track of us

  PanelSound sound(argv[1]);
  sound.InitAudio();
  sound.WaitUntilReady();
  const AudioOutput* output = sound.Output();
  if (output == nullptr) {
    std::cout << "silent" << std::endl;
    return 3;
  }
  std::cout << "ready " << output->Rate() << std::endl;

  std::string line;
  if (!std::getline(std::cin, line)) return 0;
  sound.PlayMP3Sound(argv[2]);
  if (argc == 4) {
    const size_t cutAt = static_cast<size_t>(output->Rate()) * 20 / 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output->PlayedFrames() < cutAt) {
      if (std::chrono::steady_clock::now() > deadline) {
        std::cout << "stuck" << std::endl;
        return 4;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sound.PlayMP3Sound(argv[3]);
  }
  std::cout << "played" << std::endl;

  while (std::getline(std::cin, line)) {
  }
  sound.UnloadAudio();
  return 0;
}
