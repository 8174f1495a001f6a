// Lines from a file descriptor (standard input) delivered on the Qt event
// loop. It rests on QSocketNotifier, so nothing blocks and no second
// thread is needed.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>
#include <string>

class ConsoleInput : public QObject {
  Q_OBJECT

 public:
  // Watches fd (0 for stdin). An fd that is not open counts as at its end.
  explicit ConsoleInput(int fd = 0, QObject* parent = nullptr);
  bool atEnd() const { return !m_notifier; }

 signals:
  void lineReceived(const QString& line);
  // Input closed or unreadable; the program is meant to go on without it.
  void endOfInput();

 private:
  void readAvailable();
  void finish();

  int m_fd;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::string m_pending;  // bytes after the last line feed
};
