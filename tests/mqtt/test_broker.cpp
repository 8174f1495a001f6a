// The tarnex program publishing to a real Mosquitto broker on loopback: the
// test is the controller (status frames from the simulator's model) and an
// MQTT subscriber, and it stops, restarts or kills the others.
//
// The broker's port: mosquitto cannot report a port it picked itself, so
// the test offers it a random one and takes another when the broker says
// the address is in use. The panel binds any free status port and says
// which on stderr.
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "link/frames.h"
#include "mqtt/discovery.h"
#include "mqtt/mqtt_publisher.h"
#include "mqtt/mqtt_settings.h"
#include "sim/controller_model.h"

namespace {

// Whether a running process has a shared library of that name mapped.
bool MapsLibrary(qint64 pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

using Clock = std::chrono::steady_clock;

uint16_t RandomPort() {
  static std::mt19937 rng(static_cast<unsigned>(getpid()) ^
                          static_cast<unsigned>(Clock::now().time_since_epoch().count()));
  return static_cast<uint16_t>(20000 + rng() % 40000);
}

class Broker {
 public:
  // `listenerOptions` go below the listener line (TLS files and the like).
  explicit Broker(const QString& dir, QString listenerOptions = {})
      : m_dir(dir), m_options(std::move(listenerOptions)) {}
  ~Broker() { stop(); }

  // Starts on `port`, or on a random free one when 0.
  bool start(uint16_t port = 0) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const uint16_t tryPort = port ? port : RandomPort();
      const Outcome outcome = startOn(tryPort);
      if (outcome == Outcome::kRunning) {
        m_port = tryPort;
        return true;
      }
      if (outcome == Outcome::kFailed || port) return false;
    }
    return false;
  }

  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
    m_log += m_process.readAllStandardError().toStdString();
  }

  // A broker that takes connections and then answers nothing.
  void freeze(bool frozen) {
    ::kill(static_cast<pid_t>(m_process.processId()), frozen ? SIGSTOP : SIGCONT);
  }

  uint16_t port() const { return m_port; }
  std::string log() {
    m_log += m_process.readAllStandardError().toStdString();
    return m_log;
  }

 private:
  enum class Outcome { kRunning, kPortTaken, kFailed };

  Outcome startOn(uint16_t port) {
    const QString conf = m_dir + "/mosquitto.conf";
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Outcome::kFailed;
    file.write(QString("listener %1 127.0.0.1\n%2\nallow_anonymous true\npersistence false\n"
                       "log_dest stderr\nlog_type all\nconnection_messages true\n")
                   .arg(port)
                   .arg(m_options)
                   .toUtf8());
    file.close();
    m_process.start(QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"}),
                    {"-c", conf});
    if (!m_process.waitForStarted(5000)) return Outcome::kFailed;
    const std::string ready = "listen socket on port " + std::to_string(port);
    std::string out;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      m_process.waitForReadyRead(100);
      out += m_process.readAllStandardError().toStdString();
      if (out.find("in use") != std::string::npos || m_process.state() == QProcess::NotRunning) {
        m_process.waitForFinished(5000);
        m_log += out + m_process.readAllStandardError().toStdString();
        return out.find("in use") != std::string::npos ? Outcome::kPortTaken : Outcome::kFailed;
      }
      if (out.find(ready) != std::string::npos) {
        m_log += out;
        return Outcome::kRunning;
      }
    }
    return Outcome::kFailed;
  }

  QString m_dir;
  QString m_options;
  QProcess m_process;
  uint16_t m_port = 0;
  std::string m_log;
};

struct Message {
  std::string topic;
  std::string payload;
  bool retained = false;
};

