/*
 * Renders single glyphs into small opaque images and keeps a limited number for reuse. get() looks
 * a key up in the hash index: a hit moves its list entry to the front, a miss paints the glyph on
 * a transparent canvas, crops it to its ink and blends it over the background. The index holds
 * iterators into the list, so the two must change together.
 */
#include "windows/glyph_images.h"

#include <QGlyphRun>
#include <QPainter>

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

void GlyphImages::clear() {
  m_index.clear();
  m_entries.clear();
}

bool GlyphImages::contains(int fontId, QRgb colour, QRgb background, quint32 glyph, int x64,
                           int y64) const {
  return m_index.contains(Key{fontId, colour, background, glyph, x64, y64});
}

// Ids are positions in m_fonts, which clear() leaves alone, so an id handed out earlier still
// means the same font.
int GlyphImages::fontId(const QString& fontKey) {
  for (std::size_t i = 0; i < m_fonts.size(); ++i)
    if (m_fonts[i] == fontKey) return static_cast<int>(i);
  m_fonts.push_back(fontKey);
  return static_cast<int>(m_fonts.size() - 1);
}

const GlyphImages::Image& GlyphImages::get(const QRawFont& font, const Key& key) {
  const QRgb colour = key.colour, background = key.background;
  const quint32 glyph = key.glyph;
  const int x64 = key.x64, y64 = key.y64;
  if (const auto it = m_index.find(key); it != m_index.end()) {
    // Splicing relinks the node without copying it, so the iterator in the index stays valid.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->image;
  }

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
    // With area.x() at -3 and x64 at 32, the glyph's origin lands at 3 + 0.5 = 3.5 on the canvas.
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
  // A glyph without ink, such as a space, leaves right at -1; its null image is stored too, so
  // later calls find it.
  if (right >= 0) {
    // Blended over the background as the box's paint would blend it.
    image.image = QImage(right - left + 1, bottom - top + 1, QImage::Format_RGB32);
    image.image.fill(QColor::fromRgba(background));
    QPainter p(&image.image);
    p.drawImage(QPoint(0, 0), canvas, QRect(left, top, image.image.width(), image.image.height()));
    image.offset = area.topLeft() + QPoint(left, top);
  }
  if (m_index.size() >= kMaxImages) {
    // The key is read from the last entry, so the index is erased before that entry goes.
    m_index.erase(m_entries.back().key);
    m_entries.pop_back();
  }
  m_entries.push_front({key, std::move(image)});
  m_index.emplace(key, m_entries.begin());
  return m_entries.front().image;
}
