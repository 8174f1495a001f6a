// A panel on two clocks the test turns (monotonic and wall), fed status
// frames tick by tick, for the hour meters and the alarm history; and the
// files it keeps them in.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "machine/shop_records.h"
#include "storage/safe_files.h"
#include "support/panel_fixture.h"

// Local time as UTC while it lives, so that shown times can be spelled out.
class ScopedUtc {
 public:
  ScopedUtc() {
    if (const char* tz = std::getenv("TZ")) m_previous = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~ScopedUtc() {
    if (m_previous)
      setenv("TZ", m_previous->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> m_previous;
};

class RecordsTest : public PanelTest {
 protected:
  // Starts (or restarts) the panel on the test's two clocks.
  Panel& begin(bool again = false) {
    Panel& p = again ? restart() : start();
    p.MonotonicMs = [this] { return monoMs; };
    p.UnixMs = [this] { return unixMs; };
    return p;
  }

  // `ms` of 50 ms ticks; with `frame`, one status frame before each tick.
  void run(int64_t ms, const std::optional<StatusFrame>& frame) {
    for (int64_t t = 0; t < ms; t += 50) {
      if (frame) receive(*frame);
      monoMs += 50;
      unixMs += 50;
      tick();
    }
  }

  std::string read(const char* name) const {
    std::string text;
    ReadWholeFile(path(name), text);
    return text;
  }

  // Identifies one version of a file: each atomic write is a new inode.
  ino_t version(const char* name) const {
    struct stat st {};
    return ::stat(path(name).c_str(), &st) == 0 ? st.st_ino : 0;
  }

  static StatusFrame Frame(bool spindle, bool feed, uint8_t error = 0) {
    StatusFrame f;
    f.spindle = spindle ? 1 : 0;
    f.feed = feed ? 1 : 0;
    f.error = error;
    return f;
  }

  int64_t monoMs = 1000000;
  int64_t unixMs = 1797409142000;  // 2026-12-16 08:19:02 UTC
};
