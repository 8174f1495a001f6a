/*
 * Builds the retained messages that announce the panel's values to Home Assistant, and the ones
 * that clear what was announced under earlier settings. DiscoveryOnConnect ties the steps
 * together: it builds the present configs, compares their topics with the list kept in a file,
 * rewrites that list when it differs and returns the clearing messages followed by the configs.
 * Sending them is up to the caller. The file holds topics only, since a topic is enough to clear a
 * message.
 */
#include "mqtt/discovery.h"

#include <algorithm>

#include "mqtt/status_report.h"
#include "storage/safe_files.h"
#include "util/event_log.h"

namespace {

// Discovery's node and object ids allow letters, digits, '_' and '-'.
std::string IdPart(std::string_view text) {
  std::string id;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    // Works per byte, so a letter that takes two bytes in UTF-8 becomes two underscores; "Mill 2"
    // becomes Mill_2.
    id += ok ? c : '_';
  }
  return id;
}

// One announced value. The object goes into the topic and the unique id without passing through
// IdPart, so it must keep to the allowed characters itself; changing it makes a new entity and
// leaves the old topic to be cleared.
struct Entity {
  const char* component;  // "sensor" or "binary_sensor"
  const char* object;     // object id, part of unique_id
  const char* name;
  const char* valueTemplate;
  // Appended as it stands, without escaping, so a mistake here spoils the JSON of the whole
  // config.
  const char* extra;  // further JSON members, each starting with ','
};

// clang-format off
const Entity kEntities[] = {
  {"sensor", "x", "X", "{{ value_json.positions.X }}", R"(,"unit_of_measurement":"mm","state_class":"measurement","suggested_display_precision":3)"},
  {"sensor", "y", "Y", "{{ value_json.positions.Y }}", R"(,"unit_of_measurement":"mm","state_class":"measurement","suggested_display_precision":3)"},
  {"sensor", "z", "Z", "{{ value_json.positions.Z }}", R"(,"unit_of_measurement":"mm","state_class":"measurement","suggested_display_precision":3)"},
  {"sensor", "d", "D", "{{ value_json.positions.D }}", R"(,"unit_of_measurement":"mm","state_class":"measurement","suggested_display_precision":3)"},
  {"sensor", "r", "R", "{{ value_json.positions.R }}", R"(,"unit_of_measurement":"°","state_class":"measurement","suggested_display_precision":3)"},
  {"sensor", "s", "S", "{{ value_json.positions.S }}", R"(,"unit_of_measurement":"mm","state_class":"measurement","suggested_display_precision":3)"},
  {"sensor", "state", "State", "{{ value_json.state }}", R"(,"device_class":"enum","options":["offline","alarm","moving","idle"])"},
  {"sensor", "error_code", "Error code", "{{ value_json.error.code }}", ""},
  {"sensor", "error_text", "Error", "{{ value_json.error.text }}", ""},
  {"binary_sensor", "link", "Link", "{{ value_json.link }}", R"(,"device_class":"connectivity","payload_on":"up","payload_off":"lost")"},
  {"binary_sensor", "spindle_running", "Spindle running", "{{ value_json.spindleRunning }}", R"(,"device_class":"running","payload_on":"True","payload_off":"False")"},
  {"binary_sensor", "feed_running", "Feed running", "{{ value_json.feedRunning }}", R"(,"device_class":"running","payload_on":"True","payload_off":"False")"},
  {"sensor", "feed_mode", "Feed mode", "{{ value_json.feedMode }}", ""},
  {"sensor", "coolant_mode", "Coolant mode", "{{ value_json.coolantMode }}", ""},
  {"sensor", "feed_rate", "Feed rate", "{{ value_json.feedRate }}", R"(,"state_class":"measurement")"},
  {"sensor", "hours_panel_on", "Panel on", "{{ value_json.hours.panelOn }}", R"(,"device_class":"duration","unit_of_measurement":"s","state_class":"total_increasing","entity_category":"diagnostic")"},
  {"sensor", "hours_link_up", "Link up", "{{ value_json.hours.linkUp }}", R"(,"device_class":"duration","unit_of_measurement":"s","state_class":"total_increasing","entity_category":"diagnostic")"},
  {"sensor", "hours_spindle", "Spindle hours", "{{ value_json.hours.spindle }}", R"(,"device_class":"duration","unit_of_measurement":"s","state_class":"total_increasing","entity_category":"diagnostic")"},
  {"sensor", "hours_feed", "Feed hours", "{{ value_json.hours.feed }}", R"(,"device_class":"duration","unit_of_measurement":"s","state_class":"total_increasing","entity_category":"diagnostic")"},
};
// clang-format on

}  // namespace

