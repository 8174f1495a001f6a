// A CPU quota for one program, as a weak panel PC would give it: a cgroup
// of its own with a share of one core per 10 ms period (longer for shares
// under 10 %, as the kernel's least quota is 1 ms). Takes
// cgroup v1's cpu controller where it is mounted, else cgroup v2's cpu.max.
// Needs root; the group is removed again when the quota goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

class CpuQuota {
 public:
  struct Throttling {
    long periods = 0;    // 10 ms periods in which the group ran
    long throttled = 0;  // of those, the ones it used up its share in
  };

  // `percent` of one core per 10 ms period, or per the shortest longer
  // period that gives the kernel's least quota of 1 ms (20 ms for 5 %).
  // Dies with a clear message when neither cgroup version can be written.
  explicit CpuQuota(double percent);
  ~CpuQuota();
  CpuQuota(const CpuQuota&) = delete;
  CpuQuota& operator=(const CpuQuota&) = delete;

  // Moves the process, all its threads, into the group.
  void add(pid_t pid) const;
  Throttling throttling() const;
  // "cgroup v1" or "cgroup v2", and the group's folder.
  const char* kind() const { return m_v2 ? "cgroup v2" : "cgroup v1"; }
  const std::string& dir() const { return m_dir; }
  long periodUs() const { return m_periodUs; }

 private:
  bool m_v2 = false;
  long m_periodUs = 0;
  std::string m_dir;
};

}  // namespace bench
