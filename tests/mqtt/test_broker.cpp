// The tarnex program publishing to a real Mosquitto broker on loopback: the
// test is the controller (status frames from the simulator's model) and an
// MQTT subscriber, and it stops, restarts or kills the others.
//
#include "broker_fixture.h"

namespace {

TEST_F(BrokerTest, RetainedStatusFromTheSimulatorsFrameAndOfflineWhenKilled) {
  machineState();
  writeIni(true);
  Subscriber live(m_broker->port(), m_prefix + "/#");
  ASSERT_TRUE(live.ok());
  startPanel();

  ASSERT_TRUE(live.waitFor([&](const Message& m) {
    return m.topic == topic("online") && m.payload == "true";
  })) << panelLog();
  EXPECT_TRUE(MapsLibrary(m_panel.processId(), "libmosquitto"));  // the check above can see it
  // The spindle counts as running from the second frame that says so.
  const auto status = live.waitFor([&](const Message& m) {
    return m.topic == topic("status") &&
           Json(m.payload)["error"].toObject()["code"].toInt() == 73 &&
           Json(m.payload)["spindleRunning"].toBool();
  });
  ASSERT_TRUE(status) << panelLog();
  const QJsonObject o = Json(status->payload);
  EXPECT_EQ(o["machine"].toString(), "bench");
  EXPECT_DOUBLE_EQ(o["positions"].toObject()["X"].toDouble(), 2.5);
  EXPECT_DOUBLE_EQ(o["positions"].toObject()["Z"].toDouble(), 0.0);
  EXPECT_EQ(o["error"].toObject()["text"].toString(), "Overstroom KoelPomp");
  EXPECT_EQ(o["link"].toString(), "up");
  EXPECT_TRUE(o["spindleRunning"].toBool());
  EXPECT_FALSE(o["feedRunning"].toBool());
  EXPECT_EQ(o["activeAxis"].toString(), "X");
  EXPECT_EQ(o["feedMode"].toString(), "Wiel");
  EXPECT_FALSE(o["time"].toString().isEmpty());

  // A client that comes later gets the same status from the broker.
  Subscriber late(m_broker->port(), topic("status"));
  ASSERT_TRUE(late.ok());
  const auto retained = late.waitFor([](const Message& m) { return m.retained; });
  ASSERT_TRUE(retained);
  EXPECT_EQ(Json(retained->payload)["positions"].toObject()["X"].toDouble(), 2.5);

  m_panel.kill();  // SIGKILL: only the broker's last will can tell
  EXPECT_TRUE(live.waitFor([&](const Message& m) {
    return m.topic == topic("online") && m.payload == "false";
  })) << m_broker->log();
}

TEST_F(BrokerTest, BrokerSlowGoneAndBackKeepsTheFramesGoingAndPublishingResumes) {
  machineState();
  writeIni(true);
  startPanel();
  {
    Subscriber first(m_broker->port(), topic("status"));
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(first.waitFor([](const Message& m) { return !m.payload.empty(); })) << panelLog();
  }
  ASSERT_TRUE(waitForFrames(5));
  m_controller.resetGaps();

  // Slow: the broker stops answering while the status keeps changing.
  m_broker->freeze(true);
  for (int i = 0; i < 10; ++i) {
    m_model.raiseError(i % 2 == 0 ? 5 : 60);
    ASSERT_TRUE(waitForFrames(2));
  }
  m_broker->freeze(false);

  const uint16_t port = m_broker->port();
  m_broker->stop();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return panelLog().find("MQTT: connection to") != std::string::npos; }, 10000))
      << panelLog();
  ASSERT_TRUE(waitForFrames(20));  // a second without the broker
  m_model.raiseError(10);          // a change to publish once it is back
  ASSERT_TRUE(m_broker->start(port)) << "port " << port << " taken meanwhile? " << m_broker->log();

  Subscriber again(port, topic("status"));
  ASSERT_TRUE(again.ok());
  const auto resumed = again.waitFor(
      [](const Message& m) { return Json(m.payload)["error"].toObject()["code"].toInt() == 10; },
      20000);
  EXPECT_TRUE(resumed) << panelLog();
  ASSERT_TRUE(waitForFrames(2));
  std::printf("command frames with the broker frozen, stopped and restarted: %s\n",
              m_controller.gapSummary().c_str());
  // Only gross breakage here; bench figures say how close to 50 ms it stays.
  EXPECT_LT(m_controller.maxGapMs(), 1000.0);

  const std::string log = panelLog();
  auto count = [&](const char* text) {
    std::size_t n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("MQTT: connected"), 2u) << log;
  EXPECT_EQ(count("MQTT: connection to"), 1u) << log;
  EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
  if (std::getenv("TARNEX_SHOW_LOG")) std::printf("%s", log.c_str());
}

