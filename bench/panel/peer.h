// The controller's side of the bench, on loopback: takes the command
// frames with their kernel arrival times and sends status frames from
// 127.0.0.1, or floods from the controller's or a stranger's address.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "harness.h"

namespace bench {

int UdpSocket(const char* ip, uint16_t* port = nullptr);
sockaddr_in Loopback(uint16_t port);

// The controller's command socket on 127.0.0.1: takes the command frames
// and keeps their kernel arrival times.
class CommandRecorder {
 public:
  CommandRecorder();
  ~CommandRecorder();
  CommandRecorder(const CommandRecorder&) = delete;
  CommandRecorder& operator=(const CommandRecorder&) = delete;
  uint16_t port() const { return m_port; }

  // Arrival times of the command frames in [from, to).
  std::vector<Ns> arrivals(Ns from, Ns to = INT64_MAX);
  // Drops the arrivals before `before` (all of them by default).
  void forget(Ns before = INT64_MAX);
  // First command frame at or after `from`, waiting up to `timeoutMs`.
  std::optional<Ns> firstFrom(Ns from, int timeoutMs);

 private:
  void receive();

  int m_fd = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::mutex m_mutex;
  std::vector<Ns> m_arrivals;
  std::thread m_thread;
};

// The controller's side: a CommandRecorder, status frames from 127.0.0.1
// and floods from there or from a stranger's address.
class Peer {
 public:
  Peer();
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  uint16_t commandPort() const { return m_recorder.port(); }

  std::vector<Ns> arrivals(Ns from, Ns to = INT64_MAX) { return m_recorder.arrivals(from, to); }
  void forget(Ns before = INT64_MAX) { m_recorder.forget(before); }
  std::optional<Ns> firstFrom(Ns from, int timeoutMs) {
    return m_recorder.firstFrom(from, timeoutMs);
  }

  // Status frames at `rate` per second for `seconds`, X and Y changing
  // (X beyond the boxes now and then), or all six axes when `axes` is 6.
  // Returns the number sent; `sentAt`, if given, gets the time of each.
  long sendStatus(uint16_t port, double rate, double seconds, int axes = 2,
                  std::vector<Ns>* sentAt = nullptr);

  // Random datagrams of 0..65507 bytes as fast as they go, from the
  // controller's address or from a stranger's.
  long flood(uint16_t port, bool fromController, double seconds);

 private:
  CommandRecorder m_recorder;
  int m_status = -1, m_stranger = -1;
  uint32_t m_seq = 0;
};

}  // namespace bench
