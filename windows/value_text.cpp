#include "windows/value_text.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyleOption>
#include <QTextLayout>
#include <vector>

ValueText::ValueText(QWidget* parent) : StaticText(parent) {}

void ValueText::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  m_fromGlyphs = isEnabled() && paintGlyphs(p);
  if (m_fromGlyphs) return;
  p.end();
  QLabel::paintEvent(e);
}

bool ValueText::paintGlyphs(QPainter& p) {
  const QString t = text();
  QStyleOption opt;
  opt.initFrom(this);
  const QBrush brush = opt.palette.brush(foregroundRole());
  if (t.isEmpty() || brush.style() != Qt::SolidPattern) return t.isEmpty();

  // As the label's plain text: one line, centred in the contents, at the top.
  QTextLayout layout(t, font(), this);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(0x01000000);
  layout.endLayout();
  const QRect r = contentsRect();
  if (line.horizontalAdvance() > r.width()) return false;  // clipped: the label's own way
  const QPointF origin(r.x() + (r.width() - line.horizontalAdvance()) / 2, r.y());

  struct Placed {
    const GlyphImages::Image* glyph;
    QPoint at;
  };
  std::vector<Placed> placed;
  GlyphImages& images = GlyphImages::Shared();
  const QString fontKey = font().key();
  for (const QGlyphRun& run : line.glyphRuns()) {
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      // Positions in 1/64 px, cut as the text engine cuts them.
      const QPointF at = origin + positions[i];
      const int x64 = static_cast<int>(at.x() * 64), y64 = static_cast<int>(at.y() * 64);
      const GlyphImages::Image& g =
          images.get(run.rawFont(), fontKey, brush.color().rgba(), glyphs[i], x64 & 63, y64 & 63);
      placed.push_back({&g, QPoint(x64 >> 6, y64 >> 6) + g.offset});
    }
  }
  // Ink of neighbours in one pixel blends differently from one outline.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const QRect a(placed[i].at, placed[i].glyph->image.size());
    for (std::size_t j = i + 1; j < placed.size(); ++j)
      if (a.intersects(QRect(placed[j].at, placed[j].glyph->image.size()))) return false;
  }
  for (const Placed& g : placed)
    if (!g.glyph->image.isNull()) p.drawImage(g.at, g.glyph->image);
  return true;
}

GlyphImages& GlyphImages::Shared() {
  static GlyphImages images;
  return images;
}

const GlyphImages::Image& GlyphImages::get(const QRawFont& font, const QString& fontKey,
                                           QRgb colour, quint32 glyph, int x64, int y64) {
  const Key key{fontKey, colour, glyph, x64, y64};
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
    image.image = canvas.copy(left, top, right - left + 1, bottom - top + 1);
    image.offset = area.topLeft() + QPoint(left, top);
  }
  return m_images.emplace(key, std::move(image)).first->second;
}
