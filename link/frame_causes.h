// What may change each field of the command frame. The frame is the
// operator's state and nothing else: the panel never moves anything by
// itself, so a field changes only for one of the causes listed here, and a
// one-shot byte stands in one frame only. A link loss or return, a status
// frame on its own, or start-up beyond the first frame change nothing. The
// safety monkey (bench/monkey) checks every frame the real panel sends
// against this table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/frames.h"

namespace frame_causes {

enum Cause : uint8_t {
  kTap = 1 << 0,        // a tap on one of the field's keys or boxes
  kDoubleTap = 1 << 1,  // a double tap (the second touch of a quick pair)
  kTapTimer = 1 << 2,   // a timer a tap started: the spindle brake lets go after 300 s
  // Two status frames in a row that agree: the spindle's running flag
  // releases the brake when it runs, and turns reverse back to normal when
  // it stops. One frame alone changes nothing.
  kStatusFrames = 1 << 3,
};

struct Field {
  const char* name;
  std::size_t offset;
  std::size_t width;
  uint8_t causes;  // 0: fixed from the first frame on
  bool oneShot;    // set in one frame, cleared in the next
  const char* by;  // which keys, for a reader and for the monkey's report
};

// clang-format off
inline constexpr Field kFields[] = {
    {"start byte",   cmd::kStart,         1, 0,                  false, "fixed 0xAA"},
    {"target",       cmd::kTarget,        4, kTap | kDoubleTap,  false,
     "Abs, Rel, Recall, an axis box or letter, the pattern and tooth keys and fields, "
     "a double tap opening a pattern, fake mode and calibration in the diagnose window"},
    {"feed",         cmd::kFeed,          2, kTap | kDoubleTap,  false,
     "the feed keys, an axis box (Y's limit), the gear strip's opening, calibration"},
    {"axis",         cmd::kAxis,          1, kTap | kDoubleTap,  false,
     "an axis box or letter, Recall, a pattern's step keys, the strip's opening"},
    {"spindle code", cmd::kSpindle,       1, kTap | kTapTimer | kStatusFrames, false,
     "the four spindle keys; the brake's 300 s; two frames agreeing on the running flag"},
    {"coolant mode", cmd::kKoelMode,      1, kTap,               false, "the coolant mode key"},
    {"coolant flow", cmd::kKoelDebiet,    1, kTap,               false, "the coolant flow key"},
    {"zero axis",    cmd::kAsTeNullen,    1, kDoubleTap,         true,  "a double tap on that axis' letter"},
    {"feed mode",    cmd::kVoedingMode,   1, kTap | kDoubleTap,  false,
     "the feed mode key, the gear strip's opening"},
    {"fake mode",    cmd::kFakeMode,      1, kTap,               false, "the diagnose window's box"},
    {"clear errors", cmd::kClearErrors,   1, kTap,               true,  "a tap on the error line"},
    {"start feed",   cmd::kZetVoedingAan, 1, kTap,               true,
     "one tap on a hole-circle step key or a tooth key, one start per tap"},
    {"reserved",     cmd::kReserved,     13, 0,                  false, "fixed 0"},
};
// clang-format on

}  // namespace frame_causes
