// The panel on a scaled X screen, as [Screen] Scale draws it: at the scale
// TARNEX_TEST_SCALE, Qt's share of it set by the test's runner as
// QT_SCALE_FACTOR, with the value boxes' glyphs in the X server at the
// screen's size. What the screen shows
// of each window must be its 1:1 rendering scaled, and a real tap at the
// centre of any key, in the screen's pixels, must reach that key.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "support/window_fixture.h"
#include "windows/value_text.h"
#include "windows/x_glyphs.h"

namespace {

xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The window's rectangle on the screen, in the screen's pixels (top-level
// windows are children of the root without a window manager).
QRect DeviceRect(QWidget* w) {
  xcb_connection_t* c = Connection();
  const Reply<xcb_get_geometry_reply_t> g(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_window_t>(w->winId())),
                             nullptr),
      &std::free);
  return g ? QRect(g->x, g->y, g->width, g->height) : QRect();
}

// The screen's pixels in `rect`, as the X server holds them.
QImage ScreenPixels(QRect rect) {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const Reply<xcb_get_image_reply_t> image(
      xcb_get_image_reply(
          c,
          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(rect.x()),
                        static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                        static_cast<uint16_t>(rect.height()), ~0u),
          nullptr),
      &std::free);
  if (!image) return {};
  // 24-bit colour in 32-bit pixels, as QImage's RGB32.
  return QImage(xcb_get_image_data(image.get()), rect.width(), rect.height(), rect.width() * 4,
                QImage::Format_RGB32)
      .copy();
}

// Pixels of `a` with no pixel of `b` near in colour (by `tolerance` in
// each channel) within one pixel around, and the other way round: a text
// edge one size shades a pixel apart from the other is found beside it.
constexpr int kReach = 2;
int Differing(const QImage& a, const QImage& b, int tolerance) {
  const auto near = [tolerance](QRgb p, QRgb q) {
    return std::abs(qRed(p) - qRed(q)) <= tolerance &&
           std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
           std::abs(qBlue(p) - qBlue(q)) <= tolerance;
  };
  const auto foundAround = [&near](const QImage& in, int x, int y, QRgb p) {
    for (int dy = -kReach; dy <= kReach; ++dy)
      for (int dx = -kReach; dx <= kReach; ++dx)
        if (in.valid(x + dx, y + dy) && near(p, in.pixel(x + dx, y + dy))) return true;
    return false;
  };
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      n += !foundAround(b, x, y, a.pixel(x, y)) || !foundAround(a, x, y, b.pixel(x, y));
  return n;
}

}  // namespace

class ScaledTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      if (qEnvironmentVariableIsSet("TARNEX_EXPECT_X")) FAIL() << "not on an X display";
      GTEST_SKIP() << "not on an X display";
    }
    scale = qEnvironmentVariableIsSet("TARNEX_TEST_SCALE")
                ? qEnvironmentVariable("TARNEX_TEST_SCALE").toDouble()
                : 1.0;
    ASSERT_DOUBLE_EQ(qGuiApp->devicePixelRatio(), QtScale(scale)) << "QT_SCALE_FACTOR";
    SetScreenPlace(scale, QPoint(static_cast<int>(std::lround(60 * scale)), 0), std::nullopt);
  }

  // A window at 1:1 as the layout draws it, and the areas of its controls.
  struct Plain {
    QImage image;
    std::vector<std::pair<QString, QRect>> areas;
  };
  static Plain PlainOf(QWidget* w) {
    Plain plain{QImage(w->size(), QImage::Format_RGB32), {{w->objectName(), w->rect()}}};
    plain.image.setDevicePixelRatio(1);
    w->render(&plain.image);
    for (QWidget* c : w->findChildren<QWidget*>())
      if (c->isVisible() && c->width() > 4 && c->height() > 4)
        plain.areas.emplace_back(c->objectName().isEmpty()
                                     ? QString::fromLatin1(c->metaObject()->className()) + " in " +
                                           c->parentWidget()->objectName()
                                     : c->objectName(),
                                 QRect(c->mapTo(w, QPoint()), c->size()));
    return plain;
  }

  // The operator's way through every window, handing each to `seen` as
  // it opens.
  void walkThrough(const std::function<void(QWidget*, const char*)>& seen) {
    start();
    statusFrame();
    seen(main.get(), "the main panel");
    tap("ButtVoedingMode");  // Num
    type("4");
    doubleTap("TbxXval");
    seen(&main->gatencirkel(), "the hole circle");
    tap("ButtGatExit");
    tap("ButtClr");
    type("24");
    doubleTap("TbxRval");
    seen(tandwielen.get(), "the gear strip");
    doubleTap("TbxTandTeMaken");
    seen(&main->deling(), "the arc window");
    tap("ButtBoogKlaar");
    tap("ButtExit");
    doubleTap("TbxPreview");
    seen(diagnose.get(), "the diagnose window");
  }

  // What the screen shows of `w`, brought back to the layout's pixels,
  // against the window at 1:1, control by control: the same but for the
  // edges of text and lines, which each size renders on its own. A control
  // out of place, a picture or a glyph drawn at the wrong size, or one
  // missing, differs over much of its area.
  void expectScaledOnScreen(QWidget* w, const char* what, const Plain& plain) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QRect device = DeviceRect(w);
    const QSize size = plain.image.size();
    EXPECT_NEAR(device.width(), size.width() * scale, 1.5);
    EXPECT_NEAR(device.height(), size.height() * scale, 1.5);
    double worst = 1;
    QString where;
    // A busy machine may hand the server its requests late.
    for (int tries = 0; tries < 20 && worst > kMostDiffering; ++tries) {
      QTest::qWait(50);
      const QImage shown =
          ScreenPixels(device).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      worst = 0;
      for (const auto& [name, r] : plain.areas) {
        const double share =
            static_cast<double>(Differing(shown.copy(r), plain.image.copy(r), 64)) /
            (r.width() * r.height());
        if (share > worst) {
          worst = share;
          where = name;
        }
      }
    }
    std::fprintf(stderr, "%s: worst %.4f in %s\n", what, worst, where.toUtf8().constData());
    EXPECT_LE(worst, kMostDiffering) << "in " << where.toStdString() << " at scale " << scale;
  }

  // A tap through the X server at the centre of `control`, in the screen's
  // pixels; whether it reached the control.
  bool tapsAtCentre(QWidget* control, Tappable* taps) {
    QWidget* window = control->window();
    const QPoint corner = DeviceRect(window).topLeft();
    const QPointF centre = QPointF(inWindow(control, control->rect().center())) + QPointF(0.5, 0.5);
    const double qt = QtScale(scale);
    const QPoint at = corner + QPoint(static_cast<int>(std::floor(centre.x() * qt)),
                                      static_cast<int>(std::floor(centre.y() * qt)));
    int tapped = 0;
    const auto counted = [&tapped] { ++tapped; };
    const QMetaObject::Connection first =
        QObject::connect(&taps->taps(), &TapSignals::clicked, counted);
    const QMetaObject::Connection second =
        QObject::connect(&taps->taps(), &TapSignals::doubleClicked, counted);
    QProcess::execute(
        "xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    (void)QTest::qWaitFor([&tapped] { return tapped > 0; }, 3000);
    QObject::disconnect(first);
    QObject::disconnect(second);
    return tapped == 1;
  }

  // Every tappable control of `window`, with the panel's handlers cut off:
  // a tap opens, closes and changes nothing, so each lands on a still screen.
  std::vector<std::pair<QWidget*, Tappable*>> keysOf(QWidget* window) {
    std::vector<std::pair<QWidget*, Tappable*>> keys;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      auto* t = dynamic_cast<Tappable*>(w);
      if (!t || !w->isVisible()) continue;
      QObject::disconnect(&t->taps(), nullptr, nullptr, nullptr);
      w->setEnabled(true);
      keys.emplace_back(w, t);
    }
    return keys;
  }

  void type(const char* digits) {
    for (const char* c = digits; *c; ++c) tap(std::string("Butt").append(1, *c).c_str());
  }

  // Text drawn at another size differs at its edges, in the small text of
  // the diagnose window over 8 % of a label at 0.814; a key out of place,
  // or a picture or the glyphs at the wrong size, over 20 % and more.
  static constexpr double kMostDiffering = 0.12;
  double scale = 1;
};

TEST_F(ScaledTest, EveryWindowIsItsOneToOneRenderingScaled) {
  if (!XGlyphs::Get()) FAIL() << "the value boxes draw through Qt";
  // Once at the layout's own size, then at the scale.
  std::map<std::string, Plain> plain;
  SetScreenPlace(QtScale(scale), QPoint(static_cast<int>(std::lround(60 * QtScale(scale))), 0),
                 std::nullopt);
  walkThrough([&plain](QWidget* w, const char* what) { plain[what] = PlainOf(w); });
  SetScreenPlace(scale, QPoint(static_cast<int>(std::lround(60 * scale)), 0), std::nullopt);
  walkThrough([this, &plain](QWidget* w, const char* what) {
    expectScaledOnScreen(w, what, plain.at(what));
    // The value boxes draw from the glyph pixmaps at every scale: through
    // Qt each status frame would cost several times as much.
    for (auto* box : w->findChildren<ValueText*>()) {
      if (box->isVisible() && box->isEnabled()) {
        EXPECT_TRUE(box->lastPaintFromGlyphs()) << box->objectName().toStdString();
      }
    }
  });
}

TEST_F(ScaledTest, ATapAtTheCentreOfEveryKeyReachesIt) {
  start();
  std::vector<QWidget*> windows = {main.get(), &main->gatencirkel(), tandwielen.get(),
                                   &main->deling(), diagnose.get()};
  int keys = 0;
  for (QWidget* window : windows) {
    SCOPED_TRACE(window->objectName().toStdString());
    for (QWidget* other : windows)
      if (other != window && other != main.get()) other->hide();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const auto& [control, taps] : keysOf(window)) {
      EXPECT_TRUE(tapsAtCentre(control, taps)) << control->objectName().toStdString();
      ++keys;
    }
  }
  EXPECT_GT(keys, 0);
}
