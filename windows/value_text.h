// The value boxes' big digits, drawn from glyph images made once.
//
// Qt's raster engine caches glyphs only up to 64 px; larger ones, like the
// 96 px positions, are filled as outline paths and re-hinted on every paint,
// which made each status frame's repaint costly. A ValueText lays its text
// out as a label does and copies each glyph from an image that the same
// painter call rendered once, at the same sub-pixel offset and colour, so
// the pixels are those of the plain label. A disabled box, or one whose
// glyphs would touch each other, draws as a plain label; so does any box
// while the images are at their limit (garbage positions from a flood
// would otherwise fill memory with glyphs at every sub-pixel offset).
//
// A new text repaints only the glyphs that changed (a position that counts
// up mostly changes its last digit or two): less to fill, copy and hand to
// the display server on every redraw.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

#include "windows/widgets.h"

// One glyph as painted at a sub-pixel position over the box's background,
// cropped to its ink. Shared by every ValueText: key is font, colours, glyph
// and the position's fraction in 1/64 px. The image is opaque (the
// background blended in once), so that drawing it is a plain copy.
class GlyphImages {
 public:
  struct Image {
    QImage image;   // opaque, background around the ink
    QPoint offset;  // of its top-left corner from the whole-pixel position
  };
  // About 14 KiB each at 96 px: 3.5 MiB at most. The boxes show some
  // sixty at a time; the rest are the glyphs of recent values.
  static constexpr std::size_t kMaxImages = 256;

  static GlyphImages& Shared();
  // A small number for a font key, so that lookups compare integers.
  int fontId(const QString& fontKey);
  // The image, made if it is not there yet; at the limit the one used
  // longest ago goes. References stay valid while generation() stays.
  const Image& get(const QRawFont& font, int fontId, QRgb colour, QRgb background, quint32 glyph,
                   int x64, int y64);
  bool contains(int fontId, QRgb colour, QRgb background, quint32 glyph, int x64, int y64) const;
  void clear();
  std::size_t size() const { return m_index.size(); }
  // Counts the drops: images got before a change may be gone.
  unsigned generation() const { return m_generation; }

 private:
  struct Key {
    int fontId;
    QRgb colour, background;
    quint32 glyph;
    int x64, y64;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const noexcept;
  };
  struct Entry {
    Key key;
    Image image;
  };
  std::vector<QString> m_fonts;
  std::list<Entry> m_entries;  // the most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_index;
  unsigned m_generation = 0;
};

class ValueText : public StaticText {
  Q_OBJECT
 public:
  explicit ValueText(QWidget* parent);

  // Shows `text`, asking a repaint only of the glyphs that changed when
  // both texts are drawn from glyph images, else of the whole box.
  void setValueText(const QString& text);

  // How the last paint went: from glyph images or as a plain label.
  bool lastPaintFromGlyphs() const { return m_fromGlyphs; }
  // Whether values in `font` are placed from its table of advances and
  // kerning (checked once against the text engine) instead of shaped.
  static bool PlacesValuesFromTable(const QFont& font);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  struct Placed {
    const GlyphImages::Image* glyph;
    QPoint at;
    QRect rect() const { return {at, glyph->image.size()}; }
    bool operator==(const Placed&) const = default;
  };
  // The glyphs of a text as laid out for one box look: valid while the
  // text, font, contents, colours and the images' generation stay.
  struct Layout {
    QString text;
    int fontId = -1;
    QRect contents;
    QRgb colour = 0, background = 0;
    unsigned generation = 0;
    std::vector<Placed> placed;
  };
  // Lays out the current text into m_layout unless it is still valid;
  // false when the box must draw as a plain label.
  bool layOut();
  bool m_fromGlyphs = false;
  int m_fontId = -1;  // in GlyphImages; -1 until the first paint
  Layout m_layout;
  bool m_layoutValid = false;
};
