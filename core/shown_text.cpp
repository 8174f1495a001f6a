#include "core/shown_text.h"

#include <QCoreApplication>

QString ShownText(const std::string& dutch) {
  // Numbers and the clock are looked up too: they are in no catalogue and
  // come back unchanged.
  return QCoreApplication::translate(kTextContext, dutch.c_str());
}

std::string ShownWords(const char* dutch) {
  return QCoreApplication::translate(kTextContext, dutch).toStdString();
}
