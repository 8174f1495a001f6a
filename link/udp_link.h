// The two UDP endpoints on QUdpSocket, on the GUI thread. Datagrams and
// errors are handed to the callbacks, which the program binds to the
// panel's UdpRcvReceive / UdpSendError / UdpRcvError.
#pragma once

#include <QObject>
#include <QUdpSocket>
#include <functional>
#include <memory>
#include <string>

#include "app/ports.h"

class UdpLink : public QObject, public LinkPort {
  Q_OBJECT
 public:
  explicit UdpLink(QObject* parent = nullptr);
  ~UdpLink() override;

  void Connect(const std::string& ip, uint16_t port) override;
  bool Listen(uint16_t port) override;
  void SendMessage(const std::string& frame) override;
  // The port status frames are received on; 0 while not listening.
  uint16_t localPort() const { return m_rcv ? m_rcv->localPort() : 0; }

  // datagram, source address (dotted IPv4), whether anything could be read
  std::function<void(const std::string&, const std::string&, bool)> onReceive;
  std::function<void(const std::string&)> onSendError;
  std::function<void(const std::string&)> onRcvError;

 private:
  void readPending();

  std::unique_ptr<QUdpSocket> m_send;
  std::unique_ptr<QUdpSocket> m_rcv;
  QHostAddress m_peer;
  quint16 m_peerPort = 0;
};
