/*
 * Stamps X Damage events as they arrive and answers questions about when the screen changed. The
 * constructor connects, puts one damage object on the root window and starts a thread that runs
 * receive(), which appends to m_damage. times(), forget() and checkChildWindow() work on the same
 * list from the caller's thread, so m_mutex guards each access. The destructor raises m_stop and
 * joins before it disconnects, because the thread uses the connection until it returns.
 */
#include "damage_watch.h"

#include <poll.h>
#include <xcb/damage.h>

#include <algorithm>
#include <cstdlib>

namespace bench {

DamageWatch::DamageWatch(const std::string& display) {
  int screenNumber = 0;
  m_c = xcb_connect(display.c_str(), &screenNumber);
  if (xcb_connection_has_error(m_c)) Die("cannot connect to the X display " + display);
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(m_c, &xcb_damage_id);
  if (!ext || !ext->present) Die("the X server on " + display + " has no Damage extension");
  // The server assigns an extension's event codes at run time, so receive() adds this base to
  // XCB_DAMAGE_NOTIFY to recognise its events.
  m_firstEvent = ext->first_event;
  // The client must tell its version before the extension answers.
  std::free(xcb_damage_query_version_reply(
      m_c, xcb_damage_query_version(m_c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
      nullptr));
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  m_root = it.data->root;
  // Raw rectangles: an event for every drawing, nothing to acknowledge.
  xcb_damage_create(m_c, xcb_generate_id(m_c), m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  // XCB buffers requests, and the thread only reads: without the flush the damage object might
  // never reach the server.
  xcb_flush(m_c);
  m_thread = std::thread([this] { receive(); });
}

DamageWatch::~DamageWatch() {
  m_stop = true;
  m_thread.join();
  xcb_disconnect(m_c);
}

std::vector<Ns> DamageWatch::times(Ns from, Ns to) {
  const std::lock_guard lock(m_mutex);
  std::vector<Ns> out;
  for (const Damage& d : m_damage)
    if (d.at >= from && d.at < to) out.push_back(d.at);
  return out;
}

void DamageWatch::forget(Ns before) {
  const std::lock_guard lock(m_mutex);
  std::erase_if(m_damage, [before](const Damage& d) { return d.at < before; });
}

void DamageWatch::receive() {
  pollfd p{xcb_get_file_descriptor(m_c), POLLIN, 0};
  while (!m_stop && !xcb_connection_has_error(m_c)) {
    // Empties XCB's own queue before poll(), which sees only the socket and not events already
    // read from it. The 100 ms timeout also limits how long a raised m_stop goes unnoticed.
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
      const Ns at = Now();
      if ((e->response_type & 0x7f) == m_firstEvent + XCB_DAMAGE_NOTIFY) {
        const auto* d = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
        const std::lock_guard lock(m_mutex);
        m_damage.push_back({at, d->area.x, d->area.y, d->area.width, d->area.height});
      }
      std::free(e);
    }
    poll(&p, 1, 100);
  }
}

double DamageWatch::checkChildWindow() {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
  const xcb_window_t top = xcb_generate_id(m_c), child = xcb_generate_id(m_c);
  const uint32_t black[] = {screen->black_pixel};
  xcb_create_window(m_c, XCB_COPY_FROM_PARENT, top, m_root, 100, 100, 200, 200, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, black);
  xcb_create_window(m_c, XCB_COPY_FROM_PARENT, child, top, 50, 50, 64, 64, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, black);
  xcb_map_window(m_c, child);
  xcb_map_window(m_c, top);
  // A round trip: the reply shows that the server has handled the requests before it, the two
  // mappings included.
  std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
  SleepMs(200);  // the mapping's own damage comes and goes

  const xcb_gcontext_t gc = xcb_generate_id(m_c);
  const uint32_t white[] = {screen->white_pixel};
  xcb_create_gc(m_c, gc, child, XCB_GC_FOREGROUND, white);
  const xcb_rectangle_t square{10, 10, 20, 20};
  const Ns drawn = Now();
  xcb_poly_fill_rectangle(m_c, child, gc, 1, &square);
  xcb_flush(m_c);
  double ms = -1;
  // The square lies at 160..180 on the root window.
  for (const Ns end = drawn + 1000000000; ms < 0 && Now() < end; SleepMs(1)) {
    // Held only for the scan; the loop's 1 ms sleep comes after its release, so receive() can
    // append in between.
    const std::lock_guard lock(m_mutex);
    for (const Damage& d : m_damage)
      if (d.at >= drawn && d.x <= 160 && d.y <= 160 && d.x + d.width >= 180 &&
          d.y + d.height >= 180 && d.x >= 150 && d.y >= 150)
        ms = static_cast<double>(d.at - drawn) / 1e6;
  }
  xcb_free_gc(m_c, gc);
  // Destroys the child along with its parent. The pause below lets the damage from the removal
  // arrive, so that forget() clears it too.
  xcb_destroy_window(m_c, top);
  xcb_flush(m_c);
  SleepMs(100);
  forget();
  return ms;
}

}  // namespace bench
