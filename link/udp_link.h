// The two UDP endpoints, on the GUI thread. Datagrams and errors are handed
// to the callbacks, which the program binds to the panel's UdpRcvReceive /
// UdpSendError / UdpRcvError.
//
// The send side is a QUdpSocket. The status port is a plain non-blocking
// socket under a QSocketNotifier: one receive event takes at most kMaxBatch
// datagrams in one recvmmsg call and then returns to the event loop, so that
// a flood on the status port cannot starve the 50 ms command timer or the
// taps; the notifier fires again for the rest. Only the first kHeadBytes of
// each datagram are copied (a status frame is 91 bytes); the handler still
// learns its true size.
//
// In a burst (several datagrams waiting, or one less than 2 ms after the
// last) the notifier rests and the port is read every kPauseMs instead:
// each wake-up of the GUI thread costs more than decoding a frame, and
// nothing is drawn faster than the screen anyway. At the controller's usual
// 20 frames a second every frame is read as it comes. The command tick reads
// the port before it builds its frame (ReceivePending), so that the frame
// carries the newest status.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QUdpSocket>
#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/ports.h"
#include "util/service_notify.h"

class UdpLink : public QObject, public LinkPort {
  Q_OBJECT
 public:
  explicit UdpLink(QObject* parent = nullptr);
  ~UdpLink() override;

  void Connect(const std::string& ip, uint16_t port) override;
  bool Listen(uint16_t port) override;
  std::string ListenError() const override { return m_listenError; }
  void SendMessage(const std::string& frame) override;
  uint16_t LocalPort() const override { return m_localPort; }
  void ReceivePending() override { receive(Clock::now()); }
  // The program's link tells systemd of every frame sent (the first means
  // ready, the later ones pet the watchdog), so that a hung GUI thread,
  // whose tick sends no more, gets the kiosk restarted. Not in the tests.
  void tellServiceManager() { m_serviceManager.emplace(); }

  static constexpr int kMaxBatch = 32;
  // Copied per datagram: far above a status frame, so that a controller's
  // frame always arrives whole, while a flood of big ones costs no more.
  static constexpr std::size_t kHeadBytes = 2048;
  // Room in the kernel for a burst of status frames while the GUI thread
  // draws (about 0.1 s at 20000 frames/s).
  static constexpr int kReceiveBuffer = 1 << 20;

  static constexpr int kPauseMs = 4;

  using Clock = std::chrono::steady_clock;
  // One receive event at `now`: hands up to kMaxBatch pending datagrams to
  // onReceive, then decides whether the next read waits for the notifier
  // or for the end of a pause. The number read, -1 for none.
  int receive(Clock::time_point now);
  // Reads one batch whatever the pace; the number read, -1 for none.
  int readPending();
  // Whether reads wait for the pause to end rather than for the notifier.
  bool paused() const { return m_pause.isActive(); }

  // Per datagram: its first bytes (at most kHeadBytes), the sender (dotted
  // IPv4), whether anything could be read, and the datagram's true size.
  std::function<void(const std::string&, const std::string&, bool, std::size_t)> onReceive;
  std::function<void(const std::string&)> onSendError;
  std::function<void(const std::string&)> onRcvError;

 private:
  void closeReceiver();
  void pause();
  void resume();

  std::unique_ptr<QUdpSocket> m_send;
  QHostAddress m_peer;
  quint16 m_peerPort = 0;

  int m_rcv = -1;
  uint16_t m_localPort = 0;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::string m_listenError;
  std::optional<ServiceNotifier> m_serviceManager;
  // One batch, allocated once: no allocation per datagram.
  struct Batch {
    std::array<std::array<char, kHeadBytes>, kMaxBatch> heads;
    std::array<iovec, kMaxBatch> iov;
    std::array<sockaddr_in, kMaxBatch> from;
    std::array<mmsghdr, kMaxBatch> msgs;
  };
  std::unique_ptr<Batch> m_batch;
  std::string m_head;    // reused: keeps its capacity
  std::string m_source;  // dotted form of m_sourceAddr
  in_addr_t m_sourceAddr = 0;
  bool m_sourceKnown = false;
  QTimer m_pause;
  std::optional<Clock::time_point> m_lastRead;
};
