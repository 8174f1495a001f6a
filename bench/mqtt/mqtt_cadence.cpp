// bench_mqtt_cadence: the command-frame cadence of the real tarnex while it
// publishes to MQTT, each case against a fresh Mosquitto on loopback.
// Prints one line per case: frames, gaps over 60 ms, largest gap, p50 and
// p99 of the gaps (kernel arrival times at the controller's socket).
//
//   bench_mqtt_cadence TARNEX [SECONDS]
//
// Cases: no [Mqtt] section (for comparison, run past the first minute so
// that an hour-meter save falls in it), plain MQTT with discovery, TLS with
// a client certificate and discovery, and a broker that freezes, is killed
// and comes back. The bench plays the controller on 127.0.0.1 and changes
// the error code every 2 s, so that status and alarms are published all
// along. Everything stays on loopback; nothing is asserted.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "link/frames.h"
#include "peer.h"

namespace {

using namespace bench;

// The controller: a CommandRecorder for the command frames, status frames
// out every 50 ms from 127.0.0.1, the error code changing every 2 s.
class Controller {
 public:
  // The thread starts in the constructor body, after the other members are initialised, because
  // send() reads the socket, the port and the stop flag from its first round.
  Controller() {
    m_status = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_sender = std::thread([this] { send(); });
  }
  // The order matters: the flag ends the loop in send(), the join waits for its last round (about
  // 50 ms at most), and only then is the socket closed, since the thread sends on it until it
  // returns.
  ~Controller() {
    m_stop = true;
    m_sender.join();
    close(m_status);
  }
  uint16_t port() const { return m_recorder.port(); }
  // Port 0 pauses the status frames. The thread picks up a new value on its next 50 ms round, so a
  // panel can be swapped without restarting the controller.
  void sendTo(uint16_t panelPort) { m_panelPort = panelPort; }
  std::vector<Ns> arrivals(Ns from, Ns to) { return m_recorder.arrivals(from, to); }

 private:
  void send() {
    static constexpr uint8_t kCodes[] = {0, 73, 5, 0, 60};
    StatusFrame f;
    f.spindle = 1;
    // The counter also advances while the port is 0, because continue still runs ++n. The error
    // code sequence therefore runs on from one panel to the next and does not restart with each
    // case.
    for (int n = 0; !m_stop; ++n) {
      SleepMs(50);
      const uint16_t port = m_panelPort;
      if (port == 0) continue;
      f.x = n;
      // 40 frames of 50 ms make the 2 s step, and five codes make a 10 s cycle. For n = 85, 85 /
      // 40 is 2, which selects code 5.
      f.error = kCodes[(n / 40) % std::size(kCodes)];
      const std::string bytes = EncodeStatusFrame(f);
      const sockaddr_in to = Loopback(port);
      sendto(m_status, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof to);
    }
  }

