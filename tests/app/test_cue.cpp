// The cue "shape" as an operator without red-green vision sees it: the
// panel's picture run through the deuteranopia and protanopia simulations
// (Machado, Oliveira and Fernandes 2009, severity 1.0, on linear RGB), and
// each state the colours tell must still stand apart from the one it is
// told from, by its mark: in the band the mark takes, enough pixels of the
// two pictures differ in lightness by a contrast of 3:1 or more. Hue alone
// does not count. With the cue "colour" the panel looks as it always did.
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "support/window_fixture.h"
#include "windows/value_text.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

// Machado et al. 2009, severity 1.0.
constexpr Matrix kDeuteranopia = {{{0.367322, 0.860646, -0.227968},
                                   {0.280085, 0.672501, 0.047413},
                                   {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kProtanopia = {{{0.152286, 1.052583, -0.204868},
                                 {0.114503, 0.786281, 0.099216},
                                 {-0.003882, -0.048116, 1.051998}}};

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int Encoded(double linear) {
  const double c = std::clamp(linear, 0.0, 1.0);
  const double e = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return static_cast<int>(std::lround(e * 255));
}

QImage Simulated(const QImage& picture, const Matrix& m) {
  QImage out = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const double rgb[3] = {Linear(qRed(line[x])), Linear(qGreen(line[x])),
                             Linear(qBlue(line[x]))};
      int to[3];
      for (int i = 0; i < 3; ++i)
        to[i] = Encoded(m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2]);
      line[x] = qRgb(to[0], to[1], to[2]);
    }
  }
  return out;
}

// Relative luminance, and the contrast of two of them (WCAG).
double Luminance(QRgb c) {
  return 0.2126 * Linear(qRed(c)) + 0.7152 * Linear(qGreen(c)) + 0.0722 * Linear(qBlue(c));
}
double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of the band just inside `a` and `b` (two controls of one size)
// whose pixels differ by a contrast of 3:1 or more.
double BandDiffering(const QImage& pictureA, QRect a, const QImage& pictureB, QRect b) {
  EXPECT_EQ(a.size(), b.size());
  const int k = TapLabel::kMarkWidth;
  int band = 0, differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (x >= k && y >= k && x < a.width() - k && y < a.height() - k) continue;
      ++band;
      differing += Contrast(pictureA.pixel(a.topLeft() + QPoint(x, y)),
                            pictureB.pixel(b.topLeft() + QPoint(x, y))) >= 3.0;
    }
  return band ? double(differing) / band : 0;
}

// A dashed frame against none differs in its dashes, a solid one against a
// dashed one in the gaps: at least this share either way.
constexpr double kMarked = 0.3;

class CueTest : public UiTest {
 protected:
  // The panel in the state `steps` leave it in, with the cue; its picture
  // and where each control lies in it.
  struct Shot {
    QImage picture;
    std::function<QRect(const char*)> rect;
  };
  Shot shoot(Cue cue, const std::function<void()>& steps) {
    start();
    main->setCue(cue);
    steps();
    main->redrawAll();
    const QImage picture = main->grab().toImage();
    return {picture, [this](const char* name) {
              QWidget* w = control(name);
              return QRect(w->mapTo(main.get(), QPoint(0, 0)), w->size());
            }};
  }
};

}  // namespace

