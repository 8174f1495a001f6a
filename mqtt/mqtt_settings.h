// The [Mqtt] section of "Tarnex.ini": where the panel publishes its status.
// Publishing is read-only: the panel never subscribes to anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MqttSettings {
  static constexpr uint16_t kPlainPort = 1883;
  static constexpr uint16_t kTlsPort = 8883;

  std::string Host;
  uint16_t Port = kPlainPort;  // kTlsPort when CaFile is set
  std::string Prefix = "tarnex";
  std::string Machine;  // default: the host name
  std::string Username;
  std::string Password;   // never logged
  std::string CaFile;     // TLS when set
  std::string CertFile;   // client certificate (PEM), with KeyFile
  std::string KeyFile;    // its private key (PEM), never logged
  std::string ClientId;   // default "tarnex-" + Machine: stable for broker logs and ACLs
  std::string Discovery;  // Home Assistant's discovery prefix; empty: no discovery
  int KeepAlive = 60;     // seconds

  std::string statusTopic() const { return Prefix + "/" + Machine + "/status"; }
  std::string onlineTopic() const { return Prefix + "/" + Machine + "/online"; }
  std::string alarmsTopic() const { return Prefix + "/" + Machine + "/alarms"; }
  // A client certificate goes with its key, and both with a CA: without
  // one the connection would be plain TCP, the password in the clear.
  bool tlsFilesMatch() const {
    return CertFile.empty() == KeyFile.empty() && (CertFile.empty() || !CaFile.empty());
  }
};

// Every key the section knows, for the check of unknown keys.
inline constexpr const char* kMqttKeys[] = {"Host",     "Port",     "Prefix",    "Machine",
                                            "Username", "Password", "CaFile",    "CertFile",
                                            "KeyFile",  "ClientId", "KeepAlive", "Discovery"};

// nullopt unless the file has an [Mqtt] section with a Host: no section, no
// connection attempt. A bad Port or KeepAlive keeps its default (8883 with
// a CaFile, 1883 without); a Prefix or Machine that is empty or holds an
// MQTT wildcard keeps its default (the host name has '/', '+' and '#'
// replaced by '_'); an empty ClientId is "tarnex-" + Machine.
// `report`, when given, gets one line per key present but not used, as
// LoadLinkSettings writes them: a value that keeps its default, and every
// [Mqtt] key of a file without a Host.
std::optional<MqttSettings> LoadMqttSettings(const std::string& iniPath,
                                             const std::string& hostName,
                                             std::vector<std::string>* report = nullptr);
