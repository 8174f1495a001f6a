// When the screen of the bench's own Xvfb changes: an X Damage object on its
// root window, reporting every drawing as it happens, into child windows
// too, stamped by a thread of its own when the event arrives.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace bench {

class DamageWatch {
 public:
  // Dies when the display or its Damage extension is not there.
  explicit DamageWatch(const std::string& display);
  ~DamageWatch();
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // Arrival times of the damage events in [from, to), in order.
  std::vector<Ns> times(Ns from, Ns to = INT64_MAX);
  void forget(Ns before = INT64_MAX);

  // Draws into a child window of a window of its own and waits for the
  // damage there: the ms it took to arrive, or a negative value if it never
  // came. The value boxes of the panel are such child windows.
  double checkChildWindow();

 private:
  struct Damage {
    Ns at;
    int16_t x, y;
    uint16_t width, height;
  };
  void receive();

  xcb_connection_t* m_c = nullptr;
  xcb_window_t m_root = 0;
  uint8_t m_firstEvent = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<Damage> m_damage;
  std::thread m_thread;
};

}  // namespace bench
