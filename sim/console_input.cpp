#include "sim/console_input.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>

ConsoleInput::ConsoleInput(int fd, QObject* parent) : QObject(parent), m_fd(fd) {
  if (::fcntl(fd, F_GETFL) == -1) return;  // started with the descriptor closed
  // Started in the background of a terminal: reading gives EIO (treated as
  // the end of input) instead of stopping the whole process.
  if (::isatty(fd)) ::signal(SIGTTIN, SIG_IGN);
  m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &ConsoleInput::readAvailable);
}

void ConsoleInput::readAvailable() {
  std::array<char, 4096> buffer;
  const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    finish();
    return;
  }
  m_pending.append(buffer.data(), static_cast<std::size_t>(n));
  std::size_t start = 0;
  for (std::size_t end = m_pending.find('\n'); end != std::string::npos;
       end = m_pending.find('\n', start)) {
    emit lineReceived(
        QString::fromUtf8(m_pending.data() + start, static_cast<qsizetype>(end - start)));
    start = end + 1;
  }
  m_pending.erase(0, start);
}

void ConsoleInput::finish() {
  if (!m_pending.empty()) {
    emit lineReceived(QString::fromStdString(m_pending));
    m_pending.clear();
  }
  // Deleted later: this runs inside the notifier's own signal.
  m_notifier->setEnabled(false);
  m_notifier.release()->deleteLater();
  emit endOfInput();
}

namespace {
int g_signalPipe[2] = {-1, -1};

void OnQuitSignal(int signalNumber) {
  const int savedErrno = errno;
  const auto byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  errno = savedErrno;
}
}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  if (g_signalPipe[0] != -1 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() {
  if (!m_notifier) return;
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  m_notifier.reset();
  ::close(g_signalPipe[0]);
  ::close(g_signalPipe[1]);
  g_signalPipe[0] = g_signalPipe[1] = -1;
}

void QuitSignals::drain() {
  unsigned char byte = 0;
  while (::read(g_signalPipe[0], &byte, 1) == 1) emit received(byte);
}