  CommandRecorder m_recorder;
  int m_status = -1;
  std::atomic<uint16_t> m_panelPort{0};
  std::atomic<bool> m_stop{false};
  std::thread m_sender;
};

// True only for a normal exit with code 0 within 60 s. A program that cannot start also gives
// false, and one still running at the timeout is killed when p is destroyed.
bool Run(const QString& program, const QStringList& args, const QString& dir) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A CA, a broker certificate for 127.0.0.1 and a client certificate.
bool MakeCertificates(const QString& dir) {
  const QString openssl = QStandardPaths::findExecutable("openssl");
  if (openssl.isEmpty()) return false;
  // The file is closed, and so flushed, when f goes out of scope on return, before openssl reads
  // it through -extfile.
  const auto ext = [&](const char* name, const char* text) {
    QFile f(dir + "/" + name);
    return f.open(QIODevice::WriteOnly) && f.write(text) > 0;
  };
  // Makes a key and a signing request, then has the CA sign the request. It needs ca.pem, ca.key
  // and the matching .ext file in dir already; the names are relative, so both commands must run
  // in dir.
  const auto sign = [&](const QString& name, const QString& cn) {
    return Run(openssl,
               {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + cn, "-keyout",
                name + ".key", "-out", name + ".csr"},
               dir) &&
           Run(openssl,
               {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem"},
               dir);
  };
  return Run(openssl,
             {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=ca",
              "-keyout", "ca.key", "-out", "ca.pem"},
             dir) &&
         ext("server.ext", "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n") &&
         ext("client.ext", "extendedKeyUsage=clientAuth\n") && sign("server", "127.0.0.1") &&
         sign("client", "tarnex-bench");
}

// One Mosquitto process with its configuration in m_dir. The tls text is pasted into that
// configuration as it is, so an empty string gives a plain listener. The destructor kills the
// process, so a broker lasts as long as its scope.
class Broker {
 public:
  Broker(const QString& dir, const QString& tls) : m_dir(dir), m_tls(tls) {}
  ~Broker() { kill(); }

  // Without a port it tries up to 20 random ones from 20000 to 59999; with a port it makes a
  // single attempt. True means that Mosquitto has reported its listening socket, so a panel may
  // connect at once.
  bool start(uint16_t port = 0) {
    static std::mt19937 rng(static_cast<unsigned>(getpid()));
    for (int attempt = 0; attempt < 20; ++attempt) {
      const uint16_t tryPort = port ? port : static_cast<uint16_t>(20000 + rng() % 40000);
      QFile conf(m_dir + "/mosquitto.conf");
      if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_lastOutput = "cannot write " + conf.fileName().toStdString();
        return false;
      }
      conf.write(QString("listener %1 127.0.0.1\n%2\nallow_anonymous true\npersistence false\n"
                         "log_dest stderr\nlog_type all\nconnection_messages true\n")
                     .arg(tryPort)
                     .arg(m_tls)
                     .toUtf8());
      // Closing flushes the text to disk before Mosquitto opens the file.
      conf.close();
      m_process.start(QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"}),
                      {"-c", m_dir + "/mosquitto.conf"});
      if (!m_process.waitForStarted(5000)) {
        m_lastOutput = "cannot start: " + m_process.errorString().toStdString();
        return false;
      }
      std::string out;
      const std::string ready = "listen socket on port " + std::to_string(tryPort);
      // Waits about 10 s at most, in steps of up to 100 ms. The output is gathered in one string
      // because the ready line may arrive split over two reads.
      for (int i = 0; i < 100; ++i) {
        m_process.waitForReadyRead(100);
        out += m_process.readAllStandardError().toStdString();
        if (out.find(ready) != std::string::npos) {
          m_port = tryPort;
          return true;
        }
        // A broker that cannot take the port exits, which ends the wait early and lets the next
        // attempt use another port.
        if (m_process.state() == QProcess::NotRunning) break;
      }
      m_lastOutput = out;
      kill();
      // A caller that names a port needs exactly that one, since a running panel has it in its
      // settings, so no other is tried.
      if (port) return false;
    }
    return false;
  }
  // Call it only while the broker runs: processId() is 0 otherwise, and kill(0, sig) signals the
  // bench's own process group. The :: is needed to reach the system call past the member kill().
  void signal(int sig) { ::kill(static_cast<pid_t>(m_process.processId()), sig); }
  // Ends the broker with SIGKILL, so it gets no chance to close its sessions in an orderly way.
  // The wait lets the same QProcess, and the same port, be used again by start().
  void kill() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished(5000);
  }
  uint16_t port() const { return m_port; }
  std::string lastOutput() const { return m_lastOutput; }

 private:
  std::string m_lastOutput;
  QString m_dir, m_tls;
  QProcess m_process;
  uint16_t m_port = 0;
};

struct Figures {
  int frames = 0, over60 = 0;
  // These stay NAN when no frame arrived in the window, so such a case prints nan instead of a
  // perfect 0.
  double maxMs = NAN, p50 = NAN, p99 = NAN;
  std::string longGapsAt;  // seconds since the panel started, of each gap over 60 ms
};

