// The value boxes' big digits, drawn from glyph images made once.
//
// Qt's raster engine caches glyphs only up to 64 px; larger ones, like the
// 96 px positions, are filled as outline paths and re-hinted on every paint,
// which made each status frame's repaint costly. A ValueText lays its text
// out as a label does and copies each glyph from an image that the same
// painter call rendered once, at the same sub-pixel offset and colour, so
// the pixels are those of the plain label. A disabled box, or one whose
// glyphs would touch each other, draws as a plain label.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <map>
#include <tuple>

#include "windows/widgets.h"

class ValueText : public StaticText {
  Q_OBJECT
 public:
  explicit ValueText(QWidget* parent);

  // How the last paint went: from glyph images or as a plain label.
  bool lastPaintFromGlyphs() const { return m_fromGlyphs; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool paintGlyphs(QPainter& p);
  bool m_fromGlyphs = false;
};

// One glyph as painted at a sub-pixel position, cropped to its ink. Shared
// by every ValueText: key is font, colour, glyph and the position's fraction
// in 1/64 px.
class GlyphImages {
 public:
  struct Image {
    QImage image;   // premultiplied, transparent around the ink
    QPoint offset;  // of its top-left corner from the whole-pixel position
  };
  static GlyphImages& Shared();
  const Image& get(const QRawFont& font, const QString& fontKey, QRgb colour, quint32 glyph,
                   int x64, int y64);
  std::size_t size() const { return m_images.size(); }

 private:
  using Key = std::tuple<QString, QRgb, quint32, int, int>;
  std::map<Key, Image> m_images;
};
