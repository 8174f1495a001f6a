// The [Mqtt] section of Tarnex.ini: no host, no publishing; every key,
// its default and what an unusable value leaves.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "mqtt/mqtt_settings.h"

namespace {

// Writes ini text to files in a temporary directory for LoadMqttSettings to read. GoogleTest
// builds a new fixture for each test, so the directory and the file counter start afresh and no
// test sees the files of another.
class MqttSettingsTest : public ::testing::Test {
 protected:
  std::string ini(const std::string& text) {
    // A new name each time: QSettings caches a file by path and may miss a
    // rewrite of the same size within the same second.
    const QString path = m_dir.filePath(QString("Tarnex-%1.ini").arg(++m_files));
    // No explicit close is needed: the destructor flushes and closes the file on return, before
    // the caller can hand the path to LoadMqttSettings.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.c_str());
    return path.toStdString();
  }
  QTemporaryDir m_dir;
  int m_files = 0;
};

// Four ways to have no host: no file, no [Mqtt] section, a section without the key, and a value of
// blanks only. Each gives an empty result, not settings with an empty Host.
TEST_F(MqttSettingsTest, NoHostNoPublishing) {
  EXPECT_FALSE(LoadMqttSettings(m_dir.filePath("missing.ini").toStdString(), "h"));
  EXPECT_FALSE(LoadMqttSettings(ini("[Link]\nControllerIP=127.0.0.1\n"), "h"));
  EXPECT_FALSE(LoadMqttSettings(ini("[Mqtt]\nPort=1884\n"), "h"));
  EXPECT_FALSE(LoadMqttSettings(ini("[Mqtt]\nHost=   \n"), "h"));
}

TEST_F(MqttSettingsTest, EveryKeyAndItsDefault) {
  auto m = LoadMqttSettings(ini("[Mqtt]\nHost=broker.local\n"), "panel-7");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Host, "broker.local");
  EXPECT_EQ(m->Port, 1883);
  // Without a Machine key the second argument names the machine, in the topics as well as in the
  // client id.
  EXPECT_EQ(m->statusTopic(), "tarnex/panel-7/status");
  EXPECT_EQ(m->onlineTopic(), "tarnex/panel-7/online");
  EXPECT_EQ(m->KeepAlive, 60);
  // The joined string is empty only if all five values are.
  EXPECT_EQ(m->Username + m->Password + m->CaFile + m->CertFile + m->KeyFile, "");
  EXPECT_EQ(m->ClientId, "tarnex-panel-7");

  // The quotes keep the comma, the semicolon and the trailing space in the password. Machine is
  // set here, so the name passed as second argument must not show up in the topics or the client
  // id.
  m = LoadMqttSettings(ini("[Mqtt]\nHost=b.example\nPort=8883\nPrefix=shop/hall1\nMachine=mill3\n"
                           "Username=panel\nPassword=\"se,cr;et \"\nCaFile=/etc/ca.pem\n"
                           "KeepAlive=15\n"),
                       "ignored");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Port, 8883);
  EXPECT_EQ(m->statusTopic(), "shop/hall1/mill3/status");
  EXPECT_EQ(m->Username, "panel");
  EXPECT_EQ(m->Password, "se,cr;et ");
  EXPECT_EQ(m->CaFile, "/etc/ca.pem");
  EXPECT_EQ(m->KeepAlive, 15);
  EXPECT_EQ(m->ClientId, "tarnex-mill3");

  // QSettings reads an unquoted comma as a list separator, so "a,b" arrives as two strings and has
  // to be joined again to give the password as typed.
  m = LoadMqttSettings(ini("[Mqtt]\nHost=h\nPassword=a,b\n"), "x");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Password, "a,b");
}

// TLS takes the TLS port unless a Port is given; a client certificate comes
// with its key; the client id follows the machine unless it is set.
TEST_F(MqttSettingsTest, TlsPortClientCertificateAndClientId) {
  // The port depends on CaFile: an unusable Port=0 falls back to 8883 when CaFile is set, not to
  // 1883, while a valid Port=1883 is kept even with TLS. A ClientId of blanks counts as not set.
  const struct {
    const char* lines;
    uint16_t port;
    const char* cert;
    const char* key;
    const char* clientId;
  } cases[] = {
      {"CaFile=/ca.pem", 8883, "", "", "tarnex-m"},
      {"CaFile=/ca.pem\nPort=1883", 1883, "", "", "tarnex-m"},
      {"CaFile=/ca.pem\nPort=0", 8883, "", "", "tarnex-m"},
      {"CaFile=/ca.pem\nCertFile=/c.pem\nKeyFile=/k.pem", 8883, "/c.pem", "/k.pem", "tarnex-m"},
      {"ClientId=cell-4", 1883, "", "", "cell-4"},
      {"ClientId=  ", 1883, "", "", "tarnex-m"},
      {"Machine=mill3", 1883, "", "", "tarnex-mill3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const auto m = LoadMqttSettings(ini(std::string("[Mqtt]\nHost=b\n") + c.lines + "\n"), "m");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Port, c.port);
    EXPECT_EQ(m->CertFile, c.cert);
    EXPECT_EQ(m->KeyFile, c.key);
    EXPECT_EQ(m->ClientId, c.clientId);
  }
}

// The rows sit on the edges: ports 0 and 65536 lie just outside the range, and a KeepAlive of 4 is
// refused where 5 is taken. A Machine with a slash or wildcard is dropped as a whole for the host
// name, but a host name is cleaned character by character, so "a/b+c#" becomes "a_b_c_" and an
// empty one becomes "tarnex".
TEST_F(MqttSettingsTest, UnusableValuesKeepTheirDefaults) {
  // clang-format off
  const struct { const char* lines; const char* host; uint16_t port; int keepAlive; const char* topic; } cases[] = {
    {"Port=0",            "h",     1883, 60, "tarnex/h/status"},
    {"Port=65536",        "h",     1883, 60, "tarnex/h/status"},
    {"Port=abc",          "h",     1883, 60, "tarnex/h/status"},
    {"KeepAlive=4",       "h",     1883, 60, "tarnex/h/status"},
    {"KeepAlive=5",       "h",     1883, 5,  "tarnex/h/status"},
    {"Prefix=a/+/b",      "h",     1883, 60, "tarnex/h/status"},
    {"Prefix=#",          "h",     1883, 60, "tarnex/h/status"},
    {"Prefix=/lead",      "h",     1883, 60, "tarnex/h/status"},
    {"Prefix=a//b",       "h",     1883, 60, "tarnex/h/status"},
    {"Machine=x/y",       "h",     1883, 60, "tarnex/h/status"},
    {"Machine=m+",        "h",     1883, 60, "tarnex/h/status"},
    {"",                  "a/b+c#", 1883, 60, "tarnex/a_b_c_/status"},
    {"",                  "",      1883, 60, "tarnex/tarnex/status"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // The lines of a row follow Host in the same section; the host of the row is the fallback
    // machine name, not the broker.
    const auto m = LoadMqttSettings(ini(std::string("[Mqtt]\nHost=b\n") + c.lines + "\n"), c.host);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Port, c.port);
    EXPECT_EQ(m->KeepAlive, c.keepAlive);
    EXPECT_EQ(m->statusTopic(), c.topic);
  }
}

}  // namespace
