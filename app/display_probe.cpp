#include "app/display_probe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
const char* Env(const char* name) {
  const char* value = std::getenv(name);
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
  if (platform && std::strncmp(platform, "xcb", 3) != 0) return;
  if (!platform && Env("WAYLAND_DISPLAY")) return;  // Qt may choose Wayland
  const char* display = Env("DISPLAY");
  if (!display) return;
  m_connection = xcb_connect(nullptr, nullptr);
  if (const int error = xcb_connection_has_error(m_connection))
    m_problem = std::string("cannot open display \"") + display + "\": " + Reason(error);
}

DisplayProbe::~DisplayProbe() {
  if (m_connection) xcb_disconnect(m_connection);
}
