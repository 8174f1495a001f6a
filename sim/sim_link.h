// The simulator's UDP side: one socket bound to a loopback address and
// port receives the panel's command frames and, on a steady timer, sends
// the model's status frames from that same address to the panel. All the
// behaviour lives in ControllerModel; this class only moves bytes and time.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>
#include <cstdint>

#include "sim/controller_model.h"

// The simulator is a test tool: it talks on 127.0.0.0/8 only.
bool IsLoopbackV4(const QHostAddress& address);

struct SimLinkConfig {
  QHostAddress listenAddress{QHostAddress::LocalHost};
  quint16 listenPort = 8888;  // 0: any free port, see SimLink::localPort()
  QHostAddress panelAddress{QHostAddress::LocalHost};
  quint16 panelPort = 9999;
  int intervalMs = 50;
};

class SimLink : public QObject {
  Q_OBJECT

 public:
  SimLink(ControllerModel& model, SimLinkConfig config, QObject* parent = nullptr);

  // Binds and starts the status timer. False, with the reason in *error,
  // when an address is not loopback IPv4 or the port cannot be bound.
  bool start(QString* error);
  quint16 localPort() const { return m_socket.localPort(); }
  uint64_t sendErrors() const { return m_sendErrors; }

 signals:
  // After the model has taken the datagram.
  void datagramReceived();
  void statusSent();
  // A move reached its target (axis 1..6, position in status units).
  void arrived(quint8 axis, qint32 position);

 private:
  void readPendingDatagrams();
  void onTimer();

  ControllerModel& m_model;
  SimLinkConfig m_config;
  QUdpSocket m_socket;
  QTimer m_timer;
  QElapsedTimer m_sinceTick;
  uint64_t m_sendErrors = 0;
};
