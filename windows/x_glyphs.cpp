/*
 * Draws images and filled regions straight into X windows over the XCB connection that Qt already
 * holds. Get hands out the one instance, or null when the display does not fit; takes tells
 * whether a window can be drawn to and belongs before the first drawing. copy keeps its images as
 * server pixmaps, while put sends its pixels each time. All drawing shares one graphics context,
 * and its requests wait in XCB's buffer for the flush that flushSoon queues.
 */
#include "windows/x_glyphs.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <algorithm>
#include <memory>

namespace {

xcb_connection_t* Connection(void* c) { return static_cast<xcb_connection_t*>(c); }

// 24-bit true colour in 32-bit little-endian pixels: QImage's RGB32 as it is.
bool TakesRgb32(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth != 24)
    return false;
  // With 32 bits a pixel and lines padded to 32 bits, a line is exactly width * 4 bytes, as in an
  // RGB32 QImage, so rows can be sent without repacking.
  bool pixels32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) pixels32 = f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
  if (!pixels32) return false;
  // Only the root window's visual counts; its masks must put red, green and blue where RGB32 has
  // them.
  for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual)
        return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
               v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
  return false;
}

}  // namespace

// The result of the first call is kept for the whole process, null included, so that call has to
// come after the QGuiApplication is made. The environment variable counts as set even when it is
// empty.
XGlyphs* XGlyphs::Get() {
  static const std::unique_ptr<XGlyphs> glyphs = []() -> std::unique_ptr<XGlyphs> {
    if (qEnvironmentVariableIsSet("TARNEX_QT_PAINT") || !qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen || !TakesRgb32(setup, screen)) return nullptr;
    return std::unique_ptr<XGlyphs>(new XGlyphs(c, screen->root, screen->root_depth));
  }();
  return glyphs.get();
}

// The context starts with foreground 0 to agree with m_foreground; otherwise foreground() would
// skip a first change to black. The values have to stand in the order of their mask bits.
XGlyphs::XGlyphs(void* connection, std::uint32_t root, std::uint8_t depth)
    : m_c(connection), m_root(root), m_depth(depth) {
  xcb_connection_t* c = Connection(m_c);
  m_gc = xcb_generate_id(c);
  const std::uint32_t values[] = {0, 0};  // foreground black, no exposure events for copies
  xcb_create_gc(c, m_gc, m_root, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
  // In bytes, less the request's own header.
  m_maxPut = std::size_t{xcb_get_maximum_request_length(c)} * 4 - 64;
}

// Waits for the server's answer. A failed request gives a null reply and so false; replies are
// allocated with malloc, hence std::free.
bool XGlyphs::takes(std::uint32_t window) {
  xcb_connection_t* c = Connection(m_c);
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
  return g && g->depth == m_depth && g->root == m_root;
}

// Drops the alpha byte, so 0xFF000000 and 0 are the same black. The context's foreground must
// change only here, or m_foreground no longer tells what the server has.
void XGlyphs::foreground(QRgb colour) {
  colour &= 0xffffff;
  if (colour == m_foreground) return;
  m_foreground = colour;
  const std::uint32_t value = colour;
  xcb_change_gc(Connection(m_c), m_gc, XCB_GC_FOREGROUND, &value);
}

void XGlyphs::fillRegion(std::uint32_t window, QRgb colour, const QRegion& region) {
  if (region.isEmpty()) return;
  foreground(colour);
  std::vector<xcb_rectangle_t> rects;
  for (const QRect& r : region)
    rects.push_back({static_cast<std::int16_t>(r.x()), static_cast<std::int16_t>(r.y()),
                     static_cast<std::uint16_t>(r.width()),
                     static_cast<std::uint16_t>(r.height())});
  xcb_poly_fill_rectangle(Connection(m_c), window, m_gc, static_cast<std::uint32_t>(rects.size()),
                          rects.data());
  flushSoon();
}

std::uint32_t XGlyphs::pixmap(const GlyphImages::Key& key, const QImage& image) {
  if (const auto it = m_index.find(key); it != m_index.end()) {
    // splice moves the entry to the front without invalidating list iterators, so those held in
    // m_index stay good. On a hit `image` is not looked at: a key must stand for the same pixels
    // each time.
    m_entries.splice(m_entries.begin(), m_entries, it->second);
    return it->second->pixmap;
  }
  xcb_connection_t* c = Connection(m_c);
  if (m_entries.size() >= kMaxPixmaps) {
    // The server handles requests in order, so copies already queued from this pixmap still
    // finish. The index entry goes before the list entry, whose key it needs.
    xcb_free_pixmap(c, m_entries.back().pixmap);
    m_index.erase(m_entries.back().key);
    m_entries.pop_back();
  }
  const std::uint32_t p = xcb_generate_id(c);
  xcb_create_pixmap(c, m_depth, p, m_root, static_cast<std::uint16_t>(image.width()),
                    static_cast<std::uint16_t>(image.height()));
  putImage(p, image, QPoint(0, 0));
  m_entries.push_front({key, p});
  m_index.emplace(key, m_entries.begin());
  return p;
}

void XGlyphs::copy(std::uint32_t window, const GlyphImages::Key& key, const QImage& image,
                   QPoint at, const QRect& clip) {
  // `clip` is in window coordinates. An 8 pixel wide image at x = 10 with a clip from x = 13
  // leaves 5 columns, copied from column 3 of the pixmap.
  const QRect part = QRect(at, image.size()) & clip;
  if (part.isEmpty()) return;
  const std::uint32_t p = pixmap(key, image);
  xcb_copy_area(Connection(m_c), p, window, m_gc, static_cast<std::int16_t>(part.x() - at.x()),
                static_cast<std::int16_t>(part.y() - at.y()), static_cast<std::int16_t>(part.x()),
                static_cast<std::int16_t>(part.y()), static_cast<std::uint16_t>(part.width()),
                static_cast<std::uint16_t>(part.height()));
  flushSoon();
}

void XGlyphs::put(std::uint32_t window, const QImage& image, QPoint at) {
  putImage(window, image, at);
  flushSoon();
}

void XGlyphs::putImage(std::uint32_t drawable, const QImage& source, QPoint at) {
  const QImage image = source.format() == QImage::Format_RGB32
                           ? source
                           : source.convertToFormat(QImage::Format_RGB32);
  const auto line = static_cast<std::size_t>(image.bytesPerLine());
  // A line length of 0 would divide by zero below.
  if (image.isNull() || line == 0) return;
  // In bands that fit a request.
  const int rows = static_cast<int>(std::max<std::size_t>(1, m_maxPut / line));
  for (int y = 0; y < image.height(); y += rows) {
    const int h = std::min(rows, image.height() - y);
    xcb_put_image(Connection(m_c), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, m_gc,
                  static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(h),
                  static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y() + y), 0,
                  m_depth, static_cast<std::uint32_t>(line * static_cast<std::size_t>(h)),
                  image.constScanLine(y));
  }
}

// One write to the server for all the boxes of a frame: their paint events
// come one after another, the flush after the last.
void XGlyphs::flushSoon() {
  // Requests made while a flush is queued go out with it; the flag is cleared when it runs, so the
  // next request queues another.
  if (m_flushPending) return;
  m_flushPending = true;
  QMetaObject::invokeMethod(
      qGuiApp,
      [this] {
        m_flushPending = false;
        xcb_flush(Connection(m_c));
      },
      Qt::QueuedConnection);
}
