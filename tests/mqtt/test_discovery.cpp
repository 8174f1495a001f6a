// Home Assistant discovery configs: what a shop's Home Assistant reads, and
// the value each sensor would show for a real status payload.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "mqtt/discovery.h"
#include "mqtt/status_report.h"

namespace {

// The expected topics and ids written out in the tests below are built from these four values, so
// changing one here breaks those literals. The default machine name has a hyphen, which must
// survive in ids, while a space or a dot turns into '_'.
MqttSettings Settings(const std::string& machine = "mill-3") {
  MqttSettings s;
  s.Host = "broker";
  s.Prefix = "shop/hall1";
  s.Machine = machine;
  s.Discovery = "homeassistant";
  return s;
}

// Malformed JSON raises no error here: fromJson gives a null document, whose object() is empty. A
// caller that needs to tell bad text from a missing key has to check isEmpty() first.
QJsonObject Object(const std::string& json) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
}

// What Home Assistant renders for "{{ value_json.a.b }}": the value at that
// path, booleans as Python writes them.
std::string Render(const std::string& valueTemplate, const QJsonObject& payload) {
  const std::string head = "{{ value_json.", tail = " }}";
  // The prefix test has to come first. Once it passes, the template holds at least the 14
  // characters of head, so taking the 3 of tail from its size cannot wrap below zero and make
  // substr throw.
  if (valueTemplate.rfind(head, 0) != 0 ||
      valueTemplate.substr(valueTemplate.size() - tail.size()) != tail)
    return "<not a plain path: " + valueTemplate + ">";
  // For "{{ value_json.positions.X }}" this is 28 - 14 - 3 = 11 characters, "positions.X".
  const std::string path =
      valueTemplate.substr(head.size(), valueTemplate.size() - head.size() - tail.size());
  QJsonValue v = payload;
  std::size_t from = 0;
  // One step per path part. "positions.X" looks up "positions" up to the dot at 9, goes on from
  // 10, finds no further dot, looks up "X" and stops.
  while (from <= path.size()) {
    const std::size_t dot = path.find('.', from);
    // On the last part dot is npos, and substr cuts the huge count down to the end of the path. A
    // step into something that is no object, or a key that is absent, yields an undefined value,
    // which ends as "<missing ...>" below.
    v = v.toObject().value(QString::fromStdString(path.substr(from, dot - from)));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (v.isBool()) return v.toBool() ? "True" : "False";
  // Format 'g' drops trailing zeros, so 12.500 in the payload reads "12.5" and 90.000 reads "90",
  // while -0.001 is still written without an exponent.
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 12).toStdString();
  if (v.isString()) return v.toString().toStdString();
  // Null, an object or an array lands here as well as an absent key; the text carries the path so
  // that a failed comparison names it.
  return "<missing " + path + ">";
}

}  // namespace

