#include "cpu_quota.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace bench {

namespace {

constexpr long kPeriodUs = 10000;
constexpr long kLeastQuotaUs = 1000;  // the kernel refuses less (EINVAL)

bool Write(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
  f.flush();
  return static_cast<bool>(f);
}

std::string Read(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool HasWord(const std::string& list, const std::string& word, char sep) {
  std::stringstream s(list);
  std::string w;
  while (std::getline(s, w, sep))
    if (w == word || w == word + "\n") return true;
  return false;
}

// The mount points of cgroup v1's cpu controller and of cgroup v2.
void FindMounts(std::string* v1, std::string* v2) {
  std::ifstream mounts("/proc/self/mounts");
  std::string dev, dir, type, options, rest;
  while (mounts >> dev >> dir >> type >> options && std::getline(mounts, rest)) {
    if (type == "cgroup" && HasWord(options, "cpu", ',') && v1->empty()) *v1 = dir;
    if (type == "cgroup2" && v2->empty()) *v2 = dir;
  }
}

}  // namespace

CpuQuota::CpuQuota(double percent) {
  m_periodUs = kPeriodUs;
  long quotaUs = std::lround(percent / 100.0 * kPeriodUs);
  if (quotaUs < kLeastQuotaUs) {
    quotaUs = kLeastQuotaUs;
    m_periodUs = std::lround(kLeastQuotaUs * 100.0 / percent);
  }
  const std::string period = std::to_string(m_periodUs);
  const std::string name = "/bench_panel_weak." + std::to_string(getpid());
  std::string v1, v2;
  FindMounts(&v1, &v2);
  std::string why;
  if (!v1.empty()) {
    m_dir = v1 + name;
    if (mkdir(m_dir.c_str(), 0755) == 0 || errno == EEXIST) {
      if (Write(m_dir + "/cpu.cfs_period_us", period) &&
          Write(m_dir + "/cpu.cfs_quota_us", std::to_string(quotaUs)))
        return;
      rmdir(m_dir.c_str());
    }
    why += "cgroup v1 at " + v1 + ": " + std::strerror(errno) + "; ";
  } else {
    why += "no cgroup v1 cpu controller mounted; ";
  }
  // On a hybrid machine the cpu controller sits in v1 and v2 has none.
  if (!v2.empty() && HasWord(Read(v2 + "/cgroup.controllers"), "cpu", ' ')) {
    m_v2 = true;
    m_dir = v2 + name;
    // A group with processes of its own cannot hand the controller down
    // (EBUSY): then the message says so.
    const bool handedDown = HasWord(Read(v2 + "/cgroup.subtree_control"), "cpu", ' ') ||
                            Write(v2 + "/cgroup.subtree_control", "+cpu");
    if (handedDown && (mkdir(m_dir.c_str(), 0755) == 0 || errno == EEXIST)) {
      if (Write(m_dir + "/cpu.max", std::to_string(quotaUs) + " " + period)) return;
      rmdir(m_dir.c_str());
    }
    why += "cgroup v2 at " + v2 + (handedDown ? ": " : " (cgroup.subtree_control): ") +
           std::strerror(errno);
  } else {
    why += v2.empty() ? "no cgroup v2 mounted" : "cgroup v2 at " + v2 + " has no cpu controller";
  }
  Die("cannot set a CPU quota (run as root): " + why);
}

CpuQuota::~CpuQuota() {
  // The programs in it are stopped and reaped by now; an exited process
  // may linger for a moment.
  for (int i = 0; i < 50 && rmdir(m_dir.c_str()) != 0 && errno == EBUSY; ++i) SleepMs(20);
}

void CpuQuota::add(pid_t pid) const {
  if (!Write(m_dir + "/cgroup.procs", std::to_string(pid)))
    Die("cannot put pid " + std::to_string(pid) + " into " + m_dir + ": " + std::strerror(errno));
}

CpuQuota::Throttling CpuQuota::throttling() const {
  std::istringstream in(Read(m_dir + "/cpu.stat"));
  Throttling t;
  std::string key;
  long value = 0;
  while (in >> key >> value) {
    if (key == "nr_periods") t.periods = value;
    if (key == "nr_throttled") t.throttled = value;
  }
  return t;
}

}  // namespace bench
