// The real UDP endpoints on loopback, each on a port the system picked and
// held for as long as the test uses it.
#include <gtest/gtest.h>

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <algorithm>
#include <chrono>
#include <iterator>

#include "link/frames.h"
#include "link/udp_link.h"
#include "panel/panel.h"
#include "support/log_capture.h"
#include "support/loopback_socket.h"
#include "support/panel_doubles.h"
#include "support/recording_sound.h"

TEST(UdpLink, SendsFramesToThePeer) {
  LoopbackSocket controller;
  UdpLink link;
  link.Connect("127.0.0.1", controller.port());
  link.SendMessage(std::string(29, '\xAA'));
  const auto got = controller.take(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].toStdString(), std::string(29, '\xAA'));
}

TEST(UdpLink, ReceivesWithAPlainIPv4SourceAddress) {
  UdpLink link;
  ASSERT_TRUE(link.Listen(0));
  const uint16_t port = link.LocalPort();
  ASSERT_NE(port, 0);
  std::vector<std::pair<std::string, std::string>> received;
  link.onReceive = [&](const std::string& d, const std::string& from, bool read, std::size_t) {
    EXPECT_TRUE(read);
    received.emplace_back(d, from);
  };
  LoopbackSocket sender;
  sender.socket().writeDatagram("abc", 3, QHostAddress("127.0.0.1"), port);
  sender.socket().writeDatagram("", 0, QHostAddress("127.0.0.1"), port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 2000));
  EXPECT_EQ(received[0], std::make_pair(std::string("abc"), std::string("127.0.0.1")));
  EXPECT_EQ(received[1].first, "");
}

// A second Listen on the port it holds (Alt IP sets the link up again)
// keeps the socket: a datagram already waiting there is still read.
TEST(UdpLink, ListeningAgainOnItsPortKeepsTheSocket) {
  UdpLink link;
  ASSERT_TRUE(link.Listen(0));
  const uint16_t port = link.LocalPort();
  std::vector<std::string> received;
  link.onReceive = [&](const std::string& d, const std::string&, bool, std::size_t) {
    received.push_back(d);
  };
  LoopbackSocket sender;
  sender.socket().writeDatagram("waiting", 7, QHostAddress("127.0.0.1"), port);
  ASSERT_TRUE(link.Listen(port));
  EXPECT_EQ(link.LocalPort(), port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 2000));
  EXPECT_EQ(received, std::vector<std::string>{"waiting"});
}

TEST(UdpLink, BusyPortIsReportedAndThePanelRunsOn) {
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
  LoopbackSocket controller;
  UdpLink link;
  RecordingSound sound;
  FakeProcess process;
  PanelOptions options = LoopbackOptions("/nonexistent");  // no files either
  options.link.LocalPort = holder.localPort();
  options.link.RemotePort = controller.port();
  Panel panel(sound, link, process, options);
  link.onRcvError = [&](const std::string& e) { panel.UdpRcvError(e); };
  panel.FormCreate();
  EXPECT_EQ(panel.view().diagnose.TbxConnected, "false");
  EXPECT_EQ(panel.view().diagnose.TbxUdpRcvError, "Error: The bound address is already in use");
  EXPECT_EQ(link.LocalPort(), 0);
  panel.TimerSendMessageTimer();
  EXPECT_EQ(panel.view().main.TbxError.text, "Geen Communicatie met Machine");
  EXPECT_EQ(controller.take(1).size(), 1u) << "the command frames go on";
}

