/*
 * Plays the controller over loopback UDP, recording when command frames arrive and sending status
 * frames or random floods. A background thread appends each frame's time to a list guarded by a
 * mutex, and the caller's queries read that list by time window. Sending runs on the caller's
 * thread and blocks for the length asked. Kernel stamps are wall-clock times compared with Now(),
 * so both must read the same clock.
 */
#include "peer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

namespace bench {

int UdpSocket(const char* ip, uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Die("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = 0;
  inet_pton(AF_INET, ip, &a.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Die(std::string("bind ") + ip);
  // Port 0 let the kernel choose a free port, so its number has to be asked for after the bind.
  if (port) {
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
  }
  return fd;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

namespace {

// Lowest byte first on any host: 0x01020304 is written as 04 03 02 01.
void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

CommandRecorder::CommandRecorder() {
  m_fd = UdpSocket("127.0.0.1", &m_port);
  const int on = 1;
  setsockopt(m_fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
  m_thread = std::thread([this] { receive(); });
}

CommandRecorder::~CommandRecorder() {
  // The thread sees the flag after at most one 100 ms poll; closing the socket before the join
  // could leave it polling a dead descriptor.
  m_stop = true;
  m_thread.join();
  close(m_fd);
}

std::vector<Ns> CommandRecorder::arrivals(Ns from, Ns to) {
  std::lock_guard lock(m_mutex);
  std::vector<Ns> out;
  for (Ns t : m_arrivals)
    if (t >= from && t < to) out.push_back(t);
  return out;
}

void CommandRecorder::forget(Ns before) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_arrivals, [before](Ns t) { return t < before; });
}

std::optional<Ns> CommandRecorder::firstFrom(Ns from, int timeoutMs) {
  const Ns end = Now() + Ns{timeoutMs} * 1000000;
  while (Now() < end) {
    const auto a = arrivals(from);
    // The recorded arrival is returned, so looking only every 2 ms delays the answer without
    // shifting the time.
    if (!a.empty()) return a.front();
    SleepMs(2);
  }
  return std::nullopt;
}

void CommandRecorder::receive() {
  unsigned char buf[256];
  char control[256];
  while (!m_stop) {
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(m_fd, &msg, MSG_DONTWAIT);
    // Only 29-byte datagrams starting with 0xAA count as command frames; Now() stands in when the
    // kernel attached no stamp.
    if (n != 29 || buf[0] != 0xAA) continue;
    Ns at = Now();
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        timespec ts{};
        std::memcpy(&ts, CMSG_DATA(c), sizeof ts);
        at = Ns{ts.tv_sec} * 1000000000 + ts.tv_nsec;
      }
    }
    std::lock_guard lock(m_mutex);
    m_arrivals.push_back(at);
  }
}

Peer::Peer() {
  m_status = UdpSocket("127.0.0.1");
  m_stranger = UdpSocket("127.0.0.2");
}

Peer::~Peer() {
  close(m_status);
  close(m_stranger);
}

long Peer::sendStatus(uint16_t port, double rate, double seconds, int axes,
                      std::vector<Ns>* sentAt) {
  const sockaddr_in to = Loopback(port);
  const Ns start = Now();
  const Ns end = start + static_cast<Ns>(seconds * 1e9);
  // Ticks come at most once per ms, and faster rates send several frames per tick: 5000 a second
  // means 5 frames on each tick after the first.
  const Ns step = rate >= 1000 ? 1000000 : static_cast<Ns>(1e9 / rate);
  long sent = 0;
  unsigned char frame[91] = {};
  for (Ns tick = start; tick < end; tick += step) {
    SleepUntil(tick);
    const long due = static_cast<long>((static_cast<double>(tick - start) / 1e9) * rate) + 1;
    for (; sent < due; ++sent) {
      if (axes <= 2) {
        Put32(frame + 1, static_cast<uint32_t>(m_seq * 7 % 2000000));
        Put32(frame + 5, static_cast<uint32_t>(-static_cast<int32_t>(m_seq * 3 % 900000)));
      } else {
        // Every axis at its own speed, all within the boxes' +-999.999.
        for (uint32_t i = 0; i < 6; ++i)
          Put32(frame + 1 + 4 * i, (m_seq * (137 + 61 * i)) % 1998000 - 999000);
      }
      ++m_seq;
      // Stamped before the send, so no effect of the frame can precede its time.
      if (sentAt) sentAt->push_back(Now());
      sendto(m_status, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }
  return sent;
}

long Peer::flood(uint16_t port, bool fromController, double seconds) {
  const sockaddr_in to = Loopback(port);
  const int fd = fromController ? m_status : m_stranger;
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> size(0, 65507);
  std::vector<unsigned char> buf(65507);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  const Ns end = Now() + static_cast<Ns>(seconds * 1e9);
  long sent = 0;
  while (Now() < end) {
    buf[1] = static_cast<unsigned char>(sent);
    // A full send buffer loses the datagram instead of stalling the flood; the count is of
    // attempts.
    sendto(fd, buf.data(), static_cast<size_t>(size(rng)), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ++sent;
  }
  return sent;
}

}  // namespace bench
