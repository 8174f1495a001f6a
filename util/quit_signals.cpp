#include "util/quit_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_stopping = 0;

// Async-signal-safe only: write, sigaction, raise.
void OnQuitSignal(int signalNumber) {
  if (g_stopping) {
    // The clean stop hangs or takes too long: the default action now.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);  // delivered as soon as this handler returns
    return;
  }
  g_stopping = 1;
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

const char* QuitSignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  if (g_signalPipe[0] != -1 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_stopping = 0;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  // While one of them is handled the others wait, so g_stopping is seen.
  for (int s : kQuitSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int s : kQuitSignals) ::sigaction(s, &action, nullptr);
  m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() {
  if (!m_notifier) return;
  for (int s : kQuitSignals) ::signal(s, SIG_DFL);
  m_notifier.reset();
  ::close(g_signalPipe[0]);
  ::close(g_signalPipe[1]);
  g_signalPipe[0] = g_signalPipe[1] = -1;
}

void QuitSignals::drain() {
  unsigned char byte = 0;
  while (::read(g_signalPipe[0], &byte, 1) == 1) emit received(byte);
}
