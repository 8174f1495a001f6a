#include "windows/value_text.h"

#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <vector>

ValueText::ValueText(QWidget* parent) : StaticText(parent) {}

void ValueText::paintEvent(QPaintEvent* e) {
  m_fromGlyphs = layOut();
  if (!m_fromGlyphs) {
    QLabel::paintEvent(e);
    return;
  }
  QPainter p(this);
  const QRect area = e->rect();
  for (const Placed& g : m_layout.placed)
    if (!g.glyph->image.isNull() && area.intersects(g.rect())) p.drawImage(g.at, g.glyph->image);
}

void ValueText::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) {
    m_fontId = -1;
    m_layoutValid = false;
  }
  StaticText::changeEvent(e);
}

void ValueText::setValueText(const QString& t) {
  if (t == text()) return;
  const bool drawnFromGlyphs = m_fromGlyphs && layOut();
  const std::vector<Placed> before = drawnFromGlyphs ? m_layout.placed : std::vector<Placed>{};
  const unsigned generation = GlyphImages::Shared().generation();
  // QLabel repaints the whole box for a new text: not while it is set.
  const bool wasDisabled = testAttribute(Qt::WA_UpdatesDisabled);
  setAttribute(Qt::WA_UpdatesDisabled, true);
  setText(t);
  setAttribute(Qt::WA_UpdatesDisabled, wasDisabled);
  if (!drawnFromGlyphs || !layOut() || GlyphImages::Shared().generation() != generation ||
      before.size() != m_layout.placed.size()) {
    update();
    return;
  }
  QRegion changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (!(before[i] == m_layout.placed[i]))
      changed += QRegion(before[i].rect()) + m_layout.placed[i].rect();
  update(changed);
}

bool ValueText::layOut() {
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
  if (m_fontId < 0) m_fontId = images.fontId(font().key());
  const QRgb colour = brush.color().rgba(), bg = background.color().rgba();
  const QRect r = contentsRect();
  Layout& l = m_layout;
  if (m_layoutValid && l.text == t && l.fontId == m_fontId && l.contents == r &&
      l.colour == colour && l.background == bg && l.generation == images.generation())
    return true;
  m_layoutValid = false;

  // As the label's plain text: one line, centred in the contents, at the top.
  QTextLayout layout(t, font(), this);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(0x01000000);
  layout.endLayout();
  if (line.horizontalAdvance() > r.width()) return false;  // clipped: the label's own way
  const QPointF origin(r.x() + (r.width() - line.horizontalAdvance()) / 2, r.y());

  const QList<QGlyphRun> runs = line.glyphRuns();
  std::size_t count = 0;
  for (const QGlyphRun& run : runs) count += static_cast<std::size_t>(run.glyphIndexes().size());
  if (!images.makeRoom(count)) return false;
  l.placed.clear();
  for (const QGlyphRun& run : runs) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const QRawFont rawFont = run.rawFont();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      // Positions in 1/64 px, cut as the text engine cuts them.
      const QPointF at = origin + positions[i];
      const int x64 = static_cast<int>(at.x() * 64), y64 = static_cast<int>(at.y() * 64);
      const GlyphImages::Image& g =
          images.get(rawFont, m_fontId, colour, bg, glyphs[i], x64 & 63, y64 & 63);
      l.placed.push_back({&g, QPoint(x64 >> 6, y64 >> 6) + g.offset});
    }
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
  l.generation = images.generation();
  m_layoutValid = true;
  return true;
}

GlyphImages& GlyphImages::Shared() {
  static GlyphImages images;
  return images;
}

std::size_t GlyphImages::KeyHash::operator()(const Key& k) const noexcept {
  std::size_t h = static_cast<std::size_t>(k.fontId);
  for (const std::size_t v :
       {std::size_t{k.colour}, std::size_t{k.background}, std::size_t{k.glyph},
        static_cast<std::size_t>(k.x64), static_cast<std::size_t>(k.y64)})
    h = h * 1000003u ^ v;
  return h;
}

bool GlyphImages::makeRoom(std::size_t count) {
  if (m_images.size() + count <= kMaxImages) return true;
  const auto now = std::chrono::steady_clock::now();
  if (count > kMaxImages ||
      (m_lastReset && now - *m_lastReset < std::chrono::seconds(kMinSecondsBetweenResets)))
    return false;
  m_images.clear();
  ++m_generation;
  m_lastReset = now;
  return true;
}

void GlyphImages::clear() {
  m_images.clear();
  ++m_generation;
  m_lastReset.reset();
}

int GlyphImages::fontId(const QString& fontKey) {
  for (std::size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i] == fontKey) return static_cast<int>(i);
  m_fonts.push_back(fontKey);
  return static_cast<int>(m_fonts.size() - 1);
}

const GlyphImages::Image& GlyphImages::get(const QRawFont& font, int fontId, QRgb colour,
                                           QRgb background, quint32 glyph, int x64, int y64) {
  const Key key{fontId, colour, background, glyph, x64, y64};
  auto it = m_images.find(key);
  if (it != m_images.end()) return it->second;

  // Painted with room around the ink for antialiasing and the fraction.
  const QRect area = font.boundingRect(glyph).toAlignedRect().adjusted(-2, -2, 3, 3);
  QImage canvas(area.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    p.setPen(QColor::fromRgba(colour));
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(-area.x() + x64 / 64.0, -area.y() + y64 / 64.0)});
    p.drawGlyphRun(QPointF(0, 0), run);
  }
  // Cropped to the ink.
  int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
  for (int y = 0; y < canvas.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < canvas.width(); ++x) {
      if (qAlpha(row[x]) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  Image image;
  if (right >= 0) {
    // Blended over the background as the box's paint would blend it.
    image.image = QImage(right - left + 1, bottom - top + 1, QImage::Format_RGB32);
    image.image.fill(QColor::fromRgba(background));
    QPainter p(&image.image);
    p.drawImage(QPoint(0, 0), canvas, QRect(left, top, image.image.width(), image.image.height()));
    image.offset = area.topLeft() + QPoint(left, top);
  }
  return m_images.emplace(key, std::move(image)).first->second;
}