TEST(Discovery, OneReadOnlyDeviceWithStableIds) {
  const std::vector<RetainedMessage> configs = DiscoveryConfigs(Settings(), "1.0");
  ASSERT_FALSE(configs.empty());
  // insert() reports whether the value was new, so these sets catch two configs sharing an id or a
  // topic, where one would replace the other.
  std::set<std::string> ids, topics;
  for (const RetainedMessage& m : configs) {
    SCOPED_TRACE(m.topic);
    const QJsonObject o = Object(m.payload);
    ASSERT_FALSE(o.isEmpty()) << m.payload;
    const std::string id = o["unique_id"].toString().toStdString();
    EXPECT_EQ(id.rfind("tarnex_mill-3_", 0), 0u);
    EXPECT_TRUE(ids.insert(id).second) << "unique_id twice";
    EXPECT_TRUE(topics.insert(m.topic).second);
    // <prefix>/<component>/<node>/<object>/config
    EXPECT_TRUE(m.topic.rfind("homeassistant/sensor/tarnex_mill-3/", 0) == 0 ||
                m.topic.rfind("homeassistant/binary_sensor/tarnex_mill-3/", 0) == 0);
    EXPECT_EQ(m.topic.substr(m.topic.size() - 7), "/config");
    EXPECT_EQ(o["state_topic"].toString(), "shop/hall1/mill-3/status");
    EXPECT_EQ(o["availability_topic"].toString(), "shop/hall1/mill-3/online");
    EXPECT_EQ(o["payload_available"].toString(), "true");
    EXPECT_EQ(o["payload_not_available"].toString(), "false");
    EXPECT_FALSE(o.contains("command_topic")) << "read-only";
    const QJsonObject device = o["device"].toObject();
    EXPECT_EQ(device["identifiers"].toArray().at(0).toString(), "tarnex_mill-3");
    EXPECT_EQ(device["sw_version"].toString(), "1.0");
    EXPECT_FALSE(device["name"].toString().isEmpty());
    EXPECT_FALSE(device["model"].toString().isEmpty());
  }
  // The same ids on the next start.
  const std::vector<RetainedMessage> again = DiscoveryConfigs(Settings(), "1.1");
  // The sizes must match before the loop indexes both lists. The second call passes another
  // version, which shows that the version does not enter the topics.
  ASSERT_EQ(again.size(), configs.size());
  for (std::size_t i = 0; i < configs.size(); ++i) EXPECT_EQ(again[i].topic, configs[i].topic);

  // Ids allow letters, digits, '_' and '-' only; no discovery, no configs.
  const auto odd = DiscoveryConfigs(Settings("mill 3.b"), "1.0");
  // Finding the node at 20, the length of "homeassistant/sensor", shows that it follows the
  // component directly, with both the space and the dot of "mill 3.b" replaced. It also needs the
  // first config to be a plain sensor.
  EXPECT_EQ(odd.front().topic.find("/tarnex_mill_3_b/"),
            std::string("homeassistant/sensor").size());
  MqttSettings off = Settings();
  off.Discovery.clear();
  EXPECT_TRUE(DiscoveryConfigs(off, "1.0").empty());
}

// Every sensor, resolved against the panel's own payload, shows what the
// panel shows.
TEST(Discovery, EachSensorShowsThePanelsValue) {
  StatusSnapshot snap;
  // Positions are whole thousandths: 12500 shows as 12.5, and -1 as -0.001, which must keep its
  // sign although its whole part is zero.
  snap.positions = {12500, -1000, -1, 0, 90000, 250};
  snap.errorCode = 73;
  snap.linkUp = true;
  snap.spindleRunning = true;
  snap.feedMode = vmHandmatig;
  snap.coolantMode = kmAuto;
  snap.feedRate = 200;
  snap.hours = {3600, 1800, 60, 7};
  const QJsonObject payload = Object(StatusJson(snap, "mill-3", 0));
  // The keys are what is left of unique_id after "tarnex_mill-3_". A sensor added to discovery
  // needs a row here, or the size check below stops the test.
  const std::map<std::string, std::string> shown = {
      {"x", "12.5"},
      {"y", "-1"},
      {"z", "-0.001"},
      {"d", "0"},
      {"r", "90"},
      {"s", "0.25"},
      {"state", "alarm"},
      {"error_code", "73"},
      {"error_text", "Overstroom KoelPomp"},
      {"link", "up"},
      {"spindle_running", "True"},
      {"feed_running", "False"},
      {"feed_mode", "Hand matig"},
      {"coolant_mode", "Auto"},
      {"feed_rate", "200"},
      {"hours_panel_on", "3600"},
      {"hours_link_up", "1800"},
      {"hours_spindle", "60"},
      {"hours_feed", "7"},
  };
  const std::vector<RetainedMessage> configs = DiscoveryConfigs(Settings(), "1.0");
  // Equal sizes, together with the lookup of each id below, leave neither a config without an
  // expected value nor, as ids are unique, a row without a config.
  ASSERT_EQ(configs.size(), shown.size());
  for (const RetainedMessage& m : configs) {
    const QJsonObject o = Object(m.payload);
    const std::string id = o["unique_id"].toString().toStdString();
    const std::string object = id.substr(std::string("tarnex_mill-3_").size());
    SCOPED_TRACE(object);
    ASSERT_TRUE(shown.count(object));
    const std::string value = Render(o["value_template"].toString().toStdString(), payload);
    EXPECT_EQ(value, shown.at(object));
    // A duration counts up in seconds, and its id stays as it is.
    if (object.rfind("hours_", 0) == 0) {
      // Home Assistant takes a drop in a total_increasing value as a meter that was reset, which
      // suits a running count of seconds.
      EXPECT_EQ(o["device_class"].toString(), "duration");
      EXPECT_EQ(o["unit_of_measurement"].toString(), "s");
      EXPECT_EQ(o["state_class"].toString(), "total_increasing");
    }
    // A binary sensor's value must be one of its two payloads.
    if (m.topic.find("/binary_sensor/") != std::string::npos) {
      // Render writes a boolean as "True" or "False", so payload_on and payload_off must be spelt
      // that way for a boolean field; "true" would not match.
      EXPECT_TRUE(value == o["payload_on"].toString().toStdString() ||
                  value == o["payload_off"].toString().toStdString());
    }
  }
}

