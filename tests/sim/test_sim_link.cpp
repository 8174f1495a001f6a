// The simulator over real loopback sockets on free ports: the transport in
// process, then the tarnex-sim program itself. Waits are bounded and end as
// soon as the awaited datagram or output is there.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QUdpSocket>
#include <functional>
#include <string>
#include <vector>

#include "link/frames.h"
#include "sim/controller_model.h"
#include "sim/sim_link.h"

namespace {

// These tests act as the panel towards the simulator, first against a SimLink in this process and
// then against the built program. A PanelPort is bound before the sender is configured, because
// its free port must be passed on as the destination. Commands go in through Send or the program's
// stdin; status datagrams come back to PanelPort, which decodes them into Seen records for
// predicates to judge. RunToEnd serves runs that end by themselves, RunningSim those that a test
// steers while they run. The constant limits a single wait, so a test with several waits can take
// a multiple of it.
constexpr int kWaitMs = 5000;

// What the panel's side sees of one status datagram.
struct Seen {
  QHostAddress from;
  quint16 fromPort = 0;
  std::string bytes;
  int32_t x = 0;
  uint8_t error = 0, feed = 0;
};

// The panel's receiving socket, on a free loopback port.
class PanelPort {
 public:
  // Port 0 lets the system choose a free port. The check is EXPECT because a constructor cannot
  // use the fatal ASSERT macros.
  PanelPort() { EXPECT_TRUE(m_socket.bind(QHostAddress::LocalHost, 0)); }
  quint16 port() const { return m_socket.localPort(); }

  // Waits until a status datagram satisfies `wanted`; every datagram read
  // on the way is kept in seen().
  bool waitFor(const std::function<bool(const Seen&)>& wanted) {
    // qWaitFor processes Qt events between checks, so objects of this thread that depend on the
    // event loop keep working during the wait. A plain sleep would stall them.
    return QTest::qWaitFor(
        [&] {
          // The queue is emptied even after a match, but `wanted` is no longer asked about the
          // rest. Those datagrams are gone for the next waitFor, so a test should wait for a state
          // that later frames repeat or that a new command brings about.
          bool found = false;
          while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            Seen s;
            s.from = d.senderAddress();
            s.fromPort = static_cast<quint16>(d.senderPort());
            s.bytes = d.data().toStdString();
            int32_t x = 0;
            uint8_t error = 0, feed = 0;
            // A field that cannot be read keeps its 0, so a datagram of an odd length is still
            // recorded with its bytes.
            if (ReadS32(s.bytes, status::kX, x)) s.x = x;
            if (ReadU8(s.bytes, status::kError, error)) s.error = error;
            if (ReadU8(s.bytes, status::kFeed, feed)) s.feed = feed;
            // Stored before the predicate runs, so a predicate that counts seen() includes the
            // current datagram.
            m_seen.push_back(s);
            found = found || wanted(s);
          }
          return found;
        },
        kWaitMs);
  }
  const std::vector<Seen>& seen() const { return m_seen; }

 private:
  QUdpSocket m_socket;
  std::vector<Seen> m_seen;
};

void Send(QUdpSocket& socket, quint16 port, const std::string& bytes) {
  // The explicit length keeps zero bytes inside a frame. The result is not checked; a failed send
  // shows up as a wait that times out.
  socket.writeDatagram(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                       QHostAddress::LocalHost, port);
}

TEST(SimLink, CommandsInStatusOutOnLoopback) {
  PanelPort panel;
  // Declared before the link, and so destroyed after it: the link works on this very object, as
  // the counters read below show.
  ControllerModel model;
  SimLinkConfig config;
  config.listenPort = 0;
  config.panelPort = panel.port();
  config.intervalMs = 10;
  SimLink link(model, config);
  QString error;
  ASSERT_TRUE(link.start(&error)) << error.toStdString();
  ASSERT_NE(link.localPort(), 0);
  QUdpSocket command;

  CommandFrame f;
  f.axis = kSimX;
  f.target = 600;
  // 600 um in 72 ms is 500 mm/min. At one status every 10 ms, about seven frames can show the move
  // under way.
  f.feed = 500;  // 600 um take 72 ms
  f.zetVoedingAan = 1;
  Send(command, link.localPort(), EncodeCommandFrame(f));
  EXPECT_TRUE(panel.waitFor([](const Seen& s) { return s.feed == 1; }));
  // Both conditions are needed: the position alone would not show that the feed has ended, and
  // feed 0 alone also fits a controller that has not moved.
  EXPECT_TRUE(panel.waitFor([](const Seen& s) { return s.x == 600 && s.feed == 0; }));

  f.zetVoedingAan = 0;
  f.asTeNullen = kSimX;
  Send(command, link.localPort(), EncodeCommandFrame(f));
  // Frames still in flight from the move say 600, so a 0 can only come from the zero request.
  EXPECT_TRUE(panel.waitFor([](const Seen& s) { return s.x == 0; }));

  Send(command, link.localPort(), "not a frame");
  // Polled on the model, since the decoded status fields do not tell of a rejected frame. The two
  // good frames remain the only ones in commandFrames.
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.counters().malformedFrames == 1; }, kWaitMs));
  EXPECT_EQ(model.counters().commandFrames, 2u);
  EXPECT_EQ(model.counters().zeroRequests, 1u);

  for (const Seen& s : panel.seen()) {
    EXPECT_EQ(s.from, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(s.fromPort, link.localPort()) << "sent from the bound socket";
    EXPECT_EQ(s.bytes.size(), kStatusFrameSize);
  }
  EXPECT_EQ(link.sendErrors(), 0u);
}

