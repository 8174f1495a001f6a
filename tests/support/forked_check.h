// Runs a piece of a test in a forked child, for checks that must not touch
// the test process: running as an unprivileged user (file modes bind even
// when the suite runs as root), a memory limit, or a start that might
// block for ever. The child reports what it saw as text; the parent
// compares that text.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

struct ForkedOptions {
  bool unprivileged = false;      // as "nobody" (65534) when run as root
  unsigned deadlineSeconds = 60;  // SIGALRM ends a child that hangs
  rlim_t addressSpace = 0;        // bytes of RLIMIT_AS; 0 = none (ignored under ASan)
};

struct ForkedResult {
  bool finished = false;  // the body returned and its report arrived whole
  std::string report;     // what the body returned
  std::string failure;    // why it did not finish
};

inline ForkedResult RunForked(const std::function<std::string()>& body,
                              const ForkedOptions& options = {}) {
  ForkedResult result;
  int fds[2];
  if (::pipe(fds) != 0) {
    result.failure = "pipe failed";
    return result;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (options.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(97);
#if !defined(__SANITIZE_ADDRESS__)
    if (options.addressSpace > 0) {
      const struct rlimit limit { options.addressSpace, options.addressSpace };
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(98);
    }
#endif
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(options.deadlineSeconds);
    const std::string report = body();
    std::size_t done = 0;
    while (done < report.size()) {
      const ssize_t n = ::write(fds[1], report.data() + done, report.size() - done);
      if (n <= 0) ::_exit(96);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no destructors or atexit handlers of the parent's objects
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    result.failure = "fork failed";
    return result;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      result.report.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.finished = true;
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    result.failure = "still running after " + std::to_string(options.deadlineSeconds) + " s";
  } else if (WIFSIGNALED(status)) {
    result.failure = std::string("killed by ") + ::strsignal(WTERMSIG(status));
  } else {
    result.failure = "exit code " + std::to_string(WEXITSTATUS(status));
  }
  return result;
}