TEST(Discovery, AChangedMachineOrDiscoveryOffClearsTheOldConfigs) {
  const auto before = DiscoveryConfigs(Settings("old"), "1.0");
  // Goes through the text form and back, as the list does between two starts; the size check shows
  // that no topic is lost on the way.
  const std::vector<std::string> listed = ParseTopicList(FormatTopicList(before));
  ASSERT_EQ(listed.size(), before.size());

  const auto now = DiscoveryConfigs(Settings("new"), "1.0");
  const auto stale = StaleConfigs(listed, now);
  ASSERT_EQ(stale.size(), before.size());
  // An empty retained payload makes an MQTT broker drop the message it keeps for that topic. The
  // stale topics come back in the order of the list.
  for (std::size_t i = 0; i < stale.size(); ++i) {
    EXPECT_EQ(stale[i].topic, before[i].topic);
    EXPECT_EQ(stale[i].payload, "");
  }
  EXPECT_TRUE(StaleConfigs(listed, before).empty());          // nothing changed
  EXPECT_EQ(StaleConfigs(listed, {}).size(), before.size());  // discovery turned off

  // Only config topics without wildcards are taken from the file.
  EXPECT_EQ(ParseTopicList("a/b/config\n#/config\nx/+/config\nnot-a-config\n\na/c/config"),
            (std::vector<std::string>{"a/b/config", "a/c/config"}));
}

// The three steps share one list file, and each depends on what the step before left in it, so
// their order matters.
TEST(Discovery, TheTopicListIsKeptBetweenStarts) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string list = dir.filePath("mqtt-discovery.txt").toStdString();
  // Captured to show that the whole sequence logs nothing, not even for the first start, when the
  // list does not exist yet.
  testing::internal::CaptureStderr();
  const auto first = DiscoveryOnConnect(Settings("old"), list, "1.0");
  EXPECT_EQ(first.size(), DiscoveryConfigs(Settings("old"), "1.0").size());  // nothing to clear
  const auto second = DiscoveryOnConnect(Settings("new"), list, "1.0");
  std::size_t cleared = 0;
  for (const RetainedMessage& m : second) cleared += m.payload.empty() ? 1 : 0;
  EXPECT_EQ(cleared, first.size());
  // With the 19 configs of the test above, this is 19 empty messages for "old" plus 19 configs for
  // "new", 38 in all.
  EXPECT_EQ(second.size(), 2 * first.size());
  MqttSettings off = Settings("new");
  off.Discovery.clear();
  const auto third = DiscoveryOnConnect(off, list, "1.0");
  // Only the topics of "new" are cleared now, not those of "old" again: the second call replaced
  // the list rather than adding to it. The same call once more then finds nothing left to clear.
  EXPECT_EQ(third.size(), first.size());  // the new ones go too
  for (const RetainedMessage& m : third) EXPECT_EQ(m.payload, "");
  EXPECT_TRUE(DiscoveryOnConnect(off, list, "1.0").empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
