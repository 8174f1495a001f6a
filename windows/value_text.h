// The value boxes' big digits, drawn from glyph images made once.
//
// Qt's raster engine caches glyphs only up to 64 px; larger ones, like the
// 96 px positions, are filled as outline paths and re-hinted on every paint,
// which made each status frame's repaint costly. A ValueText lays its text
// out as a label does and copies each glyph from an image that the same
// painter call rendered once, at the same sub-pixel offset and colour, so
// the pixels are those of the plain label, also for a text wider than the
// box (centred and cut, as the label cuts it). A disabled box, or one whose
// glyphs would touch each other, draws as a plain label. The images are
// kept in GlyphImages (glyph_images.h), the places of a value's glyphs come
// from its font's table (value_font.h).
//
// A new text repaints only the rectangle around the glyphs that changed (a
// position that counts up mostly changes its last digit or two): less to
// fill, copy and hand to the display server on every redraw.
//
// On an X display a box has an X window of its own and asks the X server to
// copy its glyphs there from pixmaps sent once (x_glyphs.h), so a redraw
// sends a few bytes per changed glyph instead of its pixels; what draws as
// a label is rendered by Qt and sent whole. On a scaled screen the window
// has the screen's pixels, and the glyphs are rendered at its size.
#pragma once

#include <QFont>
#include <QPoint>
#include <QPointF>
#include <QRawFont>
#include <QRegion>
#include <cstdint>
#include <utility>
#include <vector>

#include "windows/glyph_images.h"
#include "windows/widgets.h"

class XGlyphs;

class ValueText : public StaticText {
  Q_OBJECT
 public:
  explicit ValueText(QWidget* parent);

  // Shows `text`, asking a repaint only of the glyphs that changed when
  // both texts are drawn from glyph images, else of the whole box.
  void setValueText(const QString& text);

  // How the last paint went: from glyph images or as a plain label.
  bool lastPaintFromGlyphs() const { return m_fromGlyphs; }
  // Around what the box drew since the last call, in a paint event or, on
  // X, straight for a new text.
  QRect takeDrawn() { return std::exchange(m_drawn, QRect()); }
  // Whether values in `font` are placed from its table of advances and
  // kerning (checked once against the text engine) instead of shaped.
  static bool PlacesValuesFromTable(const QFont& font);

 protected:
  QPaintEngine* paintEngine() const override;
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // The box's own copy of the image: shared with the cache while it is
  // there, kept for this box when the cache drops it.
  struct Placed {
    GlyphImages::Key key;
    GlyphImages::Image glyph;
    QPoint at;
    QRect rect() const { return {at, glyph.image.size()}; }
    bool operator==(const Placed& o) const { return key == o.key && at == o.at; }
  };
  // A glyph that the box's edge cuts, drawn as the label draws it: the
  // engine's coverage at a cut differs from a whole glyph's.
  struct Cut {
    QRawFont font;
    quint32 index = 0;
    QPointF at;
  };
  // The glyphs of a text as laid out for one box look: valid while the
  // text, font, contents and colours stay.
  struct Layout {
    QString text;
    int fontId = -1;
    QRect contents;
    QRgb colour = 0, background = 0;
    bool clipped = false;  // wider than the contents
    std::vector<Placed> placed;
    std::vector<Cut> cut;  // placed too, for the region a new text repaints
  };
  // Lays out the current text into m_layout unless it is still valid, in
  // pixels `scale` times Qt's; false when the box must draw as a plain label.
  bool layOut(qreal scale);
  // Into the box's own X window (x_glyphs.h).
  void paintOnScreen(const QRegion& region);
  // The cue mark over what was painted through Qt.
  void paintMark(const QRegion& area);
  void putAsPainted();
  QRegion m_asPainted;  // to put once Qt can render it
  QRect m_drawn;
  XGlyphs* m_x;  // null: painted through Qt
  std::uint32_t m_xWindow = 0;
  bool m_fromGlyphs = false;
  int m_fontId = -1;      // in GlyphImages; -1 until the first paint
  qreal m_fontScale = 0;  // of m_fontId's font to the box's
  QFont m_deviceFont;
  Layout m_layout;
  bool m_layoutValid = false;
};
