#include "windows/value_text.h"

#include <QGlyphRun>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "util/event_log.h"
#include "windows/value_font.h"
#include "windows/x_glyphs.h"

namespace {

// Qt's pixels to the screen's, on a scaled screen: outward, so that what
// is drawn covers what Qt asked for.
QRect ToDevice(const QRect& r, qreal s) {
  if (s == 1.0) return r;
  const QPoint from(static_cast<int>(std::floor(r.left() * s)),
                    static_cast<int>(std::floor(r.top() * s)));
  const QPoint to(static_cast<int>(std::ceil((r.right() + 1) * s)),
                  static_cast<int>(std::ceil((r.bottom() + 1) * s)));
  return {from, to - QPoint(1, 1)};
}
QRegion ToDevice(const QRegion& region, qreal s) {
  if (s == 1.0) return region;
  QRegion out;
  for (const QRect& r : region) out += ToDevice(r, s);
  return out;
}
QRect FromDevice(const QRect& r, qreal s) {
  if (s == 1.0) return r;
  const QPoint from(static_cast<int>(std::floor(r.left() / s)),
                    static_cast<int>(std::floor(r.top() / s)));
  const QPoint to(static_cast<int>(std::ceil((r.right() + 1) / s)),
                  static_cast<int>(std::ceil((r.bottom() + 1) / s)));
  return {from, to - QPoint(1, 1)};
}

}  // namespace

ValueText::ValueText(QWidget* parent) : StaticText(parent), m_x(XGlyphs::Get()) {
  if (!m_x) return;
  // An X window of its own that Qt leaves to the box: no backing store, no
  // background fill (the box fills what its glyphs do not cover).
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

QPaintEngine* ValueText::paintEngine() const { return m_x ? nullptr : StaticText::paintEngine(); }

bool ValueText::PlacesValuesFromTable(const QFont& font) {
  return ValueFontFor(GlyphImages::Shared().fontId(font.key()), font) != nullptr;
}

void ValueText::paintEvent(QPaintEvent* e) {
  m_drawn |= e->rect();
  // Qt paints the box elsewhere (grab, render): as without a window.
  if (m_x && !redirected(nullptr) && !sharedPainter()) {
    paintOnScreen(e->region());
    return;
  }
  // Qt leaves the background to a box with a window of its own.
  if (m_x && autoFillBackground())
    QPainter(this).fillRect(e->rect(), palette().brush(backgroundRole()));
  // On a scaled screen Qt paints the label itself at the screen's pixels.
  m_fromGlyphs = devicePixelRatioF() == 1.0 && layOut(1.0);
  if (!m_fromGlyphs) {
    QLabel::paintEvent(e);
    paintMark(e->region());
    return;
  }
  {
    QPainter p(this);
    const QRect area = e->rect();
    if (m_layout.clipped) p.setClipRect(m_layout.contents);
    for (const Placed& g : m_layout.placed)
      if (!g.glyph.image.isNull() && area.intersects(g.rect()) &&
          (!m_layout.clipped || m_layout.contents.contains(g.rect())))
        p.drawImage(g.at, g.glyph.image);
    p.setPen(palette().color(foregroundRole()));
    for (const Cut& c : m_layout.cut) {
      QGlyphRun run;
      run.setRawFont(c.font);
      run.setGlyphIndexes({c.index});
      run.setPositions({c.at});
      p.drawGlyphRun(QPointF(0, 0), run);
    }
  }
  paintMark(e->region());
}

void ValueText::paintMark(const QRegion& area) {
  const QRegion mark = markRegion() & area;
  if (mark.isEmpty()) return;
  QPainter p(this);
  for (const QRect& r : mark) p.fillRect(r, markColour());
}

void ValueText::paintOnScreen(const QRegion& region) {
  const auto window = static_cast<std::uint32_t>(winId());
  if (window != m_xWindow) {
    m_xWindow = window;
    if (!m_x->takes(window)) {
      // A window of another depth than the screen's: through Qt after all.
      event_log::Writef("value box %s: drawn through Qt, its X window is not of the screen's depth",
                        objectName().toUtf8().constData());
      m_x = nullptr;
      setAttribute(Qt::WA_PaintOnScreen, false);
      setAttribute(Qt::WA_OpaquePaintEvent, false);
      setAttribute(Qt::WA_NoSystemBackground, false);
      update();
      return;
    }
  }
  // The box's X window has the screen's pixels: laid out and drawn in them.
  const qreal s = devicePixelRatioF();
  m_fromGlyphs = layOut(s) && m_layout.cut.empty();
  if (!m_fromGlyphs) {
    // As Qt paints it, handed over as one image; Qt renders a widget only
    // outside its paint event, so right after it.
    if (m_asPainted.isEmpty())
      QMetaObject::invokeMethod(this, &ValueText::putAsPainted, Qt::QueuedConnection);
    m_asPainted += region;
    return;
  }
  const QRegion device = ToDevice(region, s);
  const QRect area = device.boundingRect();
  // The mark goes last, over whatever it covers, as in a paint through Qt.
  const QRegion mark = ToDevice(markRegion() & region, s);
  QRegion bare = device - mark;
  for (const Placed& g : m_layout.placed)
    if (!g.glyph.image.isNull() && (!m_layout.clipped || m_layout.contents.contains(g.rect())))
      bare -= g.rect();
  m_x->fillRegion(window, m_layout.background, bare);
  for (const Placed& g : m_layout.placed)
    if (!g.glyph.image.isNull() && (!m_layout.clipped || m_layout.contents.contains(g.rect())))
      m_x->copy(window, g.key, g.glyph.image, g.at, area);
  if (!mark.isEmpty()) m_x->fillRegion(window, markColour().rgba(), mark);
}

void ValueText::putAsPainted() {
  const QRect r = m_asPainted.boundingRect() & rect();
  m_asPainted = QRegion();
  if (!m_x || r.isEmpty()) return;
  const qreal s = devicePixelRatioF();
  const QRect device = ToDevice(r, s);
  QImage image(device.size(), QImage::Format_RGB32);
  image.setDevicePixelRatio(s);
  image.fill(palette().color(backgroundRole()));
  render(&image, QPointF(r.topLeft() - device.topLeft() / s).toPoint(), QRegion(r));
  m_x->put(m_xWindow, image, device.topLeft());
}

void ValueText::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    m_fontId = -1;
    m_fontScale = 0;
    m_layoutValid = false;
  }
  StaticText::changeEvent(e);
}

