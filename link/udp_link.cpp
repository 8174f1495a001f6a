#include "link/udp_link.h"

#include <QNetworkDatagram>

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
  m_rcv = std::make_unique<QUdpSocket>();
  connect(m_rcv.get(), &QUdpSocket::readyRead, this, &UdpLink::readPending);
  connect(m_rcv.get(), &QUdpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (onRcvError && m_rcv) onRcvError(m_rcv->errorString().toStdString());
  });
  // IPv4 only, so that sender addresses compare as plain dotted quads.
  if (m_rcv->bind(QHostAddress::AnyIPv4, port)) return true;
  if (onRcvError) onRcvError(m_rcv->errorString().toStdString());
  return false;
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
  while (m_rcv && m_rcv->hasPendingDatagrams()) {
    const QNetworkDatagram d = m_rcv->receiveDatagram();
    const bool read = d.isValid();
    const QByteArray data = d.data();
    const std::string bytes(data.constData(), static_cast<std::size_t>(data.size()));
    QHostAddress from = d.senderAddress();
    bool ok = false;
    const quint32 v4 = from.toIPv4Address(&ok);
    const std::string source =
        ok ? QHostAddress(v4).toString().toStdString() : from.toString().toStdString();
    if (onReceive) onReceive(bytes, source, read);
  }
}
