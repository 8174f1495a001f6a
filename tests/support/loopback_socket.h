// A UDP socket on a loopback address and a port the system picked. The
// socket holds the port for its whole life, so no other program can take
// the number between choosing it and using it.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <cstddef>
#include <functional>
#include <vector>

class LoopbackSocket {
 public:
  explicit LoopbackSocket(const char* address = "127.0.0.1") {
    EXPECT_TRUE(m_socket.bind(QHostAddress(QString::fromLatin1(address)), 0))
        << m_socket.errorString().toStdString();
  }
  quint16 port() const { return m_socket.localPort(); }
  QUdpSocket& socket() { return m_socket; }

  // Reads what arrives into received() until `done()` holds or `ms` passed;
  // returns whether `done()` held.
  bool waitFor(const std::function<bool()>& done, int ms = 5000) {
    return QTest::qWaitFor(
        [&] {
          while (m_socket.hasPendingDatagrams()) m_received.push_back(m_socket.receiveDatagram());
          return done();
        },
        ms);
  }

  // Waits for at least `atLeast` datagrams, then hands out all that came and
  // forgets them.
  std::vector<QByteArray> take(std::size_t atLeast, int ms = 5000) {
    EXPECT_TRUE(waitFor([&] { return m_received.size() >= atLeast; }, ms))
        << m_received.size() << " of " << atLeast << " datagrams arrived";
    std::vector<QByteArray> data;
    for (const QNetworkDatagram& d : m_received) data.push_back(d.data());
    m_received.clear();
    return data;
  }

  const std::vector<QNetworkDatagram>& received() const { return m_received; }

 private:
  QUdpSocket m_socket;
  std::vector<QNetworkDatagram> m_received;
};
