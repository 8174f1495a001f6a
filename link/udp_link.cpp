#include "link/udp_link.h"

#include <QVariant>

UdpLink::UdpLink(QObject* parent) : QObject(parent) {}

UdpLink::~UdpLink() = default;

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

bool UdpLink::Listen(uint16_t port) {
  // Already bound there, or anywhere when any port will do (Alt IP switches
  // only the peer): keep the socket, so no frame is lost and no other
  // program can take the port meanwhile.
  if (m_rcv && m_rcv->state() == QAbstractSocket::BoundState &&
      (port == 0 || m_rcv->localPort() == port))
    return true;
  m_rcv = std::make_unique<QUdpSocket>();
  connect(m_rcv.get(), &QUdpSocket::readyRead, this, &UdpLink::readPending);
  connect(m_rcv.get(), &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (onRcvError && m_rcv) onRcvError(m_rcv->errorString().toStdString());
  });
  // IPv4 only, so that sender addresses compare as plain dotted quads.
  m_listenError.clear();
  if (m_rcv->bind(QHostAddress::AnyIPv4, port)) {
    m_rcv->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                           QVariant(kReceiveBuffer));
    return true;
  }
  m_listenError = m_rcv->errorString().toStdString();
  if (onRcvError) onRcvError(m_listenError);
  return false;
}

uint16_t UdpLink::LocalPort() const {
  return m_rcv && m_rcv->state() == QAbstractSocket::BoundState ? m_rcv->localPort() : 0;
}

void UdpLink::SendMessage(const std::string& frame) {
  if (!m_send || m_peer.isNull()) return;
  const qint64 sent =
      m_send->writeDatagram(frame.data(), static_cast<qint64>(frame.size()), m_peer, m_peerPort);
  // errorOccurred reports most failures; a refused write without the
  // signal still reaches the operator's service screen.
  if (sent < 0 && onSendError && m_send->error() == QAbstractSocket::UnknownSocketError)
    onSendError(m_send->errorString().toStdString());
}

void UdpLink::readPending() {
  // The largest UDP payload: every datagram is read whole in one call.
  if (m_buffer.isEmpty()) m_buffer.resize(65536);
  for (int n = 0; n < kMaxBatch && m_rcv && m_rcv->hasPendingDatagrams(); ++n) {
    QHostAddress from;
    const qint64 size = m_rcv->readDatagram(m_buffer.data(), m_buffer.size(), &from);
    const bool read = size >= 0;
    m_datagram.assign(m_buffer.constData(), read ? static_cast<std::size_t>(size) : 0);
    if (from != m_sourceAddress) {  // mostly the same controller: no text per datagram
      bool ok = false;
      const quint32 v4 = from.toIPv4Address(&ok);
      m_source = ok ? QHostAddress(v4).toString().toStdString() : from.toString().toStdString();
      m_sourceAddress = from;
    }
    if (onReceive) onReceive(m_datagram, m_source, read);
  }
}
