// The doubles of the broker tests: a Mosquitto broker started on loopback,
// an MQTT subscriber, the controller's command socket, certificates made
// with openssl, and the fixture that runs the real tarnex against them.
//
// The broker's port: mosquitto cannot report a port it picked itself, so
// the test offers it a random one and takes another when the broker says
// the address is in use. The panel binds any free status port and says
// which on stderr.
#pragma once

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

// Whether a running process has a shared library of that name mapped.
inline bool MapsLibrary(qint64 pid, const std::string& name) {
  // The kernel lists one mapping per line, and the match is on any part of the line, so a name
  // without its version suffix is enough. For a process that has ended the file does not open, no
  // line is read and the result is false. A negative answer therefore only means something while
  // the process runs.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

using Clock = std::chrono::steady_clock;

// Gives 20000 to 59999: the remainder is at most 39999. The generator is seeded once per process
// from the pid and the clock, so test programs running side by side try different ports.
inline uint16_t RandomPort() {
  static std::mt19937 rng(static_cast<unsigned>(getpid()) ^
                          static_cast<unsigned>(Clock::now().time_since_epoch().count()));
  return static_cast<uint16_t>(20000 + rng() % 40000);
}

// Owns one mosquitto process, which can be stopped and started again with the same directory and
// options. The log is kept across restarts, so a search in it also finds lines of earlier runs.
class Broker {
 public:
  // `listenerOptions` go below the listener line (TLS files and the like).
  explicit Broker(const QString& dir, QString listenerOptions = {})
      : m_dir(dir), m_options(std::move(listenerOptions)) {}
  ~Broker() { stop(); }

  // Starts on `port`, or on a random free one when 0.
  bool start(uint16_t port = 0) {
    // Only a random port gets the 20 attempts. With a fixed port the first outcome decides.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const uint16_t tryPort = port ? port : RandomPort();
      const Outcome outcome = startOn(tryPort);
      if (outcome == Outcome::kRunning) {
        m_port = tryPort;
        return true;
      }
      // Callers that pass a port have clients set to reconnect there, so another one would be no
      // use to them. A failure other than a taken port would not be cured by a new number either.
      if (outcome == Outcome::kFailed || port) return false;
    }
    return false;
  }

  // Does nothing when the process has already ended, so the destructor may follow an explicit
  // stop. A broker still frozen by SIGSTOP does not act on the terminate request; after 5 s the
  // kill ends it all the same.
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

  // Writes the configuration afresh, starts the broker and reads its stderr until it reports the
  // listening socket, complains about the port or exits. All this waits on the process and not on
  // the test's event loop, so the fixture's timers do not fire meanwhile.
  Outcome startOn(uint16_t port) {
    const QString conf = m_dir + "/mosquitto.conf";
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Outcome::kFailed;
    // With persistence off, a restarted broker has no retained messages, which the test of the
    // resent alarm history relies on. The full logging supplies both the line awaited below and
    // the connection lines tests search for.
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
    // Collects across reads, since a line may arrive in pieces.
    std::string out;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      m_process.waitForReadyRead(100);
      out += m_process.readAllStandardError().toStdString();
      // Checked before the ready line, so output that holds both counts as a failure.
      if (out.find("in use") != std::string::npos || m_process.state() == QProcess::NotRunning) {
        // The process must be gone before start() tries the next port with the same QProcess,
        // which cannot start a second one while the first runs.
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

// The broker sets the retained flag when it hands a stored message to a new subscription. A
// subscriber that was already there gets the same message without it.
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
    // Without an id the library makes one up, so several subscribers can be connected at once. The
    // object itself is passed along and comes back as `self` in the callbacks.
    m_mosq = mosquitto_new(nullptr, true, this);
    if (!ca.empty() &&
        mosquitto_tls_set(m_mosq, ca.c_str(), nullptr, cert.c_str(), key.c_str(), nullptr) != 0)
      return;
    // Subscribes only once the broker has accepted the connection, and again after a reconnect:
    // the session is a clean one, so the broker does not remember the filter.
    mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void* self, int rc) {
      if (rc == 0)
        mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->m_filter.c_str(), 1);
    });
    mosquitto_message_callback_set(
        m_mosq, [](mosquitto*, void* self, const mosquitto_message* msg) {
          // Runs on the library's thread, hence the lock. The message belongs to the library and
          // is gone after the callback, so topic and payload are copied, the payload by its length
          // as it has no terminating zero.
          auto* s = static_cast<Subscriber*>(self);
          const std::lock_guard lock(s->m_mutex);
          s->m_messages.push_back({msg->topic,
                                   std::string(static_cast<const char*>(msg->payload),
                                               static_cast<std::size_t>(msg->payloadlen)),
                                   msg->retain});
        });
    // True means the connection was opened and the thread runs, not that the subscription is in
    // place yet. What is published in between arrives only if it is retained.
    m_ok = mosquitto_connect(m_mosq, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
           mosquitto_loop_start(m_mosq) == MOSQ_ERR_SUCCESS;
  }
  // The order matters: an unforced loop stop waits for the thread to end, and it ends only after
  // the disconnect.
  ~Subscriber() {
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
  }
  bool ok() const { return m_ok; }

  // Waits (running the Qt event loop) for a message that satisfies `wanted`.
  std::optional<Message> waitFor(const std::function<bool(const Message&)>& wanted,
                                 int ms = 10000) {
    // Each round goes through everything received so far, so a message that came before the call
    // counts too, and the latest match wins. `wanted` runs with the lock held and must not call
    // messages(), which would deadlock. Empty after the timeout.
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
  // Binds to port 0 so that the system picks a free one, then asks which it was; writeIni() passes
  // it to the panel as RemotePort.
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
    // Receiving gives up after 100 ms, so run() looks at the stop flag even when no frames come
    // and the join in the destructor cannot hang.
    timeval timeout{0, 100000};
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    m_thread = std::thread([this] { run(); });
  }
  // The socket is closed only after the join, so the thread never reads from a closed descriptor.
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
  // The frame count and the time of the last frame stay. A gap under way is thus counted in full:
  // a frame 30 ms before the reset and the next 20 ms after it give 50 ms.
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
      // The very first frame has no predecessor to measure from, so N frames give N - 1 gaps.
      if (m_frames++ > 0) {
        const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(now - last);
        if (gap.count() > m_maxGapUs) m_maxGapUs = gap.count();
        // Microseconds: 60000 is still within bounds, 60001 counts as long.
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
  // Atomic, like the counters below, because the test thread and the receiving thread share them
  // without a lock.
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_frames{0};
  std::atomic<int64_t> m_maxGapUs{0};
  std::atomic<int> m_gaps{0}, m_longGaps{0};
};

