// Test double for handler tests: remembers which sounds were asked for, in
// order, and plays nothing.
#pragma once

#include <string>
#include <vector>

#include "core/ports.h"

class RecordingSound : public SoundSink {
 public:
  void InitAudio() override { ++initCount; }
  void UnloadAudio() override { ++unloadCount; }
  void Sound_Click() override { events.emplace_back("click"); }
  void Sound_Ding() override { events.emplace_back("ding"); }

  void Clear() { events.clear(); }
  // Returns what was recorded since the last call and forgets it, so a test
  // can check one handler at a time.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(events);
    return taken;
  }

  std::vector<std::string> events;  // "click" / "ding"
  int initCount = 0;
  int unloadCount = 0;
};
