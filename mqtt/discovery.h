// Home Assistant's MQTT discovery: one retained config message per value
// the panel publishes, so that a shop sees every panel as a device without
// writing YAML. Read-only: sensors and binary sensors, no command topics.
// Pure: the messages as text, and which old ones to clear.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mqtt/mqtt_settings.h"

// In the working folder: the config topics of the last start.
inline constexpr const char* kDiscoveryListFileName = "mqtt-discovery.txt";

struct RetainedMessage {
  std::string topic;
  std::string payload;  // empty: clears a retained message
};

// The configs for `s` (none when s.Discovery is empty). Every unique_id is
// "tarnex_<Machine>_<value>", stable across restarts; the state topic is
// the status topic, availability the online topic with our true/false.
std::vector<RetainedMessage> DiscoveryConfigs(const MqttSettings& s, std::string_view swVersion);

// Topics of `before` that `now` no longer holds, each with an empty
// payload: a changed Machine or prefix, or discovery turned off, leaves no
// stale device behind in the broker.
std::vector<RetainedMessage> StaleConfigs(const std::vector<std::string>& before,
                                          const std::vector<RetainedMessage>& now);

// The file that remembers the config topics of the last start: one per line.
std::string FormatTopicList(const std::vector<RetainedMessage>& configs);
std::vector<std::string> ParseTopicList(std::string_view text);

// What to send on every connect: the configs for `s`, and empty messages
// for the config topics that `listPath` remembers from an earlier start but
// `s` no longer has. `listPath` is then rewritten (crash-safe) with the
// current topics; where it cannot be, one log line says so.
std::vector<RetainedMessage> DiscoveryOnConnect(const MqttSettings& s, const std::string& listPath,
                                                std::string_view swVersion);