TEST(UdpLink, AltIpSendsToTheAlternateAndBack) {
  // Both controllers must listen on one port: find one free on both.
  QUdpSocket a, b;
  uint16_t port = 0;
  for (int tries = 0; tries < 50 && port == 0; ++tries) {
    ASSERT_TRUE(a.bind(QHostAddress("127.0.0.1"), 0));
    if (b.bind(QHostAddress("127.0.0.2"), a.localPort()))
      port = a.localPort();
    else
      a.close();
  }
  ASSERT_NE(port, 0);

  UdpLink link;
  RecordingSound sound;
  FakeProcess process;
  PanelOptions options = LoopbackOptions("/nonexistent");
  options.link.RemotePort = port;
  options.link.LocalPort = 0;  // any free port
  Panel panel(sound, link, process, options);
  LogCapture log;
  panel.FormCreate();
  const uint16_t listening = link.LocalPort();
  ASSERT_NE(listening, 0);
  // The program says which, for whoever sends it status frames.
  EXPECT_EQ(log.matching("status frames on port " + std::to_string(listening) + " ").size(), 1u);

  // Frames that arrived at a socket, waiting for at least `expected`.
  auto framesAt = [](QUdpSocket& s, int expected) {
    int n = 0;
    const bool enough = QTest::qWaitFor(
        [&] {
          while (s.hasPendingDatagrams()) {
            if (s.receiveDatagram().data().size() == 29) ++n;
          }
          return n >= expected;
        },
        2000);
    EXPECT_TRUE(enough);
    return n;
  };
  panel.TimerSendMessageTimer();
  EXPECT_EQ(framesAt(a, 1), 1);
  panel.CbxDiagnoseChange(true);
  panel.TimerSendMessageTimer();
  panel.TimerSendMessageTimer();
  EXPECT_EQ(framesAt(b, 2), 2);
  panel.CbxDiagnoseChange(false);
  EXPECT_EQ(panel.view().diagnose.TbxConnected, "true");
  EXPECT_EQ(link.LocalPort(), listening) << "the status port stays bound";
  panel.TimerSendMessageTimer();
  EXPECT_EQ(framesAt(a, 1), 1);

  // Nothing more went to the alternate: a marker sent there after the last
  // tick is the next datagram it gets.
  QUdpSocket marker;
  marker.writeDatagram("m", 1, QHostAddress("127.0.0.2"), port);
  QByteArray next;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (b.hasPendingDatagrams()) next = b.receiveDatagram().data();
        return !next.isEmpty();
      },
      2000));
  EXPECT_EQ(next, QByteArray("m")) << "a command frame went to the alternate";
}

// A panel started over a real link on a port the system picked.
class UdpLinkPanel : public ::testing::Test {
 protected:
  UdpLinkPanel() : panel(sound, link, process, Options(controller)) {
    panel.FormCreate();
    port = link.LocalPort();
  }
  static PanelOptions Options(const LoopbackSocket& controller) {
    PanelOptions options = LoopbackOptions("/nonexistent");
    options.link.RemotePort = controller.port();
    options.link.LocalPort = 0;  // the link binds a free port and says which
    return options;
  }

  LoopbackSocket controller;
  UdpLink link;
  RecordingSound sound;
  FakeProcess process;
  Panel panel;
  uint16_t port = 0;
};

// Datagrams that wait together are all handled by the one receive event
// that finds them: a check queued when the first one arrives runs only
// after the last one was read.
TEST_F(UdpLinkPanel, DatagramsWaitingTogetherAreAllReadInOneEvent) {
  ASSERT_NE(port, 0);

  int countAfterFirstEvent = -1;
  link.onReceive = [&](const std::string& d, const std::string& from, bool read, std::size_t) {
    panel.UdpRcvReceive(d, from, read);
    if (panel.state().InCount == 1)
      QMetaObject::invokeMethod(
          &link, [&] { countAfterFirstEvent = panel.state().InCount; }, Qt::QueuedConnection);
  };
  LoopbackSocket sender;
  constexpr int kFrames = 5;
  for (int i = 1; i <= kFrames; ++i) {
    StatusFrame f;
    f.x = i * 1000;
    const std::string frame = EncodeStatusFrame(f);
    ASSERT_EQ(sender.socket().writeDatagram(frame.data(), static_cast<qint64>(frame.size()),
                                            QHostAddress("127.0.0.1"), port),
              static_cast<qint64>(frame.size()));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return countAfterFirstEvent >= 0; }, 5000));
  EXPECT_EQ(countAfterFirstEvent, kFrames);
  EXPECT_EQ(panel.state().InCount, kFrames);
  EXPECT_EQ(panel.state().Xval, kFrames * 1000);  // the last one is shown
}

TEST(UdpLink, OneReceiveEventReadsABoundedBatchAndTheRestFollows) {
  UdpLink link;
  ASSERT_TRUE(link.Listen(0));
  const uint16_t port = link.LocalPort();
  ASSERT_NE(port, 0);
  int received = 0;
  link.onReceive = [&](const std::string&, const std::string&, bool, std::size_t) { ++received; };
  LoopbackSocket sender;
  const auto send = [&](int n) {
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(sender.socket().writeDatagram("status", 6, QHostAddress("127.0.0.1"), port), 6);
  };

  // Driven by hand: no event reads more than a batch.
  send(100);
  std::vector<int> batches;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const int was = received;
        link.readPending();
        if (received > was) batches.push_back(received - was);
        return received == 100;
      },
      5000));
  EXPECT_EQ(*std::max_element(batches.begin(), batches.end()), UdpLink::kMaxBatch);

  // Through the event loop: the datagrams left after a batch still come.
  send(100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return received == 200; }, 5000)) << received;
}