// Retries wait 1, 2, 4, 8 ... s; a connect starts that over. A broker
// that was late on the first start and is restarted later must not cost
// the back-off the first start ran up.
TEST_F(BrokerTest, AConnectResetsTheBackoffRunUpBeforeIt) {
  const uint16_t port = m_broker->port();
  m_broker->stop();
  MqttSettings settings;
  settings.Host = "127.0.0.1";
  settings.Port = port;
  settings.Prefix = m_prefix;
  settings.Machine = "direct";
  MqttPublisher publisher(settings);
  ASSERT_TRUE(publisher.start());
  // Attempts at 0, 1 and 3 s fail; the one at 7 s finds the broker.
  QTest::qWait(5000);
  ASSERT_TRUE(m_broker->start(port)) << "port " << port << " taken meanwhile? " << m_broker->log();
  ASSERT_TRUE(QTest::qWaitFor([&] { return publisher.connected(); }, 10000)) << m_broker->log();

  m_broker->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !publisher.connected(); }, 5000));
  ASSERT_TRUE(m_broker->start(port)) << "port " << port << " taken meanwhile? " << m_broker->log();
  const auto restart = Clock::now();
  ASSERT_TRUE(QTest::qWaitFor([&] { return publisher.connected(); }, 30000)) << m_broker->log();
  // Back within the 1 and 2 s waits that follow a loss; without the reset
  // the next wait is 8 s, then 16.
  const auto after = std::chrono::duration<double>(Clock::now() - restart).count();
  EXPECT_LT(after, 6.0) << "reconnected " << after << " s after the restart";
}

TEST_F(BrokerTest, WithoutAnMqttSectionNothingConnects) {
  writeIni(false);
  startPanel();
  ASSERT_TRUE(waitForFrames(3));
  m_controller.resetGaps();
  ASSERT_TRUE(waitForFrames(20));  // the panel has run for a second
  std::printf("command frames without MQTT: %s\n", m_controller.gapSummary().c_str());
  EXPECT_EQ(m_broker->log().find("New connection"), std::string::npos) << m_broker->log();
  EXPECT_EQ(panelLog().find("MQTT"), std::string::npos) << panelLog();
  // Nor is the library loaded (nor the TLS one it brings).
  EXPECT_FALSE(MapsLibrary(m_panel.processId(), "libmosquitto")) << "without [Mqtt]";
  // The broker does log connections: a client of our own shows up.
  Subscriber probe(m_broker->port(), "x");
  ASSERT_TRUE(probe.ok());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return m_broker->log().find("New connection") != std::string::npos; }, 5000));
}

TEST_F(BrokerTest, PublisherSendsTheLatestOnConnectAndOfflineOnAStop) {
  Subscriber live(m_broker->port(), m_prefix + "/#");
  ASSERT_TRUE(live.ok());
  MqttSettings settings;
  settings.Host = "127.0.0.1";
  settings.Port = m_broker->port();
  settings.Prefix = m_prefix;
  settings.Machine = "direct";
  const std::string status = m_prefix + "/direct/status";
  const std::string online = m_prefix + "/direct/online";
  auto publisher = std::make_unique<MqttPublisher>(settings);
  // Handed over before there is a connection: only the latest goes out.
  publisher->publishStatus(R"({"n":1})");
  publisher->publishStatus(R"({"n":2})");
  ASSERT_TRUE(publisher->start());
  ASSERT_TRUE(live.waitFor([&](const Message& m) { return m.topic == status; }));
  std::vector<std::string> statuses;
  for (const Message& m : live.messages())
    if (m.topic == status) statuses.push_back(m.payload);
  EXPECT_EQ(statuses, std::vector<std::string>{R"({"n":2})"});
  EXPECT_TRUE(
      live.waitFor([&](const Message& m) { return m.topic == online && m.payload == "true"; }));

  publisher->publishStatus(R"({"n":3})");
  ASSERT_TRUE(live.waitFor([&](const Message& m) { return m.payload == R"({"n":3})"; }));
  publisher.reset();  // a clean stop says so itself, without the last will
  EXPECT_TRUE(
      live.waitFor([&](const Message& m) { return m.topic == online && m.payload == "false"; }));
}

