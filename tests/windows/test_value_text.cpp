// The value boxes' glyph images against the plain label they replace, in a
// process of their own: Qt re-hints the outline path's glyphs on every paint,
// and its result for a glyph can change once other glyphs were drawn, so
// the comparison holds for a fresh process, as at the panel's start. Run
// offscreen and again on an X display, where the boxes draw through the
// X server.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "support/log_capture.h"
#include "windows/value_text.h"
#include "windows/widgets.h"
#include "windows/x_glyphs.h"

namespace {

// A value box as laid out on the panel, of either kind.
template <typename Label>
QImage Render(const QString& text, Color fg, QSize size) {
  Label l(nullptr);
  l.setFont(ArialPx(96, false));
  l.resize(size);
  ControlView view{text.toStdString(), clBlack, fg};
  ShowControl(&l, view, nullptr);
  const QImage shot = l.grab().toImage();
  if constexpr (std::is_same_v<Label, ValueText>) {
    EXPECT_TRUE(l.lastPaintFromGlyphs());
  }
  return shot;
}

}  // namespace

TEST(ValueText, GlyphImagesGiveThePlainLabelsPixels) {
  struct Box {
    QSize size;
    std::vector<const char*> texts;
  };
  const Box boxes[] = {
      {{452, 110},
       {"+000.000", "-001.000", "+123.456", "-987.654", "+090.000", "-000.001", "+888.888",
        "+111.111", "-710.117",
        // Beyond the box: a status position is an int32 of micrometres.
        "+1000.000", "-1000.000", "+2147483.647", "-2147483.648", "+0012345.678"}},
      {{207, 110}, {"005", "050", "500", "123"}},  // the feed rate
  };
  const Color colours[] = {clLime, clRed, clMedGray, clGray, clWhite};
  for (const Box& box : boxes) {
    const QSize size = box.size;
    for (const char* text : box.texts) {
      for (const Color fg : colours) {
        SCOPED_TRACE(std::string(text) + " in " + ToQColor(fg).name().toStdString() + " at " +
                     std::to_string(size.width()));
        const QImage plain = Render<StaticText>(text, fg, size);
        const QImage glyphs = Render<ValueText>(text, fg, size);
        ASSERT_EQ(glyphs.size(), plain.size());
        int differing = 0;
        for (int y = 0; y < plain.height(); ++y)
          for (int x = 0; x < plain.width(); ++x)
            differing += glyphs.pixel(x, y) != plain.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // The same pixels for the wrong reason (no text at all) would pass too.
        EXPECT_NE(plain, Render<StaticText>("", fg, size));
      }
    }
  }
  // From the table, not shaped anew: the pixels above came that way.
  EXPECT_TRUE(ValueText::PlacesValuesFromTable(ArialPx(96, false)));
}

// Garbage positions (a flood from the controller's address), or a day of
// moving, bring glyphs at many sub-pixel offsets: the images stop at their
// limit, the one used longest ago making room, and boxes keep drawing from
// images with the plain label's pixels.
namespace {
// Stand-in images told apart by their colour, in a font of their own.
struct StandIns {
  GlyphImages& images = GlyphImages::Shared();
  QRawFont font = QRawFont::fromFont(ArialPx(96, false));
  quint32 eight = font.glyphIndexesForString("8").value(0);
  int id = images.fontId(QStringLiteral("stand-ins"));
  static QRgb colour(std::size_t i) { return static_cast<QRgb>(0xff000001u + i); }
  // Fills the cache with them, made in this order: every other image goes.
  void fill() {
    for (std::size_t i = 0; i < GlyphImages::kMaxImages; ++i)
      images.get(font, id, colour(i), 0xff000000, eight, 0, 0);
  }
};
}  // namespace

TEST(ValueText, AtTheLimitTheImageUsedLongestAgoMakesRoom) {
  StandIns s;
  s.images.clear();
  s.fill();
  ASSERT_EQ(s.images.size(), GlyphImages::kMaxImages);
  s.images.get(s.font, s.id, s.colour(0), 0xff000000, s.eight, 0, 0);  // the oldest, used again

  const QImage shot = Render<ValueText>("+123.456", clLime, {452, 110});
  EXPECT_EQ(s.images.size(), GlyphImages::kMaxImages);
  const auto has = [&s](std::size_t i) {
    return s.images.contains(s.id, s.colour(i), 0xff000000, s.eight, 0, 0);
  };
  EXPECT_TRUE(has(0));
  EXPECT_FALSE(has(1));
  EXPECT_TRUE(has(GlyphImages::kMaxImages - 1));
  EXPECT_EQ(shot, Render<StaticText>("+123.456", clLime, {452, 110}));
  s.images.clear();
}

