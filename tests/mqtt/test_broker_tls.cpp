// The publisher's TLS and Home Assistant discovery against a real
// Mosquitto broker on loopback.
#include "broker_fixture.h"

namespace {

// The publisher against a TLS listener that asks every client for a
// certificate from the shop's CA: only the right CA and certificate
// connect, under the client id the settings give; a wrong one costs one
// log line, and the publisher keeps trying without another.
TEST_F(BrokerTest, TlsWithClientCertificatesConnectsOnlyWithTheRightOnes) {
  if (QStandardPaths::findExecutable("openssl").isEmpty())
    GTEST_SKIP() << "openssl is not installed (apt-get install openssl)";
  Certificates certs(m_dir.path());
  ASSERT_TRUE(certs.ok());
  Broker tls(m_dir.path(),
             QString::fromStdString("cafile " + certs.path("ca.pem") + "\ncertfile " +
                                    certs.path("server.pem") + "\nkeyfile " +
                                    certs.path("server.key") + "\nrequire_certificate true"));
  ASSERT_TRUE(tls.start()) << tls.log();

  const struct {
    const char* what;
    const char* ca;
    bool clientCertificate;
    bool connects;
    const char* why;  // in the one line that says it cannot connect
  } cases[] = {
      {"right CA and client certificate", "ca.pem", true, true, ""},
      {"no client certificate", "ca.pem", false, false, "client certificate (CertFile, KeyFile)"},
      {"a CA that did not sign the broker", "other-ca.pem", true, false,
       "TLS failed: the broker's certificate is not signed by CaFile"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MqttSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = tls.port();
    settings.Prefix = m_prefix;
    settings.Machine = "bench";
    settings.ClientId = "tarnex-bench";
    settings.KeepAlive = 5;
    settings.CaFile = certs.path(c.ca);
    if (c.clientCertificate) {
      settings.CertFile = certs.path("client.pem");
      settings.KeyFile = certs.path("client.key");
    }
    Subscriber live(tls.port(), m_prefix + "/#", certs.path("ca.pem"), certs.path("client.pem"),
                    certs.path("client.key"));
    ASSERT_TRUE(live.ok());
    const std::size_t from = tls.log().size();
    testing::internal::CaptureStderr();
    auto publisher = std::make_unique<MqttPublisher>(settings);
    const bool started = publisher->start();
    // Long enough for the first attempt and two retries (1 s, 2 s apart).
    const bool connected =
        live.waitFor(
                [&](const Message& m) {
                  return m.topic == m_prefix + "/bench/online" && m.payload == "true";
                },
                c.connects ? 10000 : 4500)
            .has_value();
    publisher.reset();
    // The broker knows the panel by the client id it was given.
    EXPECT_EQ(tls.log().find("as tarnex-bench", from) != std::string::npos, c.connects);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << said;
    EXPECT_EQ(connected, c.connects) << said << tls.log();
    EXPECT_EQ(said.find("MQTT: connected to") != std::string::npos, c.connects) << said;
    if (!c.connects) {
      std::size_t lines = 0;
      for (std::size_t at = said.find("cannot connect"); at != std::string::npos;
           at = said.find("cannot connect", at + 1))
        ++lines;
      EXPECT_EQ(lines, 1u) << said;
      EXPECT_NE(said.find(c.why), std::string::npos) << said;
    }
  }
}

// A client certificate goes only with its key and over TLS: without a
// CaFile the publisher would send the user and password in the clear, so
// it does not start, and says why in one line.
TEST_F(BrokerTest, ClientCertificateWithoutItsKeyOrACaFileIsRefused) {
  const struct {
    const char* what;
    const char* ca;
    const char* cert;
    const char* key;
  } cases[] = {
      {"certificate and key without CaFile", "", "client.pem", "client.key"},
      {"certificate without key", "ca.pem", "client.pem", ""},
      {"key without certificate", "ca.pem", "", "client.key"},
  };
  const std::size_t from = m_broker->log().size();
  std::vector<std::unique_ptr<MqttPublisher>> publishers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MqttSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = m_broker->port();
    settings.Prefix = m_prefix;
    settings.Machine = "bench";
    settings.Username = "panel";
    settings.Password = "hunter2";
    // Refused before any file is read: the names need not exist.
    const auto file = [&](const char* name) {
      return *name ? m_dir.filePath(name).toStdString() : std::string();
    };
    settings.CaFile = file(c.ca);
    settings.CertFile = file(c.cert);
    settings.KeyFile = file(c.key);
    testing::internal::CaptureStderr();
    publishers.push_back(std::make_unique<MqttPublisher>(settings));
    const bool started = publishers.back()->start();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started) << said;
    EXPECT_NE(said.find("MQTT: not publishing: CertFile and KeyFile go together, and with CaFile"),
              std::string::npos)
        << said;
  }
  // Time for a publisher that did start anyway to reach the broker.
  QTest::qWait(1000);
  EXPECT_EQ(m_broker->log().find("New connection", from), std::string::npos) << m_broker->log();
}

// Discovery through a real broker: the configs stay retained for a Home
// Assistant that comes later, and a panel renamed leaves no old device.
TEST_F(BrokerTest, DiscoveryConfigsAreRetainedAndARenameClearsTheOldOnes) {
  const std::string discovery = m_prefix + "-ha";
  const std::string list = m_dir.filePath("mqtt-discovery.txt").toStdString();
  const auto settingsFor = [&](const std::string& machine) {
    MqttSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = m_broker->port();
    settings.Prefix = m_prefix;
    settings.Machine = machine;
    settings.Discovery = discovery;
    return settings;
  };
  const auto run = [&](const std::string& machine) {
    const MqttSettings settings = settingsFor(machine);
    Subscriber live(m_broker->port(), m_prefix + "/" + machine + "/online");
    ASSERT_TRUE(live.ok());
    MqttPublisher publisher(settings);
    publisher.setRetainedOnConnect(DiscoveryOnConnect(settings, list, "1.0"));
    ASSERT_TRUE(publisher.start());
    // Configs go out ahead of the online flag, on the same connection.
    ASSERT_TRUE(live.waitFor([](const Message& m) { return m.payload == "true"; }));
  };
  run("first");
  run("second");
  // A Home Assistant that starts now sees the retained configs of the
  // second name only.
  Subscriber ha(m_broker->port(), discovery + "/#");
  ASSERT_TRUE(ha.ok());
  const std::size_t expected = DiscoveryConfigs(settingsFor("second"), "1.0").size();
  ASSERT_GT(expected, 0u);
  (void)QTest::qWaitFor([&] { return ha.messages().size() >= expected; }, 5000);
  QTest::qWait(300);  // anything retained has arrived by now
  std::set<std::string> topics;
  for (const Message& m : ha.messages()) {
    EXPECT_TRUE(m.retained);
    EXPECT_NE(m.topic.find("/tarnex_second/"), std::string::npos) << m.topic;
    EXPECT_EQ(Json(m.payload)["state_topic"].toString().toStdString(), m_prefix + "/second/status");
    topics.insert(m.topic);
  }
  EXPECT_EQ(topics.size(), expected);
}

}  // namespace
