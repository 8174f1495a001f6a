// Permission tests must hold when the suite runs as root, who may write
// anything: they run their check in a child process as "nobody".
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs `check` in a child process that file modes bind and returns its exit
// code (-1 when the child could not be run or did not exit normally).
inline int RunUnprivileged(const std::function<int()>& check) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    _exit(check());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
