#include "link/settings.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>

std::optional<std::string> CanonicalIPv4(const std::string& text) {
  std::string canonical;
  int parts = 0;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t digits = 0;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
      if (digits > 3) return std::nullopt;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    if (parts++ > 0) canonical += '.';
    canonical += std::to_string(value);
    if (i == text.size()) break;
    if (text[i] != '.') return std::nullopt;
    ++i;
  }
  if (parts != 4) return std::nullopt;
  return canonical;
}

namespace {
void ReadAddress(const QSettings& ini, const char* key, std::string& target) {
  const QVariant value = ini.value(QString("Link/") + key);
  if (!value.isValid()) return;
  const std::string text = value.toString().trimmed().toStdString();
  // Stored in the form the socket reports senders in, so that the status
  // filter's comparison holds for "127.000.000.001" too.
  if (const auto canonical = CanonicalIPv4(text)) target = *canonical;
}

void ReadPort(const QSettings& ini, const char* key, uint16_t& target, int lowest = 1) {
  bool ok = false;
  const int port = ini.value(QString("Link/") + key).toString().trimmed().toInt(&ok);
  if (ok && port >= lowest && port <= 65535) target = static_cast<uint16_t>(port);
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
  ReadPort(ini, "LocalPort", settings.LocalPort, 0);  // 0: any free port
  return settings;
}
