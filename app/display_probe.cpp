/*
 * Opens an X connection ahead of Qt, keeps the reason when that fails, and finds the monitor for a
 * point. The constructor decides once whether X11 is in play; if not, the connection stays null
 * and monitorAt has no answer. A failed connect still yields a connection object, so the problem
 * text marks that case and monitorAt tests both.
 */
#include "app/display_probe.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  return value && *value ? value : nullptr;
}

const char* Reason(int error) {
  switch (error) {
    case XCB_CONN_CLOSED_PARSE_ERR: return "not a display name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    default: return "no X server there, or access refused";
  }
}
}  // namespace

DisplayProbe::DisplayProbe() {
  const char* platform = Env("QT_QPA_PLATFORM");
  // Comparing three characters also accepts a platform name with options after it, such as
  // "xcb:...".
  if (platform && std::strncmp(platform, "xcb", 3) != 0) return;
  if (!platform && Env("WAYLAND_DISPLAY")) return;  // Qt may choose Wayland
  const char* display = Env("DISPLAY");
  if (!display) return;
  // With a null name xcb reads DISPLAY itself. Even a failed connection must be handed to
  // xcb_disconnect, which the destructor does.
  m_connection = xcb_connect(nullptr, nullptr);
  if (const int error = xcb_connection_has_error(m_connection))
    m_problem = std::string("cannot open display \"") + display + "\": " + Reason(error);
}

std::optional<ScreenRect> DisplayProbe::monitorAt(int x, int y) const {
  if (!m_connection || !m_problem.empty()) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
  if (!screen) return std::nullopt;
  const ScreenRect whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_connection, &xcb_randr_id);
  if (!randr || !randr->present) return whole;
  // The monitors came with RandR 1.5; the server wants to hear the version.
  std::free(xcb_randr_query_version_reply(m_connection, xcb_randr_query_version(m_connection, 1, 5),
                                          nullptr));
  // xcb replies are allocated with malloc and belong to the caller; the deleter frees this one on
  // each return below.
  std::unique_ptr<xcb_randr_get_monitors_reply_t, decltype(&std::free)> reply(
      xcb_randr_get_monitors_reply(m_connection,
                                   xcb_randr_get_monitors(m_connection, screen->root, 1), nullptr),
      &std::free);
  if (!reply) return whole;
  std::optional<ScreenRect> best;
  long long bestDistance = LLONG_MAX;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
       xcb_randr_monitor_info_next(&it)) {
    const ScreenRect m{it.data->x, it.data->y, it.data->width, it.data->height};
    if (m.width <= 0 || m.height <= 0) continue;
    // Zero inside the monitor's span, else the pixels to its nearest edge column. With right() at
    // 1920, x = 1919 gives 0 and x = 1920 gives 1, so a point just outside does not count as
    // inside.
    const long long dx = x < m.x ? m.x - x : (x >= m.right() ? x - m.right() + 1 : 0);
    const long long dy = y < m.y ? m.y - y : (y >= m.bottom() ? y - m.bottom() + 1 : 0);
    // Squared distances order the same as real ones. The strict test keeps the first listed of
    // equally near monitors, such as mirrored ones.
    if (dx * dx + dy * dy < bestDistance) {
      bestDistance = dx * dx + dy * dy;
      best = m;
    }
  }
  return best ? best : whole;
}

DisplayProbe::~DisplayProbe() {
  if (m_connection) xcb_disconnect(m_connection);
}
