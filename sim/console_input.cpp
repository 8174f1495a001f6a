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
