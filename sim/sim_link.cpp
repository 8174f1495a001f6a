/*
 * Joins a UDP socket and a repeating timer to the model, all on one event loop. Arriving datagrams
 * go into the model as they come; each timer tick advances the model by the measured time,
 * announces arrivals, then sends the resulting status. start() must succeed before either happens.
 */
#include "sim/sim_link.h"

#include <QByteArray>
#include <QNetworkDatagram>
#include <string_view>
#include <utility>

bool IsLoopbackV4(const QHostAddress& address) {
  bool isV4 = false;
  const quint32 ip = address.toIPv4Address(&isV4);
  return isV4 && address.protocol() == QAbstractSocket::IPv4Protocol && (ip >> 24) == 127;
}

SimLink::SimLink(ControllerModel& model, SimLinkConfig config, QObject* parent)
    : QObject(parent), m_model(model), m_config(std::move(config)) {
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_socket, &QUdpSocket::readyRead, this, &SimLink::readPendingDatagrams);
  connect(&m_timer, &QTimer::timeout, this, &SimLink::onTimer);
}

bool SimLink::start(QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (!IsLoopbackV4(m_config.listenAddress)) {
    return fail(QStringLiteral("listen address %1 is not in 127.0.0.0/8")
                    .arg(m_config.listenAddress.toString()));
  }
  if (!IsLoopbackV4(m_config.panelAddress)) {
    return fail(QStringLiteral("panel address %1 is not in 127.0.0.0/8")
                    .arg(m_config.panelAddress.toString()));
  }
  if (m_config.intervalMs <= 0) return fail(QStringLiteral("interval must be above 0 ms"));
  // Default bind mode: a second program on the same port fails here
  // instead of sharing it silently.
  if (!m_socket.bind(m_config.listenAddress, m_config.listenPort)) {
    return fail(QStringLiteral("cannot bind %1:%2: %3")
                    .arg(m_config.listenAddress.toString())
                    .arg(m_config.listenPort)
                    .arg(m_socket.errorString()));
  }
  m_sinceTick.start();
  m_timer.start(m_config.intervalMs);
  return true;
}

void SimLink::readPendingDatagrams() {
  // Must drain the queue: one readyRead may stand for several datagrams.
  while (m_socket.hasPendingDatagrams()) {
    const QNetworkDatagram datagram = m_socket.receiveDatagram();
    const QByteArray data = datagram.data();
    m_model.applyDatagram(std::string_view(data.constData(), static_cast<size_t>(data.size())));
    emit datagramReceived();
  }
}

void SimLink::onTimer() {
  // Measured time, so that motion keeps its speed when a tick comes late.
  const double elapsedMs = static_cast<double>(m_sinceTick.nsecsElapsed()) / 1e6;
  m_sinceTick.restart();
  m_model.tick(elapsedMs);
  for (const Arrival& a : m_model.takeArrivals()) emit arrived(a.axis, a.position);
  const std::optional<std::string> status = m_model.takeStatusDatagram();
  // A silent link ends the tick here, after motion and arrivals were handled.
  if (!status) return;
  const QByteArray bytes(status->data(), static_cast<qsizetype>(status->size()));
  // A failed send is counted, not retried; the next tick sends a newer status.
  if (m_socket.writeDatagram(bytes, m_config.panelAddress, m_config.panelPort) != bytes.size()) {
    ++m_sendErrors;
    return;
  }
  emit statusSent();
}
