// Decodes a whole MP3 file with libmpg123 into memory, once, so that playing
// it later never touches the disk.
#pragma once

#include <string>

#include "sound/pcm.h"

// Returns the file's samples mixed down to mono. With outputRate > 0 the
// samples are resampled to that rate (nothing when the library cannot give
// it: played at another rate they would sound wrong), otherwise they keep
// the file's own.
// Gapless decoding is on, so the encoder's padding is not part of the
// result. A missing, unreadable or corrupt file gives an empty Pcm.
Pcm DecodeMp3(const std::string& path, int outputRate = 0);