namespace {
// `size` bytes that start with a status frame showing X = `x` and go on
// with bytes that differ from place to place.
std::string BigDatagram(std::size_t size, int32_t x) {
  StatusFrame f;
  f.x = x;
  std::string bytes = EncodeStatusFrame(f);
  for (std::size_t i = bytes.size(); i < size; ++i)
    bytes.push_back(static_cast<char>((i * 131 + i / 251) & 0xFF));
  bytes.resize(size);
  return bytes;
}

struct Received {
  std::string head, from;
  std::size_t size;
};
}  // namespace

// Only the first kHeadBytes of a datagram are copied, whatever its size, but
// the handler learns the true size: the diagnose screen shows 60000 for a
// 60000-byte datagram, and the status frame at its front is read.
TEST_F(UdpLinkPanel, ABigDatagramArrivesAsItsFirstBytesWithItsTrueSize) {
  static_assert(UdpLink::kHeadBytes >= kStatusFrameSize);
  ASSERT_NE(port, 0);
  std::vector<Received> got;
  link.onReceive = [&](const std::string& head, const std::string& from, bool read,
                       std::size_t size) {
    EXPECT_TRUE(read);
    got.push_back({head, from, size});
    panel.UdpRcvReceive(head, from, read, size);
  };

  struct Case {
    std::size_t size;
    int32_t x;             // in the frame at its front
    int32_t shown;         // Xval afterwards
    const char* msgInLen;  // TbxMsgInLen afterwards
  };
  // clang-format off
  const Case cases[] = {
      {60000,                   4321, 4321, "  60000"},
      {kStatusFrameSize,        8765, 8765, "     91"},
      {65507,                   1111, 1111, "  65507"},
      {UdpLink::kHeadBytes + 1, 2222, 2222, "   2049"},
      {UdpLink::kHeadBytes,     3333, 3333, "   2048"},
      {0,                       4444, 3333, "   2048"},  // empty: counted, nothing shown
      {kStatusFrameSize - 1,    5555, 3333, "     90"},  // cut short: no positions
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string datagram = BigDatagram(c.size, c.x);
    const std::size_t before = got.size();
    ASSERT_EQ(controller.socket().writeDatagram(datagram.data(), static_cast<qint64>(c.size),
                                                QHostAddress("127.0.0.1"), port),
              static_cast<qint64>(c.size));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() > before; }, 5000)) << c.size;
    ASSERT_EQ(got.size(), before + 1);
    const std::string head = datagram.substr(0, UdpLink::kHeadBytes);
    EXPECT_EQ(got.back().size, c.size);
    EXPECT_EQ(got.back().head, head) << c.size;
    EXPECT_EQ(got.back().from, "127.0.0.1");
    EXPECT_EQ(panel.view().diagnose.TbxMsgInLen, c.msgInLen) << c.size;
    if (c.size != 0) {
      EXPECT_EQ(panel.state().InMessage, head) << c.size;
    }
    EXPECT_EQ(panel.state().Xval, c.shown) << c.size;
  }
  EXPECT_EQ(panel.state().InCount, static_cast<int32_t>(std::size(cases)));
}

