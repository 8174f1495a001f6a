// A classic pcap file of IPv4/UDP datagrams (link type "raw IP"), so tests
// can hand tshark a capture they made themselves, without capture rights.
#pragma once

#include <QHostAddress>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testpcap {

struct Datagram {
  std::string srcIp;
  uint16_t srcPort = 0;
  std::string dstIp;
  uint16_t dstPort = 0;
  std::string payload;
};

namespace detail {
inline void Le32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Le16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
inline void Be16(std::string& out, uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
inline void Be32(std::string& out, uint32_t v) {
  Be16(out, v >> 16);
  Be16(out, v & 0xFFFF);
}
inline uint32_t Ipv4(const std::string& text) {
  return QHostAddress(QString::fromStdString(text)).toIPv4Address();
}

inline std::string Packet(const Datagram& d) {
  const auto udpLength = static_cast<uint32_t>(8 + d.payload.size());
  std::string ip;
  Be16(ip, 0x4500);  // version 4, 20-byte header
  Be16(ip, 20 + udpLength);
  Be32(ip, 0);       // id, flags, fragment offset
  Be16(ip, 0x4011);  // TTL 64, UDP
  Be16(ip, 0);       // checksum, filled in below
  Be32(ip, Ipv4(d.srcIp));
  Be32(ip, Ipv4(d.dstIp));
  uint32_t sum = 0;
  for (std::size_t i = 0; i < ip.size(); i += 2)
    sum += (static_cast<uint8_t>(ip[i]) << 8) | static_cast<uint8_t>(ip[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  const uint32_t checksum = ~sum & 0xFFFF;
  ip[10] = static_cast<char>(checksum >> 8);
  ip[11] = static_cast<char>(checksum & 0xFF);
  Be16(ip, d.srcPort);
  Be16(ip, d.dstPort);
  Be16(ip, udpLength);
  Be16(ip, 0);  // no UDP checksum, allowed over IPv4
  return ip + d.payload;
}
}  // namespace detail

// Writes the datagrams one second apart; false when the file cannot be written.
inline bool WritePcap(const std::string& path, const std::vector<Datagram>& datagrams) {
  std::string out;
  detail::Le32(out, 0xA1B2C3D4);
  detail::Le16(out, 2);
  detail::Le16(out, 4);
  detail::Le32(out, 0);      // time zone
  detail::Le32(out, 0);      // accuracy
  detail::Le32(out, 65535);  // snap length
  detail::Le32(out, 101);    // raw IP
  uint32_t seconds = 1'800'000'000;
  for (const Datagram& d : datagrams) {
    const std::string packet = detail::Packet(d);
    detail::Le32(out, seconds++);
    detail::Le32(out, 0);
    detail::Le32(out, static_cast<uint32_t>(packet.size()));
    detail::Le32(out, static_cast<uint32_t>(packet.size()));
    out += packet;
  }
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace testpcap