// Collects every message under a topic filter, on libmosquitto's thread.
class Subscriber {
 public:
  // With `ca`, over TLS with the client certificate `cert` and its `key`.
  Subscriber(uint16_t port, const std::string& filter, const std::string& ca = {},
             const std::string& cert = {}, const std::string& key = {})
      : m_filter(filter) {
    mosquitto_lib_init();
    m_mosq = mosquitto_new(nullptr, true, this);
    if (!ca.empty() &&
        mosquitto_tls_set(m_mosq, ca.c_str(), nullptr, cert.c_str(), key.c_str(), nullptr) != 0)
      return;
    mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void* self, int rc) {
      if (rc == 0)
        mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->m_filter.c_str(), 1);
    });
    mosquitto_message_callback_set(
        m_mosq, [](mosquitto*, void* self, const mosquitto_message* msg) {
          auto* s = static_cast<Subscriber*>(self);
          const std::lock_guard lock(s->m_mutex);
          s->m_messages.push_back({msg->topic,
                                   std::string(static_cast<const char*>(msg->payload),
                                               static_cast<std::size_t>(msg->payloadlen)),
                                   msg->retain});
        });
    m_ok = mosquitto_connect(m_mosq, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
           mosquitto_loop_start(m_mosq) == MOSQ_ERR_SUCCESS;
  }
  ~Subscriber() {
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
  }
  bool ok() const { return m_ok; }

  // Waits (running the Qt event loop) for a message that satisfies `wanted`.
  std::optional<Message> waitFor(const std::function<bool(const Message&)>& wanted,
                                 int ms = 10000) {
    std::optional<Message> found;
    (void)QTest::qWaitFor(
        [&] {
          const std::lock_guard lock(m_mutex);
          for (const Message& m : m_messages)
            if (wanted(m)) found = m;
          return found.has_value();
        },
        ms);
    return found;
  }

  std::vector<Message> messages() {
    const std::lock_guard lock(m_mutex);
    return m_messages;
  }

 private:
  std::string m_filter;
  mosquitto* m_mosq = nullptr;
  bool m_ok = false;
  std::mutex m_mutex;
  std::vector<Message> m_messages;
};