namespace {
// A value box on the screen as on the panel, drawn from glyph images.
void ShowBox(ValueText& box, const ControlView& shown, QSize size) {
  box.setFont(ArialPx(96, false));
  box.setGeometry(QRect(QPoint(60, 0), size));
  ShowControl(&box, shown, nullptr);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  ASSERT_TRUE(QTest::qWaitFor([&] { return box.lastPaintFromGlyphs(); }, 2000));
}
}  // namespace

// A new text repaints the glyphs that changed and nothing else, and the
// screen then shows what a whole paint of the new text shows.
TEST(ValueText, ANewTextRepaintsOnlyTheGlyphsThatChanged) {
  const QSize size(452, 110);
  ValueText box(nullptr);
  ControlView shown{"+123.458", clBlack, clLime};
  ASSERT_NO_FATAL_FAILURE(ShowBox(box, shown, size));

  const struct {
    const char* to;
    int maxWidth;            // of the repainted area, in pixels
    bool cacheFull = false;  // every image on screen dropped from the cache first
  } changes[] = {
      {"+123.451", 70},                           // a narrower last digit: the old ink goes too
      {"+123.452", 70, true}, {"+123.461", 140},  // two digits
      {"-123.461", 452},                          // a narrower sign moves every glyph
      {"-000.000", 452},      {"+888.888", 452},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(std::string(shown.text) + " to " + c.to);
    if (c.cacheFull) StandIns().fill();
    box.takeDrawn();
    const ControlView before = shown;
    shown.text = c.to;
    ShowControl(&box, shown, &before);
    QRect drawn;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(drawn |= box.takeDrawn()).isEmpty(); }, 2000));
    QTest::qWait(20);  // anything more the change would draw
    drawn |= box.takeDrawn();
    EXPECT_TRUE(box.lastPaintFromGlyphs());
    EXPECT_LE(drawn.width(), c.maxWidth);
    const QImage screen = box.screen()->grabWindow(box.winId()).toImage();
    EXPECT_EQ(screen.convertToFormat(QImage::Format_RGB32),
              Render<ValueText>(c.to, clLime, size).convertToFormat(QImage::Format_RGB32));
  }
}

// On an X display a box draws into a window of its own from glyph pixmaps
// the X server holds. Whatever it draws as (glyphs, a label when disabled
// or wider than the box) and however its window was spoilt (covered, its
// pixmaps dropped for newer ones), the screen shows what Qt paints.
TEST(ValueText, OnAnXDisplayTheScreenShowsWhatQtPaints) {
  XGlyphs* x = XGlyphs::Get();
  if (!x && qEnvironmentVariableIsSet("TARNEX_EXPECT_X")) FAIL() << "boxes draw through Qt on X";
  if (!x) GTEST_SKIP() << "not on an X display";
  const QSize size(452, 110);
  ValueText box(nullptr);
  ControlView shown{"+123.458", clBlack, clLime};
  ASSERT_NO_FATAL_FAILURE(ShowBox(box, shown, size));
  EXPECT_GT(x->pixmaps(), 0u);

  // Another window over the box, gone again: the box paints what it covered.
  const auto uncover = [&box] {
    QWidget cover;
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::white));
    cover.setGeometry(box.geometry());
    cover.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
  };
  // The server's pixmaps taken by others, the box's own among them.
  const auto dropPixmaps = [&box, x] {
    StandIns s;
    const QImage dot(1, 1, QImage::Format_RGB32);
    for (std::size_t i = 0; i < XGlyphs::kMaxPixmaps; ++i)
      x->copy(static_cast<std::uint32_t>(box.winId()), {s.id, s.colour(i), 0, s.eight, 0, 0}, dot,
              QPoint(0, 0), QRect(0, 0, 1, 1));
    EXPECT_EQ(x->pixmaps(), XGlyphs::kMaxPixmaps);
  };
  enum class Spoil { No, Covered, PixmapsDroppedAndCovered };
  const struct {
    const char* text;
    bool enabled = true;
    Spoil spoil = Spoil::No;
  } cases[] = {
      {"+123.451"},
      {"+123.451", true, Spoil::Covered},
      {"+123.451", true, Spoil::PixmapsDroppedAndCovered},
      {"-2147483.648"},  // wider than the box: drawn as the label draws it
      {"+000.000"},
      {"+000.000", false},  // disabled: the style's grey label
      {"+000.000", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.enabled ? "" : ", disabled") +
                 (c.spoil != Spoil::No ? ", spoilt" : ""));
    const ControlView before = shown;
    shown.text = c.text;
    ShowControl(&box, shown, &before);
    box.setEnabled(c.enabled);
    if (c.spoil == Spoil::PixmapsDroppedAndCovered) dropPixmaps();
    if (c.spoil != Spoil::No) uncover();
    QTest::qWait(100);
    const QImage screen = box.screen()->grabWindow(box.winId()).toImage();
    const QImage painted = box.grab().toImage();
    EXPECT_EQ(screen.convertToFormat(QImage::Format_RGB32),
              painted.convertToFormat(QImage::Format_RGB32));
  }
  EXPECT_EQ(x->pixmaps(), XGlyphs::kMaxPixmaps);
}

