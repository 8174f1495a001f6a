// The tarnex program with [Screen] Scale=fit on an X screen of the size its
// runner gives (TARNEX_XVFB_SCREEN): the whole panel, and every window an
// operator opens, must lie on the screen, and the keys must work by tap,
// tapped through the X server where the screen shows them.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/screen_plan.h"
#include "link/frames.h"
#include "support/loopback_socket.h"

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "not on X";
    c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root = s->root;
    screen = {0, 0, s->width_in_pixels, s->height_in_pixels};
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  void startFitted() {
    QFile ini(dir.filePath("Tarnex.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        QString(
            "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.1\nRemotePort=%1\nLocalPort=0\n"
            "[Screen]\nScale=fit\n")
            .arg(controller.port())
            .toUtf8());
    ini.close();
    program.setWorkingDirectory(dir.path());
    program.start(TARNEX_PATH, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_FALSE(controller.take(1, 10000).empty());
  }

  // The program's windows the screen shows, in the screen's pixels.
  std::vector<QRect> shownWindows() {
    std::vector<QRect> shown;
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree) return shown;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
      const Reply<xcb_get_window_attributes_reply_t> a(
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr),
          &std::free);
      if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || a->override_redirect) continue;
      const Reply<xcb_get_geometry_reply_t> g(
          xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr), &std::free);
      if (g) shown.emplace_back(g->x, g->y, g->width, g->height);
    }
    return shown;
  }

  // Waits until `count` windows show; the largest is the panel. On a
  // timeout it says what the program did, for a run that cannot be redone.
  ::testing::AssertionResult waitForWindows(std::size_t count, int ms = 10000) {
    if (QTest::qWaitFor([&] { return shownWindows().size() >= count; }, ms))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << shownWindows().size() << " of " << count << " windows shown; the program "
           << (program.state() == QProcess::NotRunning
                   ? QString("ended, exit %1").arg(program.exitCode()).toStdString()
                   : std::string("runs"))
           << ", " << framesInASecond() << " command frames in a second; its log:\n"
           << program.readAllStandardError().toStdString();
  }

  std::size_t framesInASecond() {
    controller.take(0, 0);
    QTest::qWait(1000);
    return controller.take(0, 0).size();
  }

  // A tap (or two, quickly) at `layout`, a point of the panel as laid
  // out, where the screen shows it.
  void tap(QPoint layout, int taps = 1) {
    const QPoint at = panel.topLeft() + QPoint(static_cast<int>(std::lround(layout.x() * scale)),
                                               static_cast<int>(std::lround(layout.y() * scale)));
    QProcess::execute("xdotool",
                      {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                       "--repeat", QString::number(taps), "--delay", "80", "1"});
    QTest::qWait(150);
  }

  // The colour the screen shows at `layout`, a point of the panel as laid out.
  QRgb shownAt(QPoint layout) {
    const QPoint at = panel.topLeft() + QPoint(static_cast<int>(std::lround(layout.x() * scale)),
                                               static_cast<int>(std::lround(layout.y() * scale)));
    const Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(at.x()),
                          static_cast<int16_t>(at.y()), 1, 1, ~0u),
            nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < 4) return 0;
    const uint8_t* p = xcb_get_image_data(image.get());
    return qRgb(p[2], p[1], p[0]);
  }

  std::optional<CommandFrame> lastFrame() {
    const std::vector<QByteArray> frames = controller.take(2, 2000);
    if (frames.empty()) return std::nullopt;
    return DecodeCommandFrame(std::string_view(frames.back().constData(),
                                               static_cast<std::size_t>(frames.back().size())));
  }

  void expectAllOnScreen(const char* what) {
    SCOPED_TRACE(what);
    const QRect whole(screen.x, screen.y, screen.width, screen.height);
    for (const QRect& w : shownWindows())
      EXPECT_TRUE(whole.contains(w)) << w.width() << " x " << w.height() << " at " << w.x() << ","
                                     << w.y() << " on " << screen.width << " x " << screen.height;
  }

  QTemporaryDir dir;
  LoopbackSocket controller;
  QProcess program;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  ScreenRect screen;
  QRect panel;
  double scale = 1;
};

}  // namespace

TEST_F(ScreensTest, FitShowsThePanelWholeAndItsKeysWorkByTap) {
  startFitted();
  // Generous: the panel's first window, on a machine busy with other tests.
  ASSERT_TRUE(waitForWindows(1, 30000));
  ScreenSettings fit;
  fit.Fit = true;
  const ScreenPlan plan = PlanScreen(fit, screen);
  scale = plan.scale;
  const std::vector<QRect> shown = shownWindows();
  ASSERT_EQ(shown.size(), 1u);
  panel = shown.front();
  EXPECT_NEAR(panel.x(), plan.left, 1);
  EXPECT_NEAR(panel.y(), plan.top, 1);
  EXPECT_NEAR(panel.width(), 960 * scale, 1);
  EXPECT_NEAR(panel.height(), 737 * scale, 1);
  expectAllOnScreen("the panel");
  // Drawn at the scale: keys of their own colour where the screen shows them.
  const struct {
    const char* what;
    QPoint at;
    QRgb colour;
  } probes[] = {
      {"Abs", {882, 260}, qRgb(0xFF, 0x80, 0x00)},
      {"the clock", {746, 420}, qRgb(0x80, 0x00, 0x80)},
      {"the X value box", {84, 152}, qRgb(0, 0, 0)},
      {"the feed mode key", {852, 502}, qRgb(0xFF, 0xFF, 0x00)},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.what);
    QRgb seen = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (seen = shownAt(p.at)) == p.colour; }, 5000))
        << std::hex << seen << " instead of " << p.colour;
  }

  // Coolant: the key's centre, where the screen shows it.
  const std::optional<CommandFrame> before = lastFrame();
  ASSERT_TRUE(before);
  tap({580, 322});
  const std::optional<CommandFrame> after = lastFrame();
  ASSERT_TRUE(after);
  EXPECT_NE(after->koelMode, before->koelMode);

  // The gear strip, below the panel's keypad: Num, 24 teeth, R twice.
  tap({897, 551});
  tap({751, 292});
  tap({670, 212});
  tap({304, 563}, 2);
  ASSERT_TRUE(waitForWindows(2)) << "the gear strip did not open";
  expectAllOnScreen("the gear strip");

  // The diagnose window, wider than the panel's right half.
  tap({791, 49}, 2);
  ASSERT_TRUE(waitForWindows(3)) << "the diagnose window did not open";
  expectAllOnScreen("the diagnose window");
}