// Expects t in ascending order, in nanoseconds. With from 0, to 200 ms and frames at 10, 60 and
// 130 ms, the stretches are 10, 50, 70 and 70; the first is dropped, leaving three gaps, an over60
// of 2 and a maximum of 70. The time list names the gap that begins at 60 ms.
Figures Measure(const std::vector<Ns>& t, Ns from, Ns to, Ns started) {
  Figures f;
  f.frames = static_cast<int>(t.size());
  std::vector<double> gaps;
  Ns prev = from;
  for (Ns x : t) {
    gaps.push_back(static_cast<double>(x - prev) / 1e6);
    if (prev != from && x - prev > 60000000) {
      char at[32];
      std::snprintf(at, sizeof at, " %.1f", static_cast<double>(prev - started) / 1e9);
      f.longGapsAt += at;
    }
    prev = x;
  }
  gaps.push_back(static_cast<double>(to - prev) / 1e6);  // a panel that stops sending counts
  // The push above guarantees one element, so this erase is valid even without frames; the vector
  // is then empty and the function returns early.
  gaps.erase(gaps.begin());                              // the stretch before the first frame
  if (gaps.empty()) return f;
  f.over60 =
      static_cast<int>(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 60.0; }));
  std::sort(gaps.begin(), gaps.end());
  f.maxMs = gaps.back();
  f.p50 = gaps[gaps.size() / 2];
  // Takes an existing gap without interpolating, rounding the index down. For 500 gaps, 0.99 * 499
  // is 494.01, so index 494 is used and five gaps lie above it.
  f.p99 = gaps[static_cast<std::size_t>(0.99 * static_cast<double>(gaps.size() - 1))];
  return f;
}

// One run of the program under test in its own folder. It holds a reference to the controller,
// which must outlive it, and tells the controller where to send status frames.
class Panel {
 public:
  Panel(const QString& program, const QString& dir, Controller& controller)
      : m_program(program), m_dir(dir), m_controller(controller) {}
  ~Panel() { stop(); }