// More datagrams than one batch wait, big and small, from the controller
// and a stranger: a receive event takes at most 32 of them (the command
// timer's turn comes after each), and every one arrives once, in order,
// with its own sender.
TEST(UdpLink, WaitingDatagramsComeInBatchesOfAtMost32InOrder) {
  UdpLink link;
  ASSERT_TRUE(link.Listen(0));
  const uint16_t port = link.LocalPort();
  ASSERT_NE(port, 0);
  LoopbackSocket controller("127.0.0.1"), stranger("127.0.0.2");
  std::vector<Received> got;
  link.onReceive = [&](const std::string& head, const std::string& from, bool read,
                       std::size_t size) {
    EXPECT_TRUE(read);
    got.push_back({head, from, size});
  };

  constexpr int kCount = 75;
  std::vector<std::string> sent;
  for (int i = 0; i < kCount; ++i) {
    // Every size differs; a few are longer than what is copied.
    const std::size_t size = i % 25 == 7 ? UdpLink::kHeadBytes + 500 + i : 3 * i;
    sent.push_back(BigDatagram(size, i));
    LoopbackSocket& from = i % 3 == 0 ? stranger : controller;
    ASSERT_EQ(from.socket().writeDatagram(sent.back().data(), static_cast<qint64>(size),
                                          QHostAddress("127.0.0.1"), port),
              static_cast<qint64>(size));
  }

  // Driven by hand, without the event loop: each call is one receive event.
  std::vector<std::size_t> batches;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    const std::size_t before = got.size();
    link.readPending();
    if (got.size() > before) batches.push_back(got.size() - before);
  }
  ASSERT_EQ(got.size(), sent.size());
  for (std::size_t b : batches) EXPECT_LE(b, 32u);
  EXPECT_EQ(batches.front(), 32u) << "all were waiting for the first event";
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(got[i].size, sent[i].size()) << i;
    EXPECT_EQ(got[i].head, sent[i].substr(0, UdpLink::kHeadBytes)) << i;
    EXPECT_EQ(got[i].from, i % 3 == 0 ? "127.0.0.2" : "127.0.0.1") << i;
  }
}

// Datagrams that come faster than one per pause are read every kPauseMs
// rather than once each; at the controller's usual pace every one is read
// as it comes. Driven by hand with the receive events' times.
TEST(UdpLink, ABusyPortIsReadOncePerPauseAQuietOneAtOnce) {
  using std::chrono::milliseconds;
  struct Step {
    int send;          // datagrams sent before this receive event
    milliseconds at;   // the event's time
    int read;          // datagrams it should read (-1: none)
    bool pausedAfter;  // whether the next read waits for the pause
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"20 per second",
       {{1, milliseconds(0), 1, false},
        {1, milliseconds(50), 1, false},
        {1, milliseconds(100), 1, false}}},
      {"1000 per second",
       {{1, milliseconds(0), 1, false},
        {1, milliseconds(1), 1, true},
        {4, milliseconds(5), 4, true},
        {0, milliseconds(9), -1, false},
        {1, milliseconds(60), 1, false}}},
      {"several waiting", {{3, milliseconds(0), 3, true}, {1, milliseconds(4), 1, false}}},
      {"more than a batch",
       {{40, milliseconds(0), UdpLink::kMaxBatch, false}, {0, milliseconds(0), 8, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UdpLink link;
    ASSERT_TRUE(link.Listen(0));
    int received = 0;
    link.onReceive = [&](const std::string&, const std::string&, bool, std::size_t) { ++received; };
    LoopbackSocket sender;
    const auto t0 = UdpLink::Clock::now();
    for (const Step& step : c.steps) {
      for (int i = 0; i < step.send; ++i)
        ASSERT_EQ(
            sender.socket().writeDatagram("s", 1, QHostAddress("127.0.0.1"), link.LocalPort()), 1);
      EXPECT_EQ(link.receive(t0 + step.at), step.read) << step.at.count() << " ms";
      EXPECT_EQ(link.paused(), step.pausedAfter) << step.at.count() << " ms";
    }
  }
}

// While the port pauses, the command tick still reads it first: its frame
// is built from the newest status.
TEST_F(UdpLinkPanel, TheCommandTickReadsWaitingStatusFirst) {
  link.onReceive = [&](const std::string& d, const std::string& from, bool read, std::size_t size) {
    panel.UdpRcvReceive(d, from, read, size);
  };
  LoopbackSocket sender;
  const auto send = [&](int32_t x) {
    StatusFrame f;
    f.x = x;
    const std::string frame = EncodeStatusFrame(f);
    ASSERT_EQ(sender.socket().writeDatagram(frame.data(), static_cast<qint64>(frame.size()),
                                            QHostAddress("127.0.0.1"), port),
              static_cast<qint64>(frame.size()));
  };
  send(1000);
  send(2000);
  ASSERT_EQ(link.receive(UdpLink::Clock::now()), 2);
  ASSERT_TRUE(link.paused());
  send(3000);
  panel.TimerSendMessageTimer();
  EXPECT_EQ(panel.state().Xval, 3000);
  EXPECT_EQ(panel.state().InCount, 3);
}
