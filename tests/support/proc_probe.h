// What /proc tells about a process and the UDP ports, for tests and the
// benchmarks alike: CPU time, resident memory, open descriptors, dropped
// datagrams, ports in use. Plain POSIX, no test framework.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// CPU time of every thread of a process, in ns.
inline int64_t CpuNs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  int64_t total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream f(dir + "/" + e->d_name + "/schedstat");
      int64_t run = 0;
      if (f >> run) total += run;
    }
    closedir(d);
  }
  return total;
}

inline double RssMiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return NAN;
}

// Datagrams the kernel dropped at a socket bound to this UDP port.
inline long UdpDrops(uint16_t port) {
  std::ifstream f("/proc/net/udp");
  std::string line;
  std::getline(f, line);
  long drops = 0;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string sl, local;
    in >> sl >> local;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port) continue;
    std::string field, last;
    while (in >> field) last = field;
    drops += std::strtol(last.c_str(), nullptr, 10);
  }
  return drops;
}

// Whether a UDP socket (IPv4 or IPv6) is bound to this port.
inline bool PortInUse(uint16_t port) {
  for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
    std::ifstream f(table);
    std::string line;
    std::getline(f, line);
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string sl, local;
      in >> sl >> local;
      const auto colon = local.find(':');
      if (colon != std::string::npos &&
          std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port)
        return true;
    }
  }
  return false;
}

// Open file descriptors of this process (with the one reading the list).
inline int OpenDescriptors() {
  int n = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (readdir(dir)) ++n;
  closedir(dir);
  return n;
}
