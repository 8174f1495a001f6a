// The two UDP endpoints on QUdpSocket, on the GUI thread. Datagrams and
// errors are handed to the callbacks, which the program binds to the
// panel's UdpRcvReceive / UdpSendError / UdpRcvError.
//
// A receive event reads at most kMaxBatch datagrams and then returns to
// the event loop, so that a flood on the status port cannot starve the
// 50 ms command timer or the taps; the socket notifier brings the rest.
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
  std::string ListenError() const override { return m_listenError; }
  void SendMessage(const std::string& frame) override;
  uint16_t LocalPort() const override;

  static constexpr int kMaxBatch = 32;
  // Room in the kernel for a burst of status frames while the GUI thread
  // draws (about 0.1 s at 20000 frames/s).
  static constexpr int kReceiveBuffer = 1 << 20;

  // One receive event: hands up to kMaxBatch pending datagrams to onReceive.
  void readPending();

  // datagram, source address (dotted IPv4), whether anything could be read
  std::function<void(const std::string&, const std::string&, bool)> onReceive;
  std::function<void(const std::string&)> onSendError;
  std::function<void(const std::string&)> onRcvError;

 private:
  std::unique_ptr<QUdpSocket> m_send;
  std::unique_ptr<QUdpSocket> m_rcv;
  QHostAddress m_peer;
  quint16 m_peerPort = 0;
  std::string m_datagram;  // reused: no allocation per datagram
  std::string m_source;
  QHostAddress m_sourceAddress;  // what m_source says
  QByteArray m_buffer;
  std::string m_listenError;
};
