#include "machine/pattern_plan.h"

#include <cmath>
#include <numbers>

#include "util/number_text.h"

namespace pattern {

namespace {

// Degrees of step k, in the order the gear strip computes its teeth: the
// step first, then the multiplication, in extended precision, so that a
// full circle from 0 gives the strip's own targets.
double StepDegrees(long double step, int32_t k) {
  return static_cast<double>(step * static_cast<long double>(k - 1));
}

// cos and sin of an angle in degrees, exact at the quarter turns (where
// radians would leave 6e-17 behind).
void CosSin(double degrees, double* c, double* s) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  if (d == 0.0 || d == 90.0 || d == 180.0 || d == 270.0) {
    const int q = static_cast<int>(d / 90.0);
    constexpr double kCos[] = {1, 0, -1, 0};
    constexpr double kSin[] = {0, 1, 0, -1};
    *c = kCos[q];
    *s = kSin[q];
    return;
  }
  const double rad = d * std::numbers::pi / 180.0;
  *c = std::cos(rad);
  *s = std::sin(rad);
}

}  // namespace

Refusal Check(const Divisions& d) {
  if (d.count < 2) return Refusal::kTooFewSteps;
  if (d.arc <= 0 || d.arc > kFullCircle) return Refusal::kArcOutOfRange;
  return Refusal::kNone;
}

int32_t DivisionTarget(const Divisions& d, int32_t k) {
  if (d.count < 2) return 0;
  double target = 0;
  if (d.arc >= kFullCircle) {
    target = (StepDegrees(360.0L / static_cast<long double>(d.count), k) +
              static_cast<double>(d.start) / 1000.0) *
             1000.0;
  } else {
    // In thousandths, where a step of half a thousandth is exact and so
    // rounds to even.
    target = static_cast<double>(static_cast<long double>(d.start) +
                                 static_cast<long double>(d.arc) * static_cast<long double>(k - 1) /
                                     static_cast<long double>(d.count - 1));
  }
  target = std::fmod(target, static_cast<double>(kFullCircle));
  if (target < 0) target += kFullCircle;
  const int32_t rounded = RoundToInt32(target);
  return rounded >= kFullCircle ? rounded - kFullCircle : rounded;
}

Refusal Check(const HoleCircle& c) {
  if (c.count < 2) return Refusal::kTooFewSteps;
  if (c.diameter <= 0) return Refusal::kNoDiameter;
  for (int32_t k = 1; k <= c.count; ++k) {
    const Hole h = HolePosition(c, k);
    if (std::abs(int64_t{h.x}) > kTravel || std::abs(int64_t{h.y}) > kTravel)
      return Refusal::kHoleOutOfTravel;
  }
  return Refusal::kNone;
}

Hole HolePosition(const HoleCircle& c, int32_t k) {
  if (c.count < 1) return {c.centreX, c.centreY};
  const long double step = 360.0L / static_cast<long double>(c.count);
  const double angle = StepDegrees(step, k) + static_cast<double>(c.start) / 1000.0;
  double cosA = 0, sinA = 0;
  CosSin(angle, &cosA, &sinA);
  const double r = static_cast<double>(c.diameter) / 2.0;
  return {RoundToInt32(static_cast<double>(c.centreX) + r * cosA),
          RoundToInt32(static_cast<double>(c.centreY) + r * sinA)};
}

}  // namespace pattern