// A tap in a touch window leaves the X input focus where it was. Qt asks the
// server for the focus, and waits for its answer, on a press in a window
// that may take the focus but does not hold it, as a value box's own X
// window never does: a round trip on the thread that sends the command
// frames. Tapped for real, through the X server (xdotool).
TEST(ValueText, ATapInATouchWindowLeavesTheXFocusAlone) {
  const bool onX = QGuiApplication::platformName() == "xcb";
  if (!onX && qEnvironmentVariableIsSet("TARNEX_EXPECT_X")) FAIL() << "not on the X display";
  if (!onX) GTEST_SKIP() << "not on an X display";
  xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const auto focus = [c] {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = r ? r->focus : XCB_NONE;
    std::free(r);
    return w;
  };

  QWidget window(nullptr, kTouchWindowFlags);
  window.setGeometry(60, 0, 700, 300);
  auto* box = new ValueText(&window);
  box->setFont(ArialPx(96, false));
  box->setGeometry(10, 10, 452, 110);
  auto* key = new TouchLabel(&window, TouchLabel::Placement::Centre);
  key->setGeometry(500, 10, 72, 72);
  ShowControl(box, {"+123.458", clBlack, clLime}, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const xcb_window_t before = focus();

  const struct {
    Tappable* control;
    QPoint at;
  } taps[] = {{box, {200, 60}}, {key, {536, 46}}, {box, {100, 60}}};
  for (const auto& t : taps) {
    SCOPED_TRACE(t.control == box ? "the value box" : "a key");
    int tapped = 0;
    const QMetaObject::Connection counted =
        QObject::connect(&t.control->taps(), &TapSignals::clicked, [&tapped] { ++tapped; });
    QProcess::execute("xdotool",
                      {"mousemove", "--window", QString::number(window.winId()),
                       QString::number(t.at.x()), QString::number(t.at.y()), "click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&tapped] { return tapped == 1; }, 5000));
    QObject::disconnect(counted);
    EXPECT_EQ(focus(), before);
  }
}

// A box whose X window cannot take the server's pixmaps (a window of another
// depth, as inside a translucent window) draws through Qt, says so once in
// the log, and the screen still shows its text.
TEST(ValueText, ABoxThatCannotUseThePixmapsSaysSoOnceAndStillShows) {
  if (!XGlyphs::Get()) GTEST_SKIP() << "not on an X display";
  LogCapture log;
  QWidget window;
  window.setAttribute(Qt::WA_TranslucentBackground);
  window.setGeometry(60, 0, 452, 110);
  ValueText box(&window);
  box.setObjectName(QStringLiteral("TbxXval"));
  box.setFont(ArialPx(96, false));
  box.setGeometry(0, 0, 452, 110);
  ControlView shown{"+123.458", clBlack, clLime};
  ShowControl(&box, shown, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  if (window.windowHandle()->format().alphaBufferSize() <= 0)
    GTEST_SKIP() << "this X server gives no window of another depth";
  for (const char* text : {"+123.459", "+000.001"}) {
    const ControlView before = shown;
    shown.text = text;
    ShowControl(&box, shown, &before);
    QTest::qWait(100);
  }
  EXPECT_EQ(log.matching("value box TbxXval: drawn through Qt").size(), 1u);
  const QImage painted = QGuiApplication::primaryScreen()
                             ->grabWindow(0, 60, 0, 452, 110)
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
  int lime = 0;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) lime += painted.pixel(x, y) == 0xFF00FF00u;
  EXPECT_GT(lime, 500);
}
