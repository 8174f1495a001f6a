#include "link/settings.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

bool IsDottedIPv4(const std::string& text) {
  int parts = 0;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t digits = 0;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
      if (digits > 3) return false;
    }
    if (digits == 0 || value > 255) return false;
    ++parts;
    if (i == text.size()) break;
    if (text[i] != '.') return false;
    ++i;
  }
  return parts == 4;
}

namespace {
void ReadAddress(const QSettings& ini, const char* key, std::string& target) {
  const QVariant value = ini.value(QString("Link/") + key);
  if (!value.isValid()) return;
  const std::string text = value.toString().trimmed().toStdString();
  if (IsDottedIPv4(text)) target = text;
}

void ReadPort(const QSettings& ini, const char* key, uint16_t& target) {
  bool ok = false;
  const int port = ini.value(QString("Link/") + key).toString().trimmed().toInt(&ok);
  if (ok && port >= 1 && port <= 65535) target = static_cast<uint16_t>(port);
}
}  // namespace

LinkSettings LoadLinkSettings(const std::string& iniPath) {
  LinkSettings settings;
  const QString path = QString::fromStdString(iniPath);
  if (!QFileInfo(path).isFile()) return settings;
  const QSettings ini(path, QSettings::IniFormat);
  ReadAddress(ini, "ControllerIP", settings.ControllerIP);
  ReadAddress(ini, "AlternateIP", settings.AlternateIP);
  ReadPort(ini, "RemotePort", settings.RemotePort);
  ReadPort(ini, "LocalPort", settings.LocalPort);
  return settings;
}
