// Decoded sound kept in memory: mono, signed 16-bit, at `rate` frames/s.
#pragma once

#include <cstdint>
#include <vector>

struct Pcm {
  int rate = 0;
  std::vector<int16_t> samples;
};