TEST(SimLink, SendsDatagramsOfTheChosenLength) {
  PanelPort panel;
  ControllerModel model;
  SimLinkConfig config;
  config.listenPort = 0;
  config.panelPort = panel.port();
  config.intervalMs = 10;
  SimLink link(model, config);
  ASSERT_TRUE(link.start(nullptr));
  for (std::size_t length : {std::size_t{0}, std::size_t{40}, std::size_t{200}}) {
    SCOPED_TRACE(length);
    model.setLinkFault(LinkFault::kLength, length);
    // Each length differs from the one before, so a leftover datagram cannot satisfy the wait.
    // Length 0 works too, as an empty UDP datagram is still delivered.
    EXPECT_TRUE(panel.waitFor([&](const Seen& s) { return s.bytes.size() == length; }));
  }
}

TEST(SimLink, RefusesNonLoopbackAndBusyPorts) {
  // Keeps its port occupied for the whole test, for the busy-port row.
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0));
  struct Case {
    const char* listen;
    const char* panel;
    bool busyPort;
    int intervalMs;
    const char* reason;
  };
  // clang-format off
  const Case cases[] = {
      {"198.51.100.1",     "127.0.0.1",   false, 50, "not in 127.0.0.0/8"},
      {"127.0.0.1",        "203.0.113.5", false, 50, "not in 127.0.0.0/8"},
      {"::1",              "127.0.0.1",   false, 50, "not in 127.0.0.0/8"},
      {"::ffff:127.0.0.1", "127.0.0.1",   false, 50, "not in 127.0.0.0/8"},
      {"0.0.0.0",          "127.0.0.1",   false, 50, "not in 127.0.0.0/8"},
      {"127.0.0.1",        "127.0.0.1",   true,  50, "cannot bind"},
      {"127.0.0.1",        "127.0.0.1",   false,  0, "interval"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.listen) + " -> " + c.panel);
    ControllerModel model;
    SimLinkConfig config;
    config.listenAddress = QHostAddress(QString::fromLatin1(c.listen));
    config.listenPort = c.busyPort ? holder.localPort() : 0;
    config.panelAddress = QHostAddress(QString::fromLatin1(c.panel));
    config.intervalMs = c.intervalMs;
    SimLink link(model, config);
    QString error;
    EXPECT_FALSE(link.start(&error));
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
    EXPECT_EQ(link.localPort(), 0) << "nothing bound";
  }
}

// --- the program ---

QString SimExe() { return QStringLiteral(TARNEX_SIM_EXE); }

struct Finished {
  int exitCode = -1;
  QString out, err;
};

Finished RunToEnd(const QStringList& args) {
  QProcess p;
  p.start(SimExe(), args);
  // The child sees end of input at once instead of an open stdin.
  p.closeWriteChannel();
  if (!p.waitForFinished(kWaitMs)) {
    // Killed and then waited for, so that the process is gone before its output is collected and
    // `p` is destroyed.
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "tarnex-sim did not end";
  }
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError())};
}

TEST(SimProgram, HelpListsOptionsAndCommands) {
  const Finished r = RunToEnd({QStringLiteral("--help")});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* word : {"--listen", "--port", "--panel", "--panel-port", "--interval",
                           "--steps-per-micron", "start", "stop", "spindle on", "error N", "silent",
                           "resume", "wheel N", "status", "quit"}) {
    EXPECT_TRUE(r.out.contains(QString::fromLatin1(word))) << word;
  }
}

