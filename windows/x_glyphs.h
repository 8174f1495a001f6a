// Value boxes on an X display draw into X windows of their own: each glyph
// image goes to the X server once, as a pixmap, and a redraw asks the server
// to copy it there (a few bytes a glyph) instead of handing it the changed
// pixels through Qt's backing store on every frame. That hand-over, with
// the context switches around it, was most of the panel's drawing cost with
// six axes moving (bench/README.md, the moving-axes figures).
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

#include "windows/glyph_images.h"

class XGlyphs {
 public:
  // Pixmaps kept in the server, the one used longest ago going first: the
  // boxes keep the images they show, so a dropped one can be sent again.
  static constexpr std::size_t kMaxPixmaps = GlyphImages::kMaxImages;

  // The process's, or null where boxes draw through Qt: a display that is
  // not X (offscreen, Wayland), not 24-bit true colour in 32-bit pixels,
  // or TARNEX_QT_PAINT set (to compare both ways with one binary).
  static XGlyphs* Get();

  // Whether `window` can take this server's pixmaps (its depth is the
  // screen's); asks the server once per call.
  bool takes(std::uint32_t window);
  // Requests for `window`, sent together once the event loop is back.
  void fillRegion(std::uint32_t window, QRgb colour, const QRegion& region);
  // The part `clip` of the image `key` at `at`, sending the image first
  // when the server does not hold it.
  void copy(std::uint32_t window, const GlyphImages::Key& key, const QImage& image, QPoint at,
            const QRect& clip);
  // The pixels of `image` (RGB32) at `at`.
  void put(std::uint32_t window, const QImage& image, QPoint at);

  std::size_t pixmaps() const { return m_index.size(); }

 private:
  struct Entry {
    GlyphImages::Key key;
    std::uint32_t pixmap;
  };
  XGlyphs(void* connection, std::uint32_t root, std::uint8_t depth);
  std::uint32_t pixmap(const GlyphImages::Key& key, const QImage& image);
  void putImage(std::uint32_t drawable, const QImage& image, QPoint at);
  void foreground(QRgb colour);
  void flushSoon();

  void* m_c;  // xcb_connection_t, Qt's
  std::uint32_t m_root;
  std::uint8_t m_depth;
  std::uint32_t m_gc = 0;
  QRgb m_foreground = 0;
  std::size_t m_maxPut;  // bytes of image in one request
  bool m_flushPending = false;
  std::list<Entry> m_entries;  // the most recently used first
  std::unordered_map<GlyphImages::Key, std::list<Entry>::iterator, GlyphImages::KeyHash> m_index;
};
