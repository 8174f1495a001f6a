#include "link/udp_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// The same wording as QUdpSocket's for the usual causes: the diagnose
// screen and the log say what they always said.
std::string BindErrorText(int err) {
  switch (err) {
    case EADDRINUSE: return "The bound address is already in use";
    case EADDRNOTAVAIL: return "The address is not available";
    case EACCES:
    case EPERM: return "The address is protected";
    default: return std::strerror(err);
  }
}
}  // namespace

UdpLink::UdpLink(QObject* parent) : QObject(parent) {
  m_pause.setSingleShot(true);
  m_pause.setInterval(kPauseMs);
  connect(&m_pause, &QTimer::timeout, this, [this] { receive(Clock::now()); });
}

UdpLink::~UdpLink() { closeReceiver(); }

void UdpLink::Connect(const std::string& ip, uint16_t port) {
  // A fresh socket per set-up: the old one and its pending errors go.
  m_send = std::make_unique<QUdpSocket>();
  m_peer = QHostAddress(QString::fromStdString(ip));
  m_peerPort = port;
  connect(m_send.get(), &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (onSendError && m_send) onSendError(m_send->errorString().toStdString());
  });
  if (m_peer.isNull() && onSendError) onSendError("invalid address " + ip);
}

void UdpLink::closeReceiver() {
  m_pause.stop();
  m_lastRead.reset();
  m_notifier.reset();
  if (m_rcv >= 0) ::close(m_rcv);
  m_rcv = -1;
  m_localPort = 0;
}

bool UdpLink::Listen(uint16_t port) {
  // Already bound there, or anywhere when any port will do (Alt IP switches
  // only the peer): keep the socket, so no frame is lost and no other
  // program can take the port meanwhile.
  if (m_rcv >= 0 && (port == 0 || m_localPort == port)) return true;
  closeReceiver();
  m_listenError.clear();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    m_listenError = std::strerror(errno);
    if (onRcvError) onRcvError(m_listenError);
    return false;
  }
  // IPv4 only, so that sender addresses compare as plain dotted quads; no
  // SO_REUSEADDR, so that a second program cannot take the port as well.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = htons(port);
  sockaddr_in bound{};
  socklen_t boundLen = sizeof bound;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLen) != 0) {
    m_listenError = BindErrorText(errno);
    ::close(fd);
    if (onRcvError) onRcvError(m_listenError);
    return false;
  }
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  m_rcv = fd;
  m_localPort = ntohs(bound.sin_port);
  if (!m_batch) {
    m_batch = std::make_unique<Batch>();
    m_head.reserve(kHeadBytes);
  }
  m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { receive(Clock::now()); });
  return true;
}

void UdpLink::SendMessage(const std::string& frame) {
  if (m_send && !m_peer.isNull()) {
    const qint64 sent =
        m_send->writeDatagram(frame.data(), static_cast<qint64>(frame.size()), m_peer, m_peerPort);
    // errorOccurred reports most failures; a refused write without the
    // signal still reaches the operator's service screen.
    if (sent < 0 && onSendError && m_send->error() == QAbstractSocket::UnknownSocketError)
      onSendError(m_send->errorString().toStdString());
  }
  // The tick ran, whether or not the frame could go.
  if (m_serviceManager) m_serviceManager->commandSent(ServiceNotifier::Clock::now());
}

int UdpLink::receive(Clock::time_point now) {
  const int n = readPending();
  // Busy: several were waiting, or this one came right after the last.
  const bool busy = n >= 2 || (n == 1 && m_lastRead &&
                               now - *m_lastRead < std::chrono::milliseconds(kPauseMs / 2));
  if (n > 0) m_lastRead = now;
  if (n == kMaxBatch || !busy)
    resume();  // more are waiting (the loop comes back at once), or all is quiet
  else
    pause();
  return n;
}

void UdpLink::pause() {
  if (!m_notifier) return;
  m_notifier->setEnabled(false);
  if (!m_pause.isActive()) m_pause.start();
}

void UdpLink::resume() {
  m_pause.stop();
  if (m_notifier) m_notifier->setEnabled(true);
}

int UdpLink::readPending() {
  if (m_rcv < 0) return -1;
  Batch& b = *m_batch;
  for (int i = 0; i < kMaxBatch; ++i) {
    b.iov[i] = {b.heads[i].data(), kHeadBytes};
    b.msgs[i] = {};
    b.msgs[i].msg_hdr.msg_name = &b.from[i];
    b.msgs[i].msg_hdr.msg_namelen = sizeof b.from[i];
    b.msgs[i].msg_hdr.msg_iov = &b.iov[i];
    b.msgs[i].msg_hdr.msg_iovlen = 1;
  }
  // MSG_TRUNC: msg_len is the datagram's true size, even when only its
  // head fitted.
  const int n = ::recvmmsg(m_rcv, b.msgs.data(), kMaxBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
  if (n < 0) {
    const int err = errno;
    if (err == EAGAIN || err == EINTR) return -1;  // the notifier comes back for the rest
    if (onRcvError) onRcvError(std::strerror(err));
    if (onReceive) onReceive(std::string(), std::string(), false, 0);
    return -1;
  }
  for (int i = 0; i < n; ++i) {
    const std::size_t size = b.msgs[i].msg_len;
    m_head.assign(b.heads[i].data(), std::min(size, kHeadBytes));
    const in_addr_t from = b.from[i].sin_addr.s_addr;
    // Mostly the same controller: no text per datagram.
    if (!m_sourceKnown || from != m_sourceAddr) {
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &b.from[i].sin_addr, text, sizeof text);
      m_source = text;
      m_sourceAddr = from;
      m_sourceKnown = true;
    }
    if (onReceive) onReceive(m_head, m_source, true, size);
  }
  return n;
}
