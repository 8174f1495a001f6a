#include "util/qt_messages.h"

#include <QString>
#include <cstdlib>

namespace event_log {
namespace {

void QtMessageToLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Qt's own layout of the message: its category in front, or as
  // QT_MESSAGE_PATTERN says.
  Write(PriorityOfQtMessage(type), qFormatLogMessage(type, context, message).toStdString());
  if (type == QtFatalMsg) std::abort();
}

}  // namespace

Priority PriorityOfQtMessage(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
    case QtInfoMsg: return Priority::Info;
    case QtWarningMsg: return Priority::Warning;
    case QtCriticalMsg: return Priority::Error;
    case QtFatalMsg: return Priority::Critical;
  }
  return Priority::Info;
}

void InstallQtMessageHandler() { qInstallMessageHandler(QtMessageToLog); }

}  // namespace event_log