  // Writes the settings, starts the program and returns once its status port is known. With
  // LocalPort=0 the port is not fixed beforehand, so it is read from the panel's stderr and passed
  // to the controller. Any failure ends the bench through Die.
  void start(const QString& mqttSection) {
    QFile ini(m_dir + "/Tarnex.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) Die("Tarnex.ini");
    ini.write(QString("[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\nRemotePort=%1\n"
                      "LocalPort=0\n%2")
                  .arg(m_controller.port())
                  .arg(mqttSection)
                  .toUtf8());
    ini.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_dir);
    // Taken before the launch, so the times listed for long gaps include the panel's start-up.
    m_started = Now();
    m_process.start(m_program, {});
    if (!m_process.waitForStarted(5000)) Die("cannot start " + m_program.toStdString());
    const std::string line = "status frames on port ";
    for (int i = 0; i < 100 && m_log.find(line) == std::string::npos; ++i) {
      m_process.waitForReadyRead(100);
      m_log += m_process.readAllStandardError().toStdString();
    }
    const std::size_t at = m_log.find(line);
    if (at == std::string::npos) Die("the panel did not say its port:\n" + m_log);
    m_controller.sendTo(static_cast<uint16_t>(std::stoul(m_log.substr(at + line.size()))));
  }
  // Asks for an orderly exit first and kills only after 5 s. It then collects the remaining stderr
  // and pauses the status frames. A second call, such as the one from the destructor after
  // measure() has stopped the panel, returns at once.
  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
    m_log += m_process.readAllStandardError().toStdString();
    m_controller.sendTo(0);
  }
  Ns startedNs() const { return m_started; }
  std::string log() {
    m_log += m_process.readAllStandardError().toStdString();
    return m_log;
  }

 private:
  QString m_program, m_dir;
  Controller& m_controller;
  QProcess m_process;
  std::string m_log;
  Ns m_started = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_mqtt_cadence TARNEX [SECONDS]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  // The panels start in their own folders.
  const QString program = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  // Anything under 10, including text that atoi reads as 0, becomes 10 s; without the argument it
  // is 25 s.
  const int seconds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 25;
  QTemporaryDir dir;
  if (!dir.isValid()) Die("no temporary folder");
  // Mosquitto started as root reads its files as the user mosquitto.
  QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
  const bool tls = MakeCertificates(dir.path());
  // This must follow MakeCertificates, as the files have to exist. Only the files the broker reads
  // are opened to others; the CA key and the client key keep their permissions.
  for (const char* f : {"ca.pem", "server.pem", "server.key"})
    QFile::setPermissions(dir.path() + "/" + f, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadOther);
  const QString certs = dir.path();

  // One controller serves all cases. Its receiving port goes into each panel's settings, and the
  // panels run one after the other, so the frames recorded in a window belong to one panel.
  Controller controller;
  std::printf("%-44s %7s %7s %9s %7s %7s\n", "case", "frames", ">60ms", "max (ms)", "p50", "p99");
  const auto report = [](const char* name, const Figures& f) {
    std::printf("%-44s %7d %7d %9.1f %7.1f %7.1f %s\n", name, f.frames, f.over60, f.maxMs, f.p50,
                f.p99, f.longGapsAt.empty() ? "" : ("  >60 ms at s" + f.longGapsAt).c_str());
    // Shows each result as its case ends, even when the output goes to a pipe or a file.
    std::fflush(stdout);
  };
  const auto mqttSection = [&](uint16_t port, bool withTls) {
    QString s = QString(
                    "[Mqtt]\nHost=127.0.0.1\nPort=%1\nPrefix=bench\nMachine=cadence\n"
                    "KeepAlive=5\nDiscovery=homeassistant\n")
                    .arg(port);
    if (withTls)
      s += "CaFile=" + certs + "/ca.pem\nCertFile=" + certs + "/client.pem\nKeyFile=" + certs +
           "/client.key\n";
    return s;
  };
  // Runs a panel for `ms`, settled first; `during` acts while it runs.
  const auto measure = [&](const char* name, const QString& section, int ms,
                           const std::function<void()>& during = {}) {
    // A new folder for each case, so no panel finds files left by an earlier one. It is declared
    // before the panel, so the panel is stopped before the folder is removed.
    QTemporaryDir work;
    Panel panel(program, work.path(), controller);
    panel.start(section);
    // Start-up gaps fall before t0 and are left out of the figures.
    SleepMs(2000);
    const Ns t0 = Now();
    // When during is given, its own running time sets the length of the window and ms is not used.
    if (during)
      during();
    else
      SleepMs(ms);
    const Ns t1 = Now();
    report(name, Measure(controller.arrivals(t0, t1), t0, t1, panel.startedNs()));
    panel.stop();
    // Read after stop(), so the search below also covers what the panel wrote while shutting down.
    // The check only prints the log; the remaining cases still run.
    const std::string log = panel.log();
    if (!section.isEmpty() && log.find("MQTT: connected") == std::string::npos)
      std::printf("  (the panel did not connect:)\n%s", log.c_str());
  };

  // With the 2 s of settling, the window runs from about 2 s to 67 s after the start and so spans
  // the one-minute mark. The empty section also skips the check for a connection.
  measure("no MQTT, 65 s (an hour-meter save in it)", {}, 65000);
  {
    Broker broker(dir.path(), {});
    if (!broker.start()) Die("mosquitto did not start: " + broker.lastOutput());
    measure("MQTT with discovery", mqttSection(broker.port(), false), seconds * 1000);
  }
  if (tls) {
    // With require_certificate the broker refuses clients that show no certificate signed by this
    // CA, so a connection here proves that the client certificate was used.
    Broker broker(dir.path(), "cafile " + certs + "/ca.pem\ncertfile " + certs +
                                  "/server.pem\nkeyfile " + certs +
                                  "/server.key\nrequire_certificate true");
    if (!broker.start()) Die("mosquitto with TLS did not start: " + broker.lastOutput());
    measure("TLS, client certificate, discovery", mqttSection(broker.port(), true), seconds * 1000);
  } else {
    std::printf("(no openssl: the TLS case is left out)\n");
  }
  {
    Broker broker(dir.path(), {});
    if (!broker.start()) Die("mosquitto did not start: " + broker.lastOutput());
    // Kept because the panel's settings name this port for the whole case, so the broker must come
    // back on it.
    const uint16_t port = broker.port();
    // The steps add up to 28 s plus the restart: 3 s normal, 5 s frozen, 10 s down, 10 s back.
    // After the 2 s of settling, the freeze shows at about s 5, the kill at s 10 and the return at
    // s 20 in the list of long gaps, each later by the time the panel took to start.
    measure("broker frozen 5 s, killed 10 s, back 10 s", mqttSection(port, false), 0, [&] {
      SleepMs(3000);
      // A stopped process keeps its sockets open but answers nothing, so the panel sees silence
      // here and a closed connection only after the kill.
      broker.signal(SIGSTOP);
      SleepMs(5000);
      broker.signal(SIGCONT);
      broker.kill();
      SleepMs(10000);
      // If the port cannot be had again, the case goes on with the broker down, and this line
      // tells the reader that the last 10 s were not a reconnection.
      if (!broker.start(port)) std::printf("  (port %u taken meanwhile)\n", port);
      SleepMs(10000);
    });
  }
  return 0;
}
