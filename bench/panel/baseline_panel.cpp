// The bare-Qt yardstick of bench_panel: what any Qt program pays for the
// panel's I/O. Same window size, a few labels, one UDP socket that reads and
// decodes status frames from the controller, one that sends a 29-byte frame
// every 50 ms on a precise timer. Reads the same Tarnex.ini as the panel.
//
// With --readout it is the plain Qt readout instead: six 96 px labels, each
// set to its axis's position for every status frame.
#include <QApplication>
#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkDatagram>
#include <QSettings>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

struct Status {
  std::array<int32_t, 6> pos{};
  uint8_t error = 0, spindle = 0, feed = 0;
};

int32_t S32(const QByteArray& b, int at) {
  const auto u = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])); };
  return static_cast<int32_t>(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QSettings ini("Tarnex.ini", QSettings::IniFormat);
  const QHostAddress controller(ini.value("Link/ControllerIP", "127.0.0.1").toString());
  const auto remotePort = static_cast<quint16>(ini.value("Link/RemotePort", 8888).toUInt());
  const auto localPort = static_cast<quint16>(ini.value("Link/LocalPort", 9999).toUInt());

  QWidget window;
  window.setFixedSize(960, 737);
  window.move(60, 0);
  QFont big("Arial");
  big.setPixelSize(48);
  const char* captions[] = {"X", "Y", "Z", "D", "R", "S"};
  for (int i = 0; i < 6; ++i) {
    auto* l = new QLabel(captions[i], &window);
    l->setFont(big);
    l->setGeometry(6, 48 + 115 * i, 72, 110);
  }
  auto* shown = new QLabel(&window);
  shown->setGeometry(100, 48, 400, 30);
  const bool readout = QCoreApplication::arguments().contains(QStringLiteral("--readout"));
  std::array<QLabel*, 6> values{};
  if (readout) {
    QFont digits("Arial");
    digits.setPixelSize(96);
    for (int i = 0; i < 6; ++i) {
      auto* l = new QLabel(&window);
      l->setFont(digits);
      l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      l->setAutoFillBackground(true);
      l->setStyleSheet(QStringLiteral("background: black; color: lime"));
      l->setGeometry(78, 48 + 115 * i, 452, 110);
      values[static_cast<size_t>(i)] = l;
    }
  }

  Status status;
  QUdpSocket rcv;
  QObject::connect(&rcv, &QUdpSocket::readyRead, [&] {
    while (rcv.hasPendingDatagrams()) {
      const QNetworkDatagram d = rcv.receiveDatagram();
      const QByteArray b = d.data();
      if (d.senderAddress() != controller || b.size() < 91) continue;
      for (int i = 0; i < 6; ++i) status.pos[static_cast<size_t>(i)] = S32(b, 1 + 4 * i);
      status.error = static_cast<uint8_t>(b[25]);
      status.spindle = static_cast<uint8_t>(b[26]);
      status.feed = static_cast<uint8_t>(b[27]);
      if (readout) {
        for (size_t i = 0; i < 6; ++i) {
          const double mm = status.pos[i] / 1000.0;
          values[i]->setText(QString::asprintf("%c%07.3f", mm < 0 ? '-' : '+', std::fabs(mm)));
        }
      }
    }
  });
  rcv.bind(QHostAddress::AnyIPv4, localPort);

  QUdpSocket snd;
  uint32_t ticks = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QByteArray frame(29, '\0');
    frame[0] = static_cast<char>(0xAA);
    for (int i = 0; i < 4; ++i) frame[1 + i] = static_cast<char>(ticks >> (8 * i));
    snd.writeDatagram(frame, controller, remotePort);
    ++ticks;
    if (ticks % 20 == 0) shown->setText(QString::number(status.pos[0]));
  });

  window.show();
  timer.start();
  return QApplication::exec();
}
