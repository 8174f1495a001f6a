// The panel's scale and place from [Screen] and its monitor.
#include <gtest/gtest.h>

#include "app/screen_plan.h"

namespace {

ScreenSettings Fit() {
  ScreenSettings s;
  s.Fit = true;
  return s;
}

}  // namespace

// Without [Screen] the panel keeps its size and place whatever the monitor,
// and nothing is logged.
TEST(ScreenPlan, NothingSetKeepsThePanelAsItIs) {
  for (const auto& monitor :
       {std::optional<ScreenRect>{}, std::optional<ScreenRect>{{0, 0, 800, 600}}}) {
    const ScreenPlan plan = PlanScreen({}, monitor);
    EXPECT_EQ(plan.scale, 1);
    EXPECT_EQ(plan.left, 60);
    EXPECT_EQ(plan.top, 0);
    EXPECT_FALSE(plan.keepOn);
    EXPECT_TRUE(plan.report.empty());
  }
}

// fit: the largest scale (in thousandths) whose rounded panel lies wholly
// on the monitor; the panel at its own place, or moved just onto it.
TEST(ScreenPlan, FitShowsTheWholePanelOnEachMonitor) {
  const struct {
    ScreenRect monitor;
    ScreenSettings settings;
    double scale;
    int left, top;
    const char* line;
  } cases[] = {
      {{0, 0, 800, 600},
       Fit(),
       0.814,
       19,
       0,
       "screen: scale 0.814 (fit), panel 781 x 600 at 19, 0 on a monitor of 800 x 600 at 0, 0"},
      {{0, 0, 1024, 768},
       Fit(),
       1.042,
       24,
       0,
       "screen: scale 1.042 (fit), panel 1000 x 768 at 24, 0 on a monitor of 1024 x 768 at 0, 0"},
      {{0, 0, 1280, 800},
       Fit(),
       1.085,
       60,
       0,
       "screen: scale 1.085 (fit), panel 1042 x 800 at 60, 0 on a monitor of 1280 x 800 at 0, 0"},
      {{0, 0, 1920, 1080},
       Fit(),
       1.465,
       60,
       0,
       "screen: scale 1.465 (fit), panel 1406 x 1080 at 60, 0 on a monitor of 1920 x 1080 at 0, 0"},
      // A monitor five times the panel: 4 at most.
      {{0, 0, 5000, 4000},
       Fit(),
       4,
       60,
       0,
       "screen: scale 4 (fit), panel 3840 x 2948 at 60, 0 on a monitor of 5000 x 4000 at 0, 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ScreenPlan plan = PlanScreen(c.settings, c.monitor);
    EXPECT_DOUBLE_EQ(plan.scale, c.scale);
    EXPECT_EQ(plan.left, c.left);
    EXPECT_EQ(plan.top, c.top);
    EXPECT_EQ(plan.report, std::vector<std::string>{c.line});
    ASSERT_TRUE(plan.keepOn);
    EXPECT_EQ(*plan.keepOn, c.monitor);
    // Whole on the monitor, as Qt rounds the scaled sides.
    EXPECT_LE(plan.left + std::lround(960 * plan.scale), c.monitor.right());
    EXPECT_LE(plan.top + std::lround(737 * plan.scale), c.monitor.bottom());
  }
}

// A place asked for stands, unless the panel would leave its monitor: then
// it moves onto it and says so; centred overrides the place; a display that
// does not tell its size leaves fit and centre undone, with a line each.
TEST(ScreenPlan, PlacesAskedForAndWhatCannotBeDone) {
  ScreenSettings leftTop;
  leftTop.Left = 200;
  leftTop.Top = 30;
  ScreenSettings offScreen;
  offScreen.Left = -50;
  offScreen.Top = 900;
  ScreenSettings centre = Fit();
  centre.Centre = true;
  ScreenSettings onSecond = Fit();
  onSecond.Left = 2000;
  ScreenSettings twice;
  twice.Scale = 2;
  const ScreenRect full{0, 0, 1920, 1080}, second{1920, 0, 1280, 1024};
  const struct {
    const char* what;
    ScreenSettings settings;
    std::optional<ScreenRect> monitor;
    double scale;
    int left, top;
    std::vector<std::string> report;
  } cases[] = {
      {"a place",
       leftTop,
       full,
       1,
       200,
       30,
       {"screen: scale 1, panel 960 x 737 at 200, 30 on a monitor of 1920 x 1080 at 0, 0"}},
      {"a place off the monitor",
       offScreen,
       ScreenRect{0, 0, 1280, 800},
       1,
       0,
       63,
       {"Screen/Left and Top moved to 0, 63: the panel would stand off the screen",
        "screen: scale 1, panel 960 x 737 at 0, 63 on a monitor of 1280 x 800 at 0, 0"}},
      {"centred",
       centre,
       full,
       1.465,
       257,
       0,
       {"screen: scale 1.465 (fit), panel 1406 x 1080 at 257, 0 on a monitor of 1920 x 1080 at 0, "
        "0"}},
      {"on the second monitor",
       onSecond,
       second,
       1.333,
       1920,
       0,
       {"Screen/Left and Top moved to 1920, 0: the panel would stand off the screen",
        "screen: scale 1.333 (fit), panel 1280 x 982 at 1920, 0 on a monitor of 1280 x 1024 at "
        "1920, 0"}},
      {"larger than the monitor",
       twice,
       full,
       2,
       0,
       0,
       {"Screen/Scale=2: the panel (1920 x 1474) is larger than its monitor; its top left corner "
        "is shown",
        "screen: scale 2, panel 1920 x 1474 at 0, 0 on a monitor of 1920 x 1080 at 0, 0"}},
      {"fit, size unknown",
       Fit(),
       std::nullopt,
       1,
       60,
       0,
       {"Screen/Scale=fit not used: the display does not tell its size; 1 kept",
        "screen: scale 1 (fit), panel 960 x 737 at 60, 0"}},
      {"centred, size unknown",
       centre,
       std::nullopt,
       1,
       60,
       0,
       {"Screen/Scale=fit not used: the display does not tell its size; 1 kept",
        "Screen/Centre not used: the display does not tell its size",
        "screen: scale 1 (fit), panel 960 x 737 at 60, 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenPlan plan = PlanScreen(c.settings, c.monitor);
    EXPECT_DOUBLE_EQ(plan.scale, c.scale);
    EXPECT_EQ(plan.left, c.left);
    EXPECT_EQ(plan.top, c.top);
    EXPECT_EQ(plan.report, c.report);
    EXPECT_EQ(plan.keepOn.has_value(), c.monitor.has_value());
  }
}