// The controller's command port: a blocking socket on its own thread, so
// the gaps it measures are the panel's and not the test's event loop.
class CommandReceiver {
 public:
  CommandReceiver() {
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    m_ok = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    socklen_t len = sizeof addr;
    m_ok = m_ok && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
    m_port = ntohs(addr.sin_port);
    timeval timeout{0, 100000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    m_thread = std::thread([this] { run(); });
  }
  ~CommandReceiver() {
    m_stop = true;
    m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
  }
  bool ok() const { return m_ok; }
  uint16_t port() const { return m_port; }
  int frames() const { return m_frames; }
  // Longest time between two command frames since the last reset, in ms.
  double maxGapMs() const { return static_cast<double>(m_maxGapUs.load()) / 1000.0; }
  void resetGaps() {
    m_maxGapUs = 0;
    m_longGaps = 0;
    m_gaps = 0;
  }
  // "N frames, M gaps over 60 ms, longest X ms" since the last reset.
  std::string gapSummary() const {
    char text[128];
    std::snprintf(text, sizeof text, "%d gaps, %d over 60 ms, longest %.1f ms", m_gaps.load(),
                  m_longGaps.load(), maxGapMs());
    return text;
  }

 private:
  void run() {
    char buffer[256];
    Clock::time_point last{};
    while (!m_stop) {
      if (::recv(m_fd, buffer, sizeof buffer, 0) < 0) continue;
      const auto now = Clock::now();
      if (m_frames++ > 0) {
        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
        if (gap.count() > m_maxGapUs) m_maxGapUs = gap.count();
        if (gap.count() > 60000) ++m_longGaps;
        ++m_gaps;
      }
      last = now;
    }
  }

  int m_fd = -1;
  bool m_ok = false;
  uint16_t m_port = 0;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_frames{0};
  std::atomic<int64_t> m_maxGapUs{0};
  std::atomic<int> m_gaps{0}, m_longGaps{0};
};

QJsonObject Json(const std::string& payload) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

class BrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"}).isEmpty())
      GTEST_SKIP() << "mosquitto is not installed (apt-get install mosquitto)";
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(m_controller.ok());
    m_broker = std::make_unique<Broker>(m_dir.path());
    ASSERT_TRUE(m_broker->start()) << m_broker->log();
    m_prefix = "tarnex-test-" + std::to_string(getpid());
    // Status frames go out every 50 ms from the test's event loop.
    m_statusTimer.setInterval(50);
    QObject::connect(&m_statusTimer, &QTimer::timeout, [this] {
      const std::string frame = EncodeStatusFrame(m_model.status());
      m_statusOut.writeDatagram(frame.data(), static_cast<qint64>(frame.size()),
                                QHostAddress("127.0.0.1"), m_statusPort);
    });
  }

  void TearDown() override {
    if (m_panel.state() != QProcess::NotRunning) {
      m_panel.kill();
      m_panel.waitForFinished(5000);
    }
  }

  void writeIni(bool withMqtt) {
    QString text = QString(
                       "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\n"
                       "RemotePort=%1\nLocalPort=0\n")
                       .arg(m_controller.port());
    if (withMqtt)
      text += QString(
                  "[Mqtt]\nHost=127.0.0.1\nPort=%1\nPrefix=%2\nMachine=bench\nKeepAlive=5\n"
                  "Username=panel\nPassword=hunter2\n")
                  .arg(m_broker->port())
                  .arg(QString::fromStdString(m_prefix));
    QFile ini(m_dir.filePath("Tarnex.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
  }

  void startPanel() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    m_panel.setWorkingDirectory(m_dir.path());
    m_panel.setProcessEnvironment(env);
    const std::size_t from = panelLog().size();
    m_panel.start(TARNEX_PATH, {});
    ASSERT_TRUE(m_panel.waitForStarted(5000));
    const std::string line = "status frames on port ";
    std::size_t at = std::string::npos;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          at = panelLog().find(line, from);
          return at != std::string::npos;
        },
        10000))
        << panelLog();
    m_statusPort = static_cast<uint16_t>(std::stoul(m_panelLog.substr(at + line.size())));
    m_statusTimer.start();
  }

  std::string panelLog() {
    m_panelLog += m_panel.readAllStandardError().toStdString();
    return m_panelLog;
  }

  // Waits for command frames to reach the controller.
  bool waitForFrames(int count) {
    const int target = m_controller.frames() + count;
    return QTest::qWaitFor([&] { return m_controller.frames() >= target; }, 10000);
  }

  std::string topic(const char* leaf) const { return m_prefix + "/bench/" + leaf; }

  // X parked at 2.5 mm, the spindle running and error 73 raised.
  void machineState() {
    CommandFrame go;
    go.axis = kSimX;
    go.target = 2500;
    go.feed = 500;
    m_model.apply(go);
    ASSERT_EQ(m_model.pressStartKey(), StartOutcome::kStarted);
    for (int i = 0; i < 100 && m_model.feedRunning(); ++i) m_model.tick(100.0);
    ASSERT_FALSE(m_model.feedRunning());
    m_model.setSpindleRunning(true);
    m_model.raiseError(73);
  }

  QTemporaryDir m_dir;
  CommandReceiver m_controller;
  std::unique_ptr<Broker> m_broker;
  std::string m_prefix;
  uint16_t m_statusPort = 0;
  ControllerModel m_model;
  QUdpSocket m_statusOut;
  QTimer m_statusTimer;
  QProcess m_panel;
  std::string m_panelLog;
};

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
  const auto status = live.waitFor([&](const Message& m) {
    return m.topic == topic("status") && Json(m.payload)["error"].toObject()["code"].toInt() == 73;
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

// A shop's CA, a broker certificate for 127.0.0.1 and a client certificate,
// made with openssl for the test; a second CA that signed nothing here.
class Certificates {
 public:
  explicit Certificates(const QString& dir) : m_dir(dir) {
    m_ok = ca("ca") && ca("other-ca") && signedBy("server", "ca", "127.0.0.1", true) &&
           signedBy("client", "ca", "tarnex-bench", false);
    // Mosquitto started as root reads its files as the user mosquitto.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
    m_ok = m_ok && QFile::setPermissions(m_dir, readable | QFileDevice::ExeOwner |
                                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
    for (const char* file : {"ca.pem", "server.pem", "server.key"})
      m_ok = m_ok && QFile::setPermissions(m_dir + "/" + file, readable);
  }
  bool ok() const { return m_ok; }
  std::string path(const char* name) const { return (m_dir + "/" + name).toStdString(); }

 private:
  bool openssl(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(m_dir);
    p.start(QStandardPaths::findExecutable("openssl"), args);
    const bool ok =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
      std::printf("openssl %s: %s\n", args.join(' ').toUtf8().constData(),
                  p.readAllStandardError().constData());
    return ok;
  }
  bool ca(const QString& name) {
    return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=" + name, "-keyout", name + ".key", "-out", name + ".pem"});
  }
  bool signedBy(const QString& name, const QString& ca, const QString& cn, bool server) {
    QFile ext(m_dir + "/" + name + ".ext");
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write(server ? "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n"
                     : "extendedKeyUsage=clientAuth\n");
    ext.close();
    return openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + cn, "-keyout",
                    name + ".key", "-out", name + ".csr"}) &&
           openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out",
                    name + ".pem"});
  }

  QString m_dir;
  bool m_ok = false;
};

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