TEST_F(CueTest, EveryColouredStateStandsApartWithoutRedGreen) {
  const auto live = [this] { statusFrame(); };
  const auto stale = [] {};
  const auto open = [this] {
    statusFrame();
    tap("ButtVoedingMode");  // Num: the keypad and Abs/Rel come on, the choice open
  };
  const auto abs = [&] {
    open();
    tap("ButtAbsolute");
  };
  const auto save = [&] {
    open();
    tap("ButtSave");
  };
  struct Side {
    std::function<void()> state;
    const char* control;
  };
  const struct {
    const char* what;
    Side a, b;
  } cases[] = {
      {"the active axis against Y", {live, "TbxXval"}, {live, "TbxYval"}},
      {"the active axis against Z", {live, "TbxXval"}, {live, "TbxZval"}},
      {"the active axis against D", {live, "TbxXval"}, {live, "TbxDval"}},
      {"the active axis against R", {live, "TbxXval"}, {live, "TbxRval"}},
      {"the active axis against S", {live, "TbxXval"}, {live, "TbxSval"}},
      {"the active axis against its stale look", {live, "TbxXval"}, {stale, "TbxXval"}},
      {"a stale position against a live one", {stale, "TbxYval"}, {live, "TbxYval"}},
      {"the chosen Abs against Rel", {abs, "ButtAbsolute"}, {abs, "ButtRelative"}},
      {"the open choice against the chosen Abs", {open, "ButtAbsolute"}, {abs, "ButtAbsolute"}},
      {"the open choice against the Rel not chosen", {open, "ButtRelative"}, {abs, "ButtRelative"}},
      {"a slot digit awaited against at rest", {save, "Butt7"}, {open, "Butt7"}},
      {"a slot letter awaited against at rest", {save, "ButtX"}, {open, "ButtX"}},
  };
  const struct {
    const char* name;
    const Matrix& matrix;
  } visions[] = {{"deuteranopia", kDeuteranopia}, {"protanopia", kProtanopia}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Cue cue : {Cue::Shape, Cue::Colour}) {
      const Shot a = shoot(cue, c.a.state);
      const Shot b = shoot(cue, c.b.state);
      for (const auto& v : visions) {
        SCOPED_TRACE(v.name);
        const double differing = BandDiffering(Simulated(a.picture, v.matrix), a.rect(c.a.control),
                                               Simulated(b.picture, v.matrix), b.rect(c.b.control));
        if (cue == Cue::Shape) {
          EXPECT_GE(differing, kMarked) << "the mark does not show";
        } else {
          // The colours alone: this is what the cue "shape" is for.
          EXPECT_LT(differing, kMarked) << "told apart without a mark";
        }
      }
    }
  }
}

// The default look, and the cue "colour" set on purpose, draw the golden
// picture of the panel at start: not a pixel changed.
TEST_F(CueTest, TheColourCueIsThePanelAsItWas) {
  const QImage golden(QString::fromLocal8Bit(qgetenv("TARNEX_SOURCE_DIR")) + "/docs/panel.png");
  ASSERT_FALSE(golden.isNull());
  for (const bool set : {false, true}) {
    SCOPED_TRACE(set ? "Cue=colour" : "no cue set");
    start();
    if (set) main->setCue(Cue::Colour);
    main->redrawAll();
    const QImage shot = main->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot, golden.convertToFormat(QImage::Format_RGB32));
  }
}

// A mark comes and goes with its state, and the value boxes draw it through
// the glyph images as well as through Qt's own paint.
TEST_F(CueTest, MarksFollowTheStateTheyTell) {
  start();
  main->setCue(Cue::Shape);
  const auto mark = [this](const char* name) {
    return static_cast<TapLabel*>(control(name))->mark();
  };
  EXPECT_EQ(mark("TbxXval"), Mark::DashedFrame);  // stale until the controller answers
  statusFrame();
  EXPECT_EQ(mark("TbxXval"), Mark::Frame);
  EXPECT_EQ(mark("TbxYval"), Mark::None);
  tap("TbxYval");
  EXPECT_EQ(mark("TbxXval"), Mark::None);
  EXPECT_EQ(mark("TbxYval"), Mark::Frame);
  main->setCue(Cue::Colour);
  EXPECT_EQ(mark("TbxYval"), Mark::None);

  main->setCue(Cue::Shape);
  auto* box = qobject_cast<ValueText*>(control("TbxYval"));
  ASSERT_TRUE(box);
  const QImage drawn = box->grab().toImage();
  EXPECT_TRUE(box->lastPaintFromGlyphs());
  // The frame's corners and the middle of each edge are white, the inside
  // just within it black.
  const int w = box->width(), h = box->height(), k = TapLabel::kMarkWidth;
  for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, h - 1), QPoint(w / 2, k - 1),
                         QPoint(k - 1, h / 2), QPoint(w - k, h / 2), QPoint(w / 2, h - k)})
    EXPECT_EQ(drawn.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
  for (const QPoint p : {QPoint(k, k), QPoint(w - k - 1, h - k - 1)})
    EXPECT_EQ(drawn.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
}
