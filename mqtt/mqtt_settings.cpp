#include "mqtt/mqtt_settings.h"

#include <QFileInfo>
#include <QSettings>

namespace {
QString Text(const QSettings& ini, const char* key) {
  return ini.value(QString("Mqtt/") + key).toString().trimmed();
}

// A topic level must not be empty or hold a wildcard; '/' is allowed in
// the prefix (several levels), not in the machine name.
bool UsableTopicPart(const std::string& part, bool slashAllowed) {
  if (part.empty() || part.front() == '/' || part.back() == '/') return false;
  for (const char c : part)
    if (c == '+' || c == '#' || c == '\0' || (c == '/' && !slashAllowed)) return false;
  return part.find("//") == std::string::npos;
}

std::string MachineFromHostName(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '+' || c == '#') c = '_';
  return name.empty() ? "tarnex" : name;
}

void ReadInt(const QSettings& ini, const char* key, int low, int high, int& target) {
  bool ok = false;
  const int value = Text(ini, key).toInt(&ok);
  if (ok && value >= low && value <= high) target = value;
}
}  // namespace

std::optional<MqttSettings> LoadMqttSettings(const std::string& iniPath,
                                             const std::string& hostName) {
  const QString path = QString::fromStdString(iniPath);
  if (!QFileInfo(path).isFile()) return std::nullopt;
  const QSettings ini(path, QSettings::IniFormat);
  MqttSettings m;
  m.Host = Text(ini, "Host").toStdString();
  if (m.Host.empty()) return std::nullopt;
  m.CaFile = Text(ini, "CaFile").toStdString();
  m.CertFile = Text(ini, "CertFile").toStdString();
  m.KeyFile = Text(ini, "KeyFile").toStdString();
  int port = m.CaFile.empty() ? MqttSettings::kPlainPort : MqttSettings::kTlsPort;
  ReadInt(ini, "Port", 1, 65535, port);
  m.Port = static_cast<uint16_t>(port);
  // Below 5 s libmosquitto refuses; 0 (no keep-alive) would never notice a
  // broker that went away silently.
  ReadInt(ini, "KeepAlive", 5, 65535, m.KeepAlive);
  const std::string prefix = Text(ini, "Prefix").toStdString();
  if (UsableTopicPart(prefix, true)) m.Prefix = prefix;
  m.Machine = MachineFromHostName(hostName);
  const std::string machine = Text(ini, "Machine").toStdString();
  if (UsableTopicPart(machine, false)) m.Machine = machine;
  m.ClientId = Text(ini, "ClientId").toStdString();
  if (m.ClientId.empty()) m.ClientId = "tarnex-" + m.Machine;
  // A topic prefix like any other: no wildcards, no empty levels.
  const std::string discovery = Text(ini, "Discovery").toStdString();
  if (UsableTopicPart(discovery, true)) m.Discovery = discovery;
  m.Username = Text(ini, "Username").toStdString();
  // Taken as written: blanks may belong to it. Unquoted commas make the
  // INI reader split it into a list; put it back together.
  const QVariant password = ini.value("Mqtt/Password");
  m.Password = (password.typeId() == QMetaType::QStringList ? password.toStringList().join(',')
                                                            : password.toString())
                   .toStdString();
  return m;
}