// A payload that is no JSON object, such as the bare `true` of the online topic, gives an empty
// object. Lookups in it yield 0, false or an empty string, so predicates can be run on any
// message.
inline QJsonObject Json(const std::string& payload) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
}

// The model's state goes out as UDP status frames to the panel, which publishes to the broker,
// where a Subscriber reads it; the panel's command frames come back to m_controller. writeIni()
// must precede startPanel(), which starts the status timer. The timer needs the Qt event loop, so
// tests have to wait with QTest functions: a plain sleep would stop the status frames as well.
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
    // Encodes the model as it is at each tick, so a test only changes m_model and the next frame
    // carries it. The timer is not started here, as the panel's port is still unknown.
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

  // LocalPort=0 lets the panel bind any free port. The broker accepts anonymous clients, so the
  // credentials are not needed to get in; a test checks that the password stays out of the panel's
  // log.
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
    // The log keeps growing, so the search starts behind what is already there; otherwise a second
    // start would find the port of the first.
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

  // Reading takes the text out of the process, so it is added to a copy that can be searched again
  // and again.
  std::string panelLog() {
    m_panelLog += m_panel.readAllStandardError().toStdString();
    return m_panelLog;
  }

  // Waits for command frames to reach the controller.
  bool waitForFrames(int count) {
    // Counts from now: with 12 frames received, a count of 5 waits for the 17th.
    const int target = m_controller.frames() + count;
    return QTest::qWaitFor([&] { return m_controller.frames() >= target; }, 10000);
  }

  std::string topic(const char* leaf) const { return m_prefix + "/bench/" + leaf; }

  // X parked at 2.5 mm, the spindle running and error 73 raised.
  void machineState() {
    // The target is in thousandths of a millimetre: 2500 is the 2.5 that the status test expects
    // for X.
    CommandFrame go;
    go.axis = kSimX;
    go.target = 2500;
    go.feed = 500;
    m_model.apply(go);
    ASSERT_EQ(m_model.pressStartKey(), StartOutcome::kStarted);
    // The bound of 100 ticks keeps a move that never ends from hanging the test; the assertion
    // after it reports that case.
    for (int i = 0; i < 100 && m_model.feedRunning(); ++i) m_model.tick(100.0);
    ASSERT_FALSE(m_model.feedRunning());
    m_model.setSpindleRunning(true);
    m_model.raiseError(73);
  }

  // Declared first and so destroyed last: the broker and the panel, which use files in it, are
  // gone before it is removed.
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

// A shop's CA, a broker certificate for 127.0.0.1 and a client certificate,
// made with openssl for the test; a second CA that signed nothing here.
class Certificates {
 public:
  explicit Certificates(const QString& dir) : m_dir(dir) {
    // The order counts, as signing needs the key and certificate that ca() writes. The first
    // failure skips the rest and leaves ok() false.
    m_ok = ca("ca") && ca("other-ca") && signedBy("server", "ca", "127.0.0.1", true) &&
           signedBy("client", "ca", "tarnex-bench", false);
    // Mosquitto started as root reads its files as the user mosquitto.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                          QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // A temporary directory is open to its owner only. Other users need the execute bits to reach
    // the files inside, whatever the files' own permissions.
    m_ok = m_ok && QFile::setPermissions(m_dir, readable | QFileDevice::ExeOwner |
                                                    QFileDevice::ExeGroup | QFileDevice::ExeOther);
    for (const char* file : {"ca.pem", "server.pem", "server.key"})
      m_ok = m_ok && QFile::setPermissions(m_dir + "/" + file, readable);
  }
  bool ok() const { return m_ok; }
  std::string path(const char* name) const { return (m_dir + "/" + name).toStdString(); }

 private:
  // Runs in the certificate directory, so the callers can use bare file names. A program that is
  // missing, crashes or takes over a minute counts as failed, like a non-zero exit code.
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
  // Self-signed, with the key left unencrypted so that nothing stops to ask for a passphrase.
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
