// Where the layout's windows land, and the layout's own share of a scale.
#include <gtest/gtest.h>

#include "windows/screen_place.h"
#include "windows/widgets.h"

namespace {

// The place the program sets is the process's: back to the layout's own.
struct PlaceGuard {
  ~PlaceGuard() { SetScreenPlace(1, kLayoutPanelPlace, std::nullopt); }
};

}  // namespace

TEST(ScreenPlace, WindowsKeepTheirPlaceBesideThePanelAndStayOnTheMonitor) {
  PlaceGuard guard;
  const QSize panel(960, 737), diagnose(689, 393);
  const struct {
    const char* what;
    double scale;
    QPoint panelOnScreen;
    std::optional<QRect> monitor;
    QPoint layout;
    QSize size;
    QPoint expected;  // in Qt's pixels
  } cases[] = {
      {"nothing set", 1, {60, 0}, std::nullopt, {545, 0}, diagnose, {545, 0}},
      {"moved left", 1, {0, 20}, std::nullopt, {545, 0}, diagnose, {485, 20}},
      {"Qt at 1.5: screen pixels / 1.5",
       1.5,
       {90, 0},
       QRect(0, 0, 1920, 1080),
       {545, 0},
       diagnose,
       {545, 0}},
      {"kept on a small monitor", 1, {0, 0}, QRect(0, 0, 800, 600), {545, 0}, diagnose, {111, 0}},
      {"below the monitor", 1, {0, 0}, QRect(0, 0, 800, 600), {150, 662}, {428, 82}, {90, 518}},
      {"on a second monitor at 1.5",
       1.5,
       {2010, 0},
       QRect(1920, 0, 1920, 1080),
       {60, 0},
       panel,
       {1980, 0}},
      {"laid out at 0.5", 0.5, {30, 0}, QRect(0, 0, 800, 600), {545, 0}, diagnose / 2, {273, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetScreenPlace(c.scale, c.panelOnScreen, c.monitor);
    EXPECT_EQ(PlaceOnScreen(c.layout, c.size), c.expected);
  }
}

// Under 1 the layout shrinks itself: each edge rounded on its own, so that
// controls side by side stay side by side, no gap and no overlap.
TEST(ScreenPlace, TheLayoutsOwnScaleKeepsNeighboursTouching) {
  PlaceGuard guard;
  SetScreenPlace(0.814, {49, 0}, std::nullopt);
  EXPECT_DOUBLE_EQ(LayoutScale(), 0.814);
  EXPECT_DOUBLE_EQ(QtScale(0.814), 1);
  // The axis letter and its value box; the keypad's columns 81 apart.
  const QRect letter = Px(QRect(6, 48, 72, 110)), value = Px(QRect(78, 48, 452, 110));
  EXPECT_EQ(letter.right() + 1, value.left());
  EXPECT_EQ(Px(QSize(960, 737)), QSize(781, 600));
  for (int column = 634; column < 877; column += 81)
    EXPECT_LE(Px(QRect(column, 96, 72, 72)).right(), Px(QRect(column + 81, 96, 72, 72)).left());

  SetScreenPlace(2, {120, 0}, std::nullopt);
  EXPECT_DOUBLE_EQ(LayoutScale(), 1);
  EXPECT_EQ(Px(QRect(78, 48, 452, 110)), QRect(78, 48, 452, 110));
}

// A double tap allows as much room between its two touches as the keys
// have grown or shrunk: at half size half the distance.
TEST(ScreenPlace, TheDoubleTapDistanceScalesWithTheLayout) {
  PlaceGuard guard;
  const struct {
    double scale;
    int apart;
    TapTracker::Tap second;
  } cases[] = {
      {1, 40, TapTracker::Tap::Second},   {1, 41, TapTracker::Tap::First},
      {0.5, 20, TapTracker::Tap::Second}, {0.5, 30, TapTracker::Tap::First},
      {2, 40, TapTracker::Tap::Second},  // Qt's pixels, twice the screen's
      {2, 41, TapTracker::Tap::First},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", " << c.apart << " px apart");
    SetScreenPlace(c.scale, {60, 0}, std::nullopt);
    TapTracker tracker;
    EXPECT_EQ(tracker.press(1000, {10, 10}), TapTracker::Tap::First);
    EXPECT_EQ(tracker.press(1100, {10 + c.apart, 10}), c.second);
  }
}
