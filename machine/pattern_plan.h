// Where each step of a pattern goes: divisions over an arc of R, and holes
// on a circle in X and Y. Plain functions of the pattern, so the targets
// can be checked in a table without a panel. Every quantity is in the
// panel's own units: thousandths of a millimetre or of a degree.
#pragma once

#include <cstdint>

namespace pattern {

inline constexpr int32_t kFullCircle = 360000;  // thousandths of a degree
inline constexpr int32_t kTravel = 999999;      // largest position shown, in um

enum class Refusal {
  kNone,
  kTooFewSteps,      // fewer than two holes or divisions
  kNoDiameter,       // diameter 0 or below
  kArcOutOfRange,    // an arc of 0 or below, or over a full circle
  kHoleOutOfTravel,  // a hole beyond +-999.999 mm
};

// N steps over an arc from a start angle. A full circle has N steps of
// 360/N (the last step is not the first one again); a part of a circle has
// both ends as steps, N-1 apart.
struct Divisions {
  int32_t count = 0;
  int32_t arc = kFullCircle;
  int32_t start = 0;
};

Refusal Check(const Divisions& d);
// Step k (1..count), in [0, 360000): the start plus k-1 steps, taken
// modulo a full circle, rounded halves to even.
int32_t DivisionTarget(const Divisions& d, int32_t k);

// N holes on a circle; hole 1 at the start angle (0 = +X, counter-clockwise).
struct HoleCircle {
  int32_t count = 0;
  int32_t diameter = 0;
  int32_t centreX = 0;
  int32_t centreY = 0;
  int32_t start = 0;
};

struct Hole {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Hole&) const = default;
};

Refusal Check(const HoleCircle& c);
// Hole k (1..count), rounded halves to even. Only meaningful for a circle
// that Check() accepts.
Hole HolePosition(const HoleCircle& c, int32_t k);

}  // namespace pattern