std::vector<RetainedMessage> DiscoveryConfigs(const MqttSettings& s, std::string_view swVersion) {
  std::vector<RetainedMessage> configs;
  // No prefix means no configs, which in DiscoveryOnConnect turns each usable topic still listed
  // into a clearing message.
  if (s.Discovery.empty()) return configs;
  const std::string node = "tarnex_" + IdPart(s.Machine);
  // The same device object goes into each config; its identifier is what makes Home Assistant
  // group the entities under one device.
  const std::string device = "{\"identifiers\":[" + JsonString(node) +
                             "],\"name\":" + JsonString("Tarnex " + s.Machine) +
                             ",\"manufacturer\":\"Tarnex\",\"model\":\"Tarnex operator panel\"" +
                             ",\"sw_version\":" + JsonString(swVersion) + "}";
  for (const Entity& e : kEntities) {
    const std::string uniqueId = node + "_" + e.object;
    std::string json = "{\"name\":" + JsonString(e.name);
    json += ",\"unique_id\":" + JsonString(uniqueId);
    json += ",\"object_id\":" + JsonString(uniqueId);
    json += ",\"state_topic\":" + JsonString(s.statusTopic());
    json += ",\"value_template\":" + JsonString(e.valueTemplate);
    json += ",\"availability_topic\":" + JsonString(s.onlineTopic());
    // Home Assistant compares these with the payload on the online topic letter for letter, so
    // both sides must use the same words.
    json += R"(,"payload_available":"true","payload_not_available":"false")";
    json += e.extra;
    json += ",\"device\":" + device + "}";
    // With Discovery set to "ha", the entity x gets ha/sensor/, then the node, then /x/config.
    // ParseTopicList relies on that ending.
    configs.push_back(
        {s.Discovery + "/" + e.component + "/" + node + "/" + e.object + "/config", json});
  }
  return configs;
}

// The topics of the old list that the new configs lack, each once and in their old order: a, b, b
// against a gives a single message for b.
std::vector<RetainedMessage> StaleConfigs(const std::vector<std::string>& before,
                                          const std::vector<RetainedMessage>& now) {
  std::vector<RetainedMessage> stale;
  for (const std::string& topic : before) {
    const bool kept = std::any_of(now.begin(), now.end(),
                                  [&](const RetainedMessage& m) { return m.topic == topic; });
    const bool listed = std::any_of(stale.begin(), stale.end(),
                                    [&](const RetainedMessage& m) { return m.topic == topic; });
    // An empty retained payload makes the broker forget the config, and Home Assistant then drops
    // the entity.
    if (!kept && !listed) stale.push_back({topic, ""});
  }
  return stale;
}

// Keeps the order of the configs, so the same topics give the same text and DiscoveryOnConnect can
// compare old and new as plain strings.
std::string FormatTopicList(const std::vector<RetainedMessage>& configs) {
  std::string text;
  for (const RetainedMessage& m : configs) text += m.topic + "\n";
  return text;
}

// A line that does not fit is skipped and the others still count, so a damaged list clears what it
// can.
std::vector<std::string> ParseTopicList(std::string_view text) {
  std::vector<std::string> topics;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // Only what could be one of ours: a config topic, no wildcard.
    if (line.size() > 7 && line.substr(line.size() - 7) == "/config" &&
        line.find_first_of("+#") == std::string_view::npos && line.find('\0') == line.npos)
      topics.emplace_back(line);
    // A last line without its newline has been taken by now. Going on would add 1 to npos, which
    // wraps to 0, and the loop would never end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return topics;
}

std::vector<RetainedMessage> DiscoveryOnConnect(const MqttSettings& s, const std::string& listPath,
                                                std::string_view swVersion) {
  std::vector<RetainedMessage> configs = DiscoveryConfigs(s, swVersion);
  std::string before;
  ReadWholeFile(listPath, before);  // missing: nothing to clear
  std::vector<RetainedMessage> messages = StaleConfigs(ParseTopicList(before), configs);
  const std::string now = FormatTopicList(configs);
  if (now != before) {
    const std::string error = WriteFileAtomically(listPath, now);
    // A failed write is only logged; this connection still gets all its messages.
    if (!error.empty())
      event_log::Writef(
          "MQTT: cannot keep the discovery topics in %s (%s): a later change of "
          "Machine would leave the old device in Home Assistant",
          listPath.c_str(), error.c_str());
  }
  // The configs go out even when the list is unchanged: it compares topics only, and a payload can
  // differ under the same topic, for instance by its software version.
  messages.insert(messages.end(), configs.begin(), configs.end());
  return messages;
}