void ValueText::setValueText(const QString& t) {
  if (t == text()) return;
  // Only the glyphs on screen can be compared: those of the last paint.
  const qreal s = m_x ? devicePixelRatioF() : 1.0;
  const bool drawnFromGlyphs =
      m_fromGlyphs && m_layoutValid && m_layout.text == text() && layOut(s);
  const std::vector<Placed> before = drawnFromGlyphs ? m_layout.placed : std::vector<Placed>{};
  // QLabel repaints the whole box for a new text: not while it is set.
  const bool wasDisabled = testAttribute(Qt::WA_UpdatesDisabled);
  setAttribute(Qt::WA_UpdatesDisabled, true);
  setText(t);
  setAttribute(Qt::WA_UpdatesDisabled, wasDisabled);
  if (!drawnFromGlyphs || !layOut(s) || before.size() != m_layout.placed.size()) {
    update();
    return;
  }
  // One rectangle around all that changed: one image for the display server
  // per box and redraw, not one per glyph (or more, for the bands of a
  // region); cheaper with six axes moving (bench/README.md, the moving-axes figures).
  QRect changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (!(before[i] == m_layout.placed[i])) changed |= before[i].rect() | m_layout.placed[i].rect();
  update(FromDevice(changed, s));
}

bool ValueText::layOut(qreal scale) {
  if (!isEnabled()) return false;
  const QString t = text();
  // The colours the label's own paint would use: palette() is set to the
  // widget's current colour group.
  const QPalette& pal = palette();
  const QBrush& brush = pal.brush(foregroundRole());
  const QBrush& background = pal.brush(backgroundRole());
  if (t.isEmpty() || brush.style() != Qt::SolidPattern) return false;
  // Glyph images carry the background: only over a plain, filled one.
  if (!autoFillBackground() || background.style() != Qt::SolidPattern || !background.isOpaque())
    return false;

  GlyphImages& images = GlyphImages::Shared();
  if (m_fontId < 0 || m_fontScale != scale) {
    // The glyphs rendered at the screen's size, not stretched.
    m_deviceFont = font();
    if (scale != 1.0) {
      if (m_deviceFont.pixelSize() > 0)
        m_deviceFont.setPixelSize(static_cast<int>(std::lround(m_deviceFont.pixelSize() * scale)));
      else
        m_deviceFont.setPointSizeF(m_deviceFont.pointSizeF() * scale);
    }
    m_fontId = images.fontId(m_deviceFont.key());
    m_fontScale = scale;
  }
  const QRgb colour = brush.color().rgba(), bg = background.color().rgba();
  const QRect logical = contentsRect();
  const QRect r = scale == 1.0 ? logical
                               : QRect(static_cast<int>(std::lround(logical.x() * scale)),
                                       static_cast<int>(std::lround(logical.y() * scale)),
                                       static_cast<int>(std::lround(logical.width() * scale)),
                                       static_cast<int>(std::lround(logical.height() * scale)));
  Layout& l = m_layout;
  if (m_layoutValid && l.text == t && l.fontId == m_fontId && l.contents == r &&
      l.colour == colour && l.background == bg)
    return true;
  m_layoutValid = false;

  // As the label's plain text: one line, centred in the contents, at the top.
  const ValueFont* vf = ValueFontFor(m_fontId, m_deviceFont);
  std::optional<Line> line = vf ? vf->place(t) : std::nullopt;
  if (!line) line = ShapeLine(t, m_deviceFont);
  // Wider than the box: centred all the same and cut at the contents, as
  // the label cuts its text.
  const bool clipped = line->advance > r.width();
  // More glyphs than the cache holds: drawn as a plain label.
  if (line->glyphs.size() > GlyphImages::kMaxImages) return false;
  const QPointF origin(r.x() + (r.width() - line->advance) / 2, r.y());
  // The images on screen are reused as they are: a glyph that stays is
  // neither rendered again nor repainted, whatever the cache dropped.
  std::vector<Placed> shown;
  shown.swap(l.placed);
  l.cut.clear();
  // Positions in 1/64 px, cut as the text engine cuts them: the line's
  // start towards zero first (left of the box it is negative), then each
  // glyph's place in the line.
  const int origin64 = static_cast<int>(origin.x() * 64);
  for (const Line::Glyph& glyph : line->glyphs) {
    const int x64 = origin64 + static_cast<int>(glyph.position.x() * 64);
    const int y64 = static_cast<int>((origin.y() + glyph.position.y()) * 64);
    const GlyphImages::Key key{m_fontId, colour, bg, glyph.index, x64 & 63, y64 & 63};
    const auto same =
        std::find_if(shown.begin(), shown.end(), [&key](const Placed& p) { return p.key == key; });
    const GlyphImages::Image g = same != shown.end() ? same->glyph : images.get(glyph.font, key);
    l.placed.push_back({key, g, QPoint(x64 >> 6, y64 >> 6) + g.offset});
    const QRect ink = l.placed.back().rect();
    if (clipped && !g.image.isNull() && r.intersects(ink) && !r.contains(ink))
      l.cut.push_back({glyph.font, glyph.index, QPointF(x64 / 64.0, y64 / 64.0)});
  }
  // Ink of neighbours in one pixel blends differently from one outline.
  for (std::size_t i = 0; i < l.placed.size(); ++i) {
    const QRect a = l.placed[i].rect();
    for (std::size_t j = i + 1; j < l.placed.size(); ++j)
      if (a.intersects(l.placed[j].rect())) return false;
  }
  l.text = t;
  l.fontId = m_fontId;
  l.contents = r;
  l.colour = colour;
  l.background = bg;
  l.clipped = clipped;
  m_layoutValid = true;
  return true;
}
