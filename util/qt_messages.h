// Qt's own messages (qWarning and the like, Qt's platform plugins and
// QStandardPaths among them) go to the panel's log: one line each, escaped,
// cut and, under the journal, with a priority from the message's type.
#pragma once

#include <QtGlobal>

#include "util/event_log.h"

namespace event_log {

// Debug and info are information, a warning a warning, a critical message
// an error; a fatal one is critical (the process ends after it).
Priority PriorityOfQtMessage(QtMsgType type);

// Installs the handler; before the QApplication, so that what Qt says while
// it starts is logged the same way.
void InstallQtMessageHandler();

}  // namespace event_log
