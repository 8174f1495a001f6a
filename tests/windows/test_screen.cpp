// What the screen shows against what each window draws, on an X display:
// every window is opened as an operator opens it, and the screen's pixels
// in its rectangle (the root window's image, which is what a panel PC's
// display and a guest's screendump show) must be the window's own
// rendering. A window mapped but never drawn, drawn under another, or
// drawn somewhere else shows here.
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "support/window_fixture.h"

namespace {

void Press(QWidget* w) {
  ASSERT_TRUE(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The screen in `rect` (root coordinates), as the X server holds it.
QImage Screen(QRect rect) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the window differ on the screen from its rendering.
// Qt hints the large glyphs anew at every paint, so text edges may be
// shaded a little apart between the two; a pixel differs beyond that.
int Differing(QWidget* w) {
  auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40 &&
           std::abs(qBlue(a) - qBlue(b)) <= 40;
  };
  const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage shown = Screen(w->frameGeometry());
  if (drawn.size() != shown.size()) return drawn.width() * drawn.height();
  int n = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) n += !near(drawn.pixel(x, y), shown.pixel(x, y));
  return n;
}

}  // namespace

class ScreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      if (qEnvironmentVariableIsSet("TARNEX_EXPECT_X")) FAIL() << "not on an X display";
      GTEST_SKIP() << "not on an X display";
    }
  }

  // Waits until the window is on the screen and the server has drawn what
  // was sent; then compares.
  void expectOnScreen(QWidget* w, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(w->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    int differing = 0;
    // A busy machine may hand the server its requests late.
    for (int tries = 0; tries < 20; ++tries) {
      QTest::qWait(50);
      differing = Differing(w);
      if (differing == 0) break;
    }
    EXPECT_EQ(differing, 0) << "of " << w->width() * w->height() << " pixels at " << w->x() << ","
                            << w->y();
  }

  void type(const char* digits) {
    for (const char* c = digits; *c; ++c) tap(std::string("Butt").append(1, *c).c_str());
  }
};

// Each window in turn, over the panel as it stands when the operator opens
// it; the pattern windows lie wholly inside the panel's rectangle.
TEST_F(ScreenTest, EveryWindowShowsOnTheScreenWhatItDraws) {
  start();
  statusFrame();
  expectOnScreen(main.get(), "the main panel");

  tap("ButtVoedingMode");  // Num
  type("4");
  doubleTap("TbxXval");
  expectOnScreen(&main->gatencirkel(), "the hole circle");
  Press(control("ButtGatExit"));
  ASSERT_FALSE(main->gatencirkel().isVisible());
  expectOnScreen(main.get(), "the main panel once the hole circle closed");

  tap("ButtClr");
  type("24");
  doubleTap("TbxRval");
  expectOnScreen(tandwielen.get(), "the gear strip");
  doubleTap("TbxTandTeMaken");
  expectOnScreen(&main->deling(), "the arc window");
  expectOnScreen(tandwielen.get(), "the gear strip beside the arc window");
  Press(control("ButtBoogKlaar"));
  Press(control("ButtExit"));
  ASSERT_FALSE(tandwielen->isVisible());

  doubleTap("TbxPreview");
  expectOnScreen(diagnose.get(), "the diagnose window");
}

// The cue "shape": the value boxes draw their frames into their own X
// windows, beside the glyphs the server copies; the screen must show what
// Qt's own paint of the window draws, through every change of a frame and
// of the digits inside one.
TEST_F(ScreenTest, TheCueFramesShowOnTheScreenAsDrawn) {
  start();
  main->setCue(Cue::Shape);
  expectOnScreen(main.get(), "stale positions: dashed frames");
  statusFrame();
  expectOnScreen(main.get(), "X active");
  tap("TbxYval");
  StatusFrame f;
  f.y = 12345;
  statusFrame(f);
  expectOnScreen(main.get(), "Y active, its digits changed inside the frame");
  tap("ButtVoedingMode");  // Num: Abs and Rel open
  tap("ButtSave");         // the slot keys awaited
  expectOnScreen(main.get(), "the keys' frames");
  main->setCue(Cue::Colour);
  expectOnScreen(main.get(), "the frames gone again");
}