// The alarm history through a real broker: three changes of the error code
// in the simulator's frames give two ended alarms, newest first, retained
// for a client that comes later and sent again after the broker lost them;
// the status beside it carries the hour meters.
TEST_F(BrokerTest, AlarmHistoryIsRetainedNewestFirstAndSentAgainOnReconnect) {
  writeIni(true);
  Subscriber live(m_broker->port(), m_prefix + "/#");
  ASSERT_TRUE(live.ok());
  m_model.setSpindleRunning(true);
  startPanel();
  const auto alarmsWith = [&](Subscriber& sub, std::size_t entries, int ms = 10000) {
    return sub.waitFor(
        [&](const Message& m) {
          return m.topic == topic("alarms") &&
                 QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).array().size() ==
                     static_cast<qsizetype>(entries);
        },
        ms);
  };
  ASSERT_TRUE(alarmsWith(live, 0)) << panelLog();  // an empty history is published too

  // Each change must reach the panel before the next one.
  m_model.raiseError(73);
  ASSERT_TRUE(alarmsWith(live, 1)) << panelLog();
  m_model.raiseError(5);
  ASSERT_TRUE(alarmsWith(live, 2)) << panelLog();
  m_model.raiseError(0);
  const auto ended = live.waitFor([&](const Message& m) {
    if (m.topic != topic("alarms")) return false;
    const QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).array();
    return a.size() == 2 && !a.at(0).toObject()["active"].toBool();
  });
  ASSERT_TRUE(ended) << panelLog();
  const QJsonArray alarms =
      QJsonDocument::fromJson(QByteArray::fromStdString(ended->payload)).array();
  const QJsonObject newest = alarms.at(0).toObject(), oldest = alarms.at(1).toObject();
  EXPECT_EQ(newest["code"].toInt(), 5);
  EXPECT_EQ(newest["text"].toString(), "Nood STOP is ingedrukt");
  EXPECT_EQ(oldest["code"].toInt(), 73);
  EXPECT_EQ(oldest["text"].toString(), "Overstroom KoelPomp");
  EXPECT_FALSE(oldest["active"].toBool());
  // 73 ended when 5 began.
  EXPECT_EQ(oldest["end"].toString(), newest["start"].toString());
  EXPECT_GE(newest["duration"].toDouble(), 0.0);
  EXPECT_FALSE(newest["end"].isNull());

  const auto hours = live.waitFor(
      [&](const Message& m) {
        return m.topic == topic("status") &&
               Json(m.payload)["hours"].toObject()["spindle"].toInteger() >= 1;
      },
      15000);
  ASSERT_TRUE(hours) << panelLog();
  const QJsonObject h = Json(hours->payload)["hours"].toObject();
  EXPECT_GE(h["panelOn"].toInteger(), h["linkUp"].toInteger());
  EXPECT_GE(h["linkUp"].toInteger(), h["spindle"].toInteger());
  EXPECT_EQ(h["feed"].toInteger(), 0);

  {
    Subscriber late(m_broker->port(), topic("alarms"));
    ASSERT_TRUE(late.ok());
    const auto retained = late.waitFor([](const Message& m) { return m.retained; });
    ASSERT_TRUE(retained);
    EXPECT_EQ(retained->payload, ended->payload);
  }

  // A broker without persistence forgets retained messages when it stops;
  // the panel sends the history again when it is back.
  const uint16_t port = m_broker->port();
  m_broker->stop();
  ASSERT_TRUE(m_broker->start(port)) << "port " << port << " taken meanwhile? " << m_broker->log();
  Subscriber again(port, topic("alarms"));
  ASSERT_TRUE(again.ok());
  // Whatever comes here, the restarted broker had it from the panel.
  const auto resent = again.waitFor([](const Message&) { return true; }, 40000);
  ASSERT_TRUE(resent) << panelLog();
  EXPECT_EQ(resent->payload, ended->payload);
}

}  // namespace