// Reasons are expected on stderr and the start line must be missing from stdout. Port 0 is refused
// only for the panel, as a destination; RunningSim passes it to --port to get a free one.
TEST(SimProgram, RefusesBadOptionsBeforeOpeningAnything) {
  struct Case {
    QStringList args;
    const char* reason;
  };
  // clang-format off
  const Case cases[] = {
      {{"--listen", "192.0.2.3"},         "not a loopback address"},
      {{"--panel", "8.8.8.8"},            "not a loopback address"},
      {{"--listen", "::1"},               "not a loopback address"},
      {{"--panel", "localhost"},          "not an IPv4 address"},
      {{"--port", "70000"},               "--port"},
      {{"--panel-port", "0"},             "--panel-port"},
      {{"--interval", "0"},               "--interval"},
      {{"--steps-per-micron", "0"},       "--steps-per-micron"},
      {{"--steps-per-micron", "1,2"},     "--steps-per-micron"},
      {{"extra"},                         "unexpected argument"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    const Finished r = RunToEnd(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.reason))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("listening"))) << "never bound";
  }
}

// Starts tarnex-sim on a free port, sending to `panel`, and waits for its
// start line.
class RunningSim {
 public:
  explicit RunningSim(const PanelPort& panel) {
    m_process.start(SimExe(), {QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--panel-port"), QString::number(panel.port()),
                               QStringLiteral("--interval"), QStringLiteral("10")});
    m_started = waitForOutput(QStringLiteral("listening on 127.0.0.1:"));
  }
  ~RunningSim() {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished();
    }
  }
  bool started() const { return m_started; }
  QProcess& process() { return m_process; }
  void write(const char* lines) { m_process.write(lines); }
  // Output accumulates in m_out, so a text split over two reads is still found, and one that
  // arrived earlier matches at once.
  bool waitForOutput(const QString& text) {
    return QTest::qWaitFor(
        [&] {
          m_out += QString::fromUtf8(m_process.readAllStandardOutput());
          return m_out.contains(text);
        },
        kWaitMs);
  }
  // Call this before the end has been noticed by other event processing: waitForFinished returns
  // false for a process already finished. The last read collects what was printed on the way out.
  bool waitForEnd() {
    const bool ended = m_process.waitForFinished(kWaitMs);
    m_out += QString::fromUtf8(m_process.readAllStandardOutput());
    return ended;
  }
  const QString& out() const { return m_out; }

 private:
  QProcess m_process;
  QString m_out;
  bool m_started = false;
};

TEST(SimProgram, StdinCommandsReachTheStatusFramesAndQuitEnds) {
  PanelPort panel;
  RunningSim sim(panel);
  ASSERT_TRUE(sim.started()) << sim.out().toStdString();
  sim.write("error 73\n");
  // Waiting here proves that the command took effect before quit is written.
  EXPECT_TRUE(panel.waitFor([](const Seen& s) { return s.error == 73; }));
  sim.write("status\nquit\n");
  ASSERT_TRUE(sim.waitForEnd());
  EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.process().exitCode(), 0);
  EXPECT_TRUE(sim.out().contains(QStringLiteral("error code 73")));
  EXPECT_TRUE(sim.out().contains(QStringLiteral("link normal, error 73"))) << "status line";
  // No command datagram was sent to this process, hence the count of 0.
  EXPECT_TRUE(sim.out().contains(QStringLiteral("tarnex-sim: exit: frames 0")));
}

TEST(SimProgram, KeepsRunningAfterEndOfInputAndEndsCleanlyOnSigterm) {
  PanelPort panel;
  RunningSim sim(panel);
  ASSERT_TRUE(sim.started()) << sim.out().toStdString();
  sim.process().closeWriteChannel();
  ASSERT_TRUE(panel.waitFor([](const Seen&) { return true; }));
  const std::size_t before = panel.seen().size();
  // With one datagram seen before, this needs the fourth: a few already queued could pass for one
  // or two, so three more are asked for.
  EXPECT_TRUE(panel.waitFor([&](const Seen&) { return panel.seen().size() >= before + 3; }))
      << "status frames go on after stdin closed";
  EXPECT_EQ(sim.process().state(), QProcess::Running);
  sim.process().terminate();
  ASSERT_TRUE(sim.waitForEnd());
  // QProcess reports death by an unhandled signal as CrashExit, so NormalExit means the program
  // caught SIGTERM and left by itself.
  EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.process().exitCode(), 0);
  EXPECT_TRUE(sim.out().contains(QStringLiteral("tarnex-sim: exit: ")));
}

}  // namespace
