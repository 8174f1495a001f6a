// The pattern plans as tables: divisions on R and hole circles in X/Y.
#include <gtest/gtest.h>

#include <vector>

#include "machine/pattern_plan.h"

using pattern::Divisions;
using pattern::Hole;
using pattern::HoleCircle;
using pattern::Refusal;

namespace {

std::vector<int32_t> Targets(const Divisions& d) {
  std::vector<int32_t> t;
  for (int32_t k = 1; k <= d.count; ++k) t.push_back(pattern::DivisionTarget(d, k));
  return t;
}

}  // namespace

TEST(Divisions, TargetsOverArcsAndFullCircles) {
  const struct {
    const char* what;
    // The values are the count, the arc and the start, with both angles in thousandths of a
    // degree. A part of a circle is split into count - 1 gaps, a full circle into count: 90000 / 4
    // = 22500 for five steps, but 360000 / 4 = 90000 for four.
    Divisions d;
    // Rounding comes after the start is added. With steps of 1.5 from 1, step 2 is 2.5 and gives
    // 2; rounding the 1.5 first would give 3.
    std::vector<int32_t> targets;
  } cases[] = {
      {"5 over 90 from 10: both ends are steps",
       {5, 90000, 10000},
       {10000, 32500, 55000, 77500, 100000}},
      {"4 over the full circle: the end is not a step", {4, 360000, 0}, {0, 90000, 180000, 270000}},
      {"full circle from 350 wraps past 360", {4, 360000, 350000}, {350000, 80000, 170000, 260000}},
      {"an arc over 360 from 300 wraps too", {3, 120000, 300000}, {300000, 0, 60000}},
      {"negative start comes back into [0, 360)", {2, 360000, -90000}, {270000, 90000}},
      {"7 teeth: thirds of a millidegree round",
       {7, 360000, 0},
       {0, 51429, 102857, 154286, 205714, 257143, 308571}},
      // steps of 1.5 thousandths: 1.5 rounds to 2, 2.5 to 2, 4.5 to 4
      {"exact halves round to even", {3, 3, 0}, {0, 2, 3}},
      {"exact halves round to even, from 1", {3, 3, 1}, {1, 2, 4}},
      {"exact halves round to even, from 3", {3, 3, 3}, {3, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A row must also pass Check, so the table holds only plans that are accepted.
    EXPECT_EQ(pattern::Check(c.d), Refusal::kNone);
    EXPECT_EQ(Targets(c.d), c.targets);
  }
}

// A full circle from 0 is the gear strip: its teeth for 24 and 7 (above).
TEST(Divisions, AFullCircleFromZeroIsTheGearStrip) {
  const Divisions d{24, pattern::kFullCircle, 0};
  // One tooth is 360000 / 24 = 15000, so tooth 24 lies at 23 * 15000 = 345000 and a 25th at
  // 360000, which wraps to 0.
  EXPECT_EQ(pattern::DivisionTarget(d, 2), 15000);
  EXPECT_EQ(pattern::DivisionTarget(d, 24), 345000);
  EXPECT_EQ(pattern::DivisionTarget(d, 25), 0);  // one past the last is the first
}

TEST(Divisions, Refusals) {
  EXPECT_EQ(pattern::Check(Divisions{1, 360000, 0}), Refusal::kTooFewSteps);
  EXPECT_EQ(pattern::Check(Divisions{0, 360000, 0}), Refusal::kTooFewSteps);
  EXPECT_EQ(pattern::Check(Divisions{-5, 360000, 0}), Refusal::kTooFewSteps);
  EXPECT_EQ(pattern::Check(Divisions{4, 0, 0}), Refusal::kArcOutOfRange);
  EXPECT_EQ(pattern::Check(Divisions{4, -90000, 0}), Refusal::kArcOutOfRange);
  // One thousandth past the full circle is refused, while 360000 itself passes in the table above.
  EXPECT_EQ(pattern::Check(Divisions{4, 360001, 0}), Refusal::kArcOutOfRange);
  // The smallest plan that is accepted: two steps, one thousandth of a degree apart.
  EXPECT_EQ(pattern::Check(Divisions{2, 1, 0}), Refusal::kNone);
}

TEST(HoleCircle, Positions) {
  const struct {
    const char* what;
    // The values are the count, the diameter, the centre's X and Y, and the start angle. Angles
    // run from +X towards +Y: hole 2 of 6 on radius 50000 is at 60 degrees, so X is 25000 and Y
    // 43301.
    HoleCircle c;
    // The centre is added before rounding: 1 + 0.5 = 1.5 gives 2, where rounding the 0.5 first
    // would leave 1.
    std::vector<Hole> holes;
  } cases[] = {
      {"6 holes, diameter 100, centre 0,0, start 0",
       {6, 100000, 0, 0, 0},
       {{50000, 0},
        {25000, 43301},
        {-25000, 43301},
        {-50000, 0},
        {-25000, -43301},
        {25000, -43301}}},
      {"4 holes on quarter turns are exact",
       {4, 20000, 1000, 2000, 0},
       {{11000, 2000}, {1000, 12000}, {-9000, 2000}, {1000, -8000}}},
      {"negative centre, start 45",
       {4, 10000, -100000, -50000, 45000},
       {{-96464, -46464}, {-103536, -46464}, {-103536, -53536}, {-96464, -53536}}},
      {"start 90 puts hole 1 on +Y", {2, 2000, 0, 0, 90000}, {{0, 1000}, {0, -1000}}},
      {"start beyond a turn wraps", {2, 2000, 0, 0, 450000}, {{0, 1000}, {0, -1000}}},
      // radius 0.5 um: +-0.5 rounds to the even 0, 1.5 to 2
      {"exact halves round to even", {2, 1, 0, 0, 0}, {{0, 0}, {0, 0}}},
      {"exact halves round to even, off centre", {2, 1, 1, 0, 0}, {{2, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pattern::Check(c.c), Refusal::kNone);
    std::vector<Hole> holes;
    for (int32_t k = 1; k <= c.c.count; ++k) holes.push_back(pattern::HolePosition(c.c, k));
    // This has to stop the test, because the loop below indexes both lists by the size of the
    // first.
    ASSERT_EQ(holes.size(), c.holes.size());
    for (size_t i = 0; i < holes.size(); ++i) {
      EXPECT_EQ(holes[i].x, c.holes[i].x) << "hole " << i + 1;
      EXPECT_EQ(holes[i].y, c.holes[i].y) << "hole " << i + 1;
    }
  }
}

TEST(HoleCircle, Refusals) {
  EXPECT_EQ(pattern::Check(HoleCircle{1, 10000, 0, 0, 0}), Refusal::kTooFewSteps);
  EXPECT_EQ(pattern::Check(HoleCircle{6, 0, 0, 0, 0}), Refusal::kNoDiameter);
  EXPECT_EQ(pattern::Check(HoleCircle{6, -100, 0, 0, 0}), Refusal::kNoDiameter);
  // Hole 1 at +999.999 is inside; a micrometre further is not.
  EXPECT_EQ(pattern::Check(HoleCircle{2, 200000, 899999, 0, 0}), Refusal::kNone);
  EXPECT_EQ(pattern::Check(HoleCircle{2, 200000, 900000, 0, 0}), Refusal::kHoleOutOfTravel);
  // Only holes count, not the circle: 4 holes at 45 degrees stay inside
  // although the circle itself crosses +-999.999 in X.
  EXPECT_EQ(pattern::Check(HoleCircle{4, 200000, 900000, 0, 45000}), Refusal::kNone);
  // Only hole 4, at 270 degrees, is outside: its Y is -950000 - 100000 = -1050000. The check must
  // therefore reach the last hole and cover the negative side of Y.
  EXPECT_EQ(pattern::Check(HoleCircle{4, 200000, 0, -950000, 0}), Refusal::kHoleOutOfTravel);
  // A diameter past the int32 range of a position cannot wrap inside.
  EXPECT_EQ(pattern::Check(HoleCircle{2, 2147483647, 0, 0, 0}), Refusal::kHoleOutOfTravel);
}
