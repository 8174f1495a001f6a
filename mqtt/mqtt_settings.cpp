#include "mqtt/mqtt_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <string_view>

#include "util/event_log.h"

namespace {
QString Text(const QSettings& ini, const char* key) {
  return ini.value(QString("Mqtt/") + key).toString().trimmed();
}

// Report lines in the [Link] section's form: "Mqtt/Key=value not used: why",
// the value cut short and escaped, a password's never shown.
class Unused {
 public:
  Unused(const QSettings& ini, std::vector<std::string>* lines) : m_ini(ini), m_lines(lines) {}
  void add(const char* key, const std::string& why) {
    if (!m_lines) return;
    const QString name = QString("Mqtt/") + key;
    const QVariant value = m_ini.value(name);
    // As written: QSettings splits a value with commas into a list.
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(',')
                                                                  : value.toString();
    const std::string shown = std::string_view(key) == "Password"
                                  ? "(hidden)"
                                  : event_log::Quoted(text.trimmed().toStdString());
    m_lines->push_back(name.toStdString() + "=" + shown + " not used: " + why);
  }

 private:
  const QSettings& m_ini;
  std::vector<std::string>* m_lines;
};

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

void ReadInt(const QSettings& ini, const char* key, int low, int high, int& target,
             Unused& unused) {
  if (!ini.contains(QString("Mqtt/") + key)) return;
  bool ok = false;
  const int value = Text(ini, key).toInt(&ok);
  const std::string kept = "; " + std::to_string(target) + " kept";
  if (!ok)
    unused.add(key, "not a whole number" + kept);
  else if (value < low || value > high)
    unused.add(key, "out of range " + std::to_string(low) + ".." + std::to_string(high) + kept);
  else
    target = value;
}
}  // namespace

std::optional<MqttSettings> LoadMqttSettings(const std::string& iniPath,
                                             const std::string& hostName,
                                             std::vector<std::string>* report) {
  const QString path = QString::fromStdString(iniPath);
  if (!QFileInfo(path).isFile()) return std::nullopt;
  const QSettings ini(path, QSettings::IniFormat);
  Unused unused(ini, report);
  MqttSettings m;
  m.Host = Text(ini, "Host").toStdString();
  if (m.Host.empty()) {
    // A section without its Host is most likely a Host left out or misspelt.
    for (const char* key : kMqttKeys)
      if (std::string_view(key) != "Host" && ini.contains(QString("Mqtt/") + key))
        unused.add(key, "no Host, nothing is published");
    return std::nullopt;
  }
  m.CaFile = Text(ini, "CaFile").toStdString();
  m.CertFile = Text(ini, "CertFile").toStdString();
  m.KeyFile = Text(ini, "KeyFile").toStdString();
  int port = m.CaFile.empty() ? MqttSettings::kPlainPort : MqttSettings::kTlsPort;
  ReadInt(ini, "Port", 1, 65535, port, unused);
  m.Port = static_cast<uint16_t>(port);
  // Below 5 s libmosquitto refuses; 0 (no keep-alive) would never notice a
  // broker that went away silently.
  ReadInt(ini, "KeepAlive", 5, 65535, m.KeepAlive, unused);
  const std::string prefix = Text(ini, "Prefix").toStdString();
  if (UsableTopicPart(prefix, true))
    m.Prefix = prefix;
  else if (ini.contains("Mqtt/Prefix"))
    unused.add("Prefix", "empty, or a wildcard or an empty level in it; \"" + m.Prefix + "\" kept");
  m.Machine = MachineFromHostName(hostName);
  const std::string machine = Text(ini, "Machine").toStdString();
  if (UsableTopicPart(machine, false))
    m.Machine = machine;
  else if (ini.contains("Mqtt/Machine"))
    unused.add("Machine", "empty, or a '/' or a wildcard in it; \"" + m.Machine + "\" kept");
  m.ClientId = Text(ini, "ClientId").toStdString();
  if (m.ClientId.empty()) m.ClientId = "tarnex-" + m.Machine;
  // A topic prefix like any other: no wildcards, no empty levels.
  const std::string discovery = Text(ini, "Discovery").toStdString();
  if (UsableTopicPart(discovery, true))
    m.Discovery = discovery;
  else if (!discovery.empty())
    unused.add("Discovery", "a wildcard or an empty level in it; no discovery");
  m.Username = Text(ini, "Username").toStdString();
  // Taken as written: blanks may belong to it. Unquoted commas make the
  // INI reader split it into a list; put it back together.
  const QVariant password = ini.value("Mqtt/Password");
  m.Password = (password.typeId() == QMetaType::QStringList ? password.toStringList().join(',')
                                                            : password.toString())
                   .toStdString();
  return m;
}
