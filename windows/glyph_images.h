// The glyph images of the value boxes, shared by every ValueText. At the
// limit the image used longest ago makes room for the new one, so garbage
// positions from a flood cannot fill memory with glyphs at every sub-pixel
// offset, and the boxes keep drawing from images. A box keeps its own copy
// of the images it shows (a QImage is shared, not copied), so a drop here
// never makes a box render, lay out or repaint its glyphs again.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QString>
#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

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
  // About 14 KiB each at 96 px: 3.5 MiB at most, besides the sixty or so
  // the boxes show (they keep those); the rest are recent values' glyphs.
  static constexpr std::size_t kMaxImages = 256;

  static GlyphImages& Shared();
  // A small number for a font key, so that lookups compare integers.
  int fontId(const QString& fontKey);
  // The image, made if it is not there yet; at the limit the one used
  // longest ago goes. The reference is valid until the next get or clear.
  const Image& get(const QRawFont& font, const Key& key);
  const Image& get(const QRawFont& font, int fontId, QRgb colour, QRgb background, quint32 glyph,
                   int x64, int y64) {
    return get(font, Key{fontId, colour, background, glyph, x64, y64});
  }
  bool contains(int fontId, QRgb colour, QRgb background, quint32 glyph, int x64, int y64) const;
  void clear();
  std::size_t size() const { return m_index.size(); }

 private:
  struct Entry {
    Key key;
    Image image;
  };
  std::vector<QString> m_fonts;
  std::list<Entry> m_entries;  // the most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_index;
};
