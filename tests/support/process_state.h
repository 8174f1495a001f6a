// Process-wide settings a test changes for a while, each put back when the
// guard goes, also when an assertion ends the test early.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include "util/time_of_day.h"

// One signal's disposition.
class ScopedSignal {
 public:
  ScopedSignal(int signal, void (*handler)(int)) : m_signal(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    m_saved = sigaction(signal, &action, &m_previous) == 0;
  }
  ~ScopedSignal() {
    if (m_saved) sigaction(m_signal, &m_previous, nullptr);
  }
  ScopedSignal(const ScopedSignal&) = delete;
  ScopedSignal& operator=(const ScopedSignal&) = delete;

 private:
  int m_signal;
  struct sigaction m_previous {};
  bool m_saved = false;
};

// A full disk, as far as this process can tell: files cannot grow past
// `bytes` (root obeys this limit too), and a write beyond it fails with
// EFBIG instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) : m_ignoreXfsz(SIGXFSZ, SIG_IGN) {
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0) return;
    struct rlimit tiny = m_previous;
    tiny.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &tiny) == 0;
  }
  ~ScopedFileSizeLimit() {
    if (m_active) setrlimit(RLIMIT_FSIZE, &m_previous);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  bool active() const { return m_active; }

 private:
  ScopedSignal m_ignoreXfsz;
  struct rlimit m_previous {};
  bool m_active = false;
};

// A clock for MyTime; the system clock again afterwards.
class ScopedTimeSource {
 public:
  explicit ScopedTimeSource(TimeSource source) { SetTimeSource(std::move(source)); }
  ~ScopedTimeSource() { SetTimeSource({}); }
  ScopedTimeSource(const ScopedTimeSource&) = delete;
  ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;
};
