/*
 * Looks for a session bus by variable, then by socket, and changes the environment only when
 * neither is found.
 */
#include "util/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>

std::string KeepOffSessionBusLaunch() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named && *named) return "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  // Only a socket counts; another kind of file named bus does not.
  if (runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
      S_ISSOCK(st.st_mode))
    return "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  return "no session bus: none started, so no screen reader reaches the panel";
}
