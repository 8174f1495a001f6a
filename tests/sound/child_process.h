// Just enough process control for the capture test: start a program with
// its own environment, talk to it by lines, and stop it within a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ChildProcess {
 public:
  using Ms = std::chrono::milliseconds;

  ChildProcess() = default;
  ~ChildProcess() { Stop(Ms(2000)); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a full path) with `env` as its whole environment. With
  // `pipes` its stdin and stdout are connected to WriteLine()/ReadLine();
  // stdout and stderr go to `logPath` otherwise, stderr always does. The
  // child is killed if this process dies.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& logPath, bool pipes);

  // A line from the child's stdout without its newline; false on end of
  // output or when nothing complete arrived in time.
  bool ReadLine(std::string* line, Ms timeout);
  bool WriteLine(const std::string& line);
  void CloseInput();

  // Waits for the child to end; true (and its exit code, or 128+signal)
  // when it did in time. False when it did not, or when it cannot be
  // waited for at all (then it is forgotten, never signalled again).
  bool Wait(Ms timeout, int* exitCode = nullptr);
  // SIGTERM, then SIGKILL once `grace` has passed. Idempotent.
  void Stop(Ms grace);

  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_pending;
};

// Runs a program to its end, killing it after `timeout`; its stdout is
// returned in *output. Exit code as for Wait(), -1 when it did not end.
int RunBounded(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               ChildProcess::Ms timeout, std::string* output = nullptr);

// Full path of `name` found on PATH, empty when absent.
std::string FindProgram(const std::string& name);
