// What scripts/make-sounds.sh synthesizes; the tests derive their
// expectations from these, never from what the decoder returns.
#pragma once

#include <string>

namespace sound_files {

inline const std::string kAssets = TARNEX_ASSETS_DIR;

constexpr int kRate = 44100;
constexpr double kClickSeconds = 0.040;
constexpr double kDingSeconds = 0.45;
// Both are normalised to -3 dBFS.
constexpr double kPeakDbfs = -3.0;

}  // namespace sound_files
