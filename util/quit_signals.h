// SIGTERM, SIGINT and SIGHUP as a Qt signal, so a service manager or a
// terminal ends the program through its own clean path. The handler only
// writes the signal number into a self-pipe; a QSocketNotifier turns it
// into `received` on the event loop. A second of these signals while the
// first is still being handled ends the process at once, by that signal.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

// One instance per process; a second one stays uninstalled.
class QuitSignals : public QObject {
  Q_OBJECT

 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;
  bool installed() const { return m_notifier != nullptr; }

 signals:
  void received(int signalNumber);

 private:
  void drain();

  std::unique_ptr<QSocketNotifier> m_notifier;
};

// "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
const char* QuitSignalName(int signalNumber);
