/*
 * Starts a program with fork and execve, exchanges text lines with it over two pipes, and reaps it
 * within a time limit. The pid and both pipe ends use -1 for absent, which tells the calls when
 * there is nothing left to do. Once Wait has reaped the child the pid is dropped, so a later Stop
 * sends no signal. RunBounded uses the same class without pipes and collects the output through a
 * temporary log file.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>

#include "support/process_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// The result borrows the strings' buffers and ends with the null pointer execve requires, so the
// source vector must outlive it unchanged.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
  p.push_back(nullptr);
  return p;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::string& logPath, bool pipes) {
  int toChild[2] = {-1, -1};
  int fromChild[2] = {-1, -1};
  int log = -1;
  auto fail = [&] {
    for (int* fd : {&toChild[0], &toChild[1], &fromChild[0], &fromChild[1], &log}) CloseFd(*fd);
    return false;
  };
  if (pipes && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) return fail();
  log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0) return fail();
  // Built before fork: only async-signal-safe calls happen in the child.
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> envp = Pointers(env);
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) return fail();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after prctl. One that died between fork and
    // prctl shows up here as a changed parent pid.
    if (getppid() != parent) _exit(126);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2 copies do not inherit close-on-exec, so descriptors 0 to 2 survive execve while the
    // O_CLOEXEC originals close there.
    dup2(pipes ? toChild[0] : devNull, STDIN_FILENO);
    dup2(pipes ? fromChild[1] : log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(log);
  m_pid = pid;
  if (pipes) {
    close(toChild[0]);
    // While the parent held this write end, ReadLine would never see end of output after the child
    // exits.
    close(fromChild[1]);
    m_in = toChild[1];
    m_out = fromChild[0];
  }
  return true;
}

bool ChildProcess::ReadLine(std::string* line, Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const size_t nl = m_pending.find('\n');
    if (nl != std::string::npos) {
      *line = m_pending.substr(0, nl);
      m_pending.erase(0, nl + 1);
      return true;
    }
    // Checked after the buffer, so lines that arrived before end of output are still handed out.
    if (m_out < 0) return false;
    // Recomputed each round so that interruptions and partial lines do not stretch the timeout.
    // Less than 1 ms truncates to 0 and counts as expired.
    const auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{m_out, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[256];
    const ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The next round then fails at the m_out check; an unfinished last line stays in m_pending.
      CloseFd(m_out);
      continue;
    }
    m_pending.append(buffer, static_cast<size_t>(n));
  }
}

bool ChildProcess::WriteLine(const std::string& line) {
  if (m_in < 0) return false;
  // A child that has died must fail the write, not kill the test with
  // SIGPIPE before it can report anything.
  const ScopedSignal noSigpipe(SIGPIPE, SIG_IGN);
  const std::string whole = line + "\n";
  std::string_view text = whole;
  while (!text.empty()) {
    const ssize_t n = write(m_in, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void ChildProcess::CloseInput() { CloseFd(m_in); }

bool ChildProcess::Wait(Ms timeout, int* exitCode) {
  if (m_pid < 0) return true;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
      // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
      if (exitCode != nullptr)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      m_pid = -1;
      CloseFd(m_in);
      CloseFd(m_out);
      return true;
    }
    if (r < 0) {
      // Nothing left to wait for (or to signal later: the pid may be reused).
      m_pid = -1;
      return false;
    }
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Ms(5));
  }
}

void ChildProcess::Stop(Ms grace) {
  if (m_pid < 0) return;
  CloseInput();
  kill(m_pid, SIGTERM);
  // Wait also fails when the child cannot be waited for, which leaves m_pid at -1; kill(-1,
  // SIGKILL) would hit every process this user may signal.
  if (!Wait(grace) && m_pid > 0) {
    kill(m_pid, SIGKILL);
    Wait(Ms(5000));
  }
  CloseFd(m_out);
}

int RunBounded(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               ChildProcess::Ms timeout, std::string* output) {
  char logName[] = "/tmp/tarnex-run-XXXXXX";
  const int fd = mkstemp(logName);
  if (fd < 0) return -1;
  close(fd);
  ChildProcess child;
  int code = -1;
  // A failed Start skips Wait and leaves code at -1, the same result as a timeout.
  if (child.Start(argv, env, logName, false) && !child.Wait(timeout, &code)) {
    child.Stop(ChildProcess::Ms(1000));
    code = -1;
  }
  if (output != nullptr) {
    std::ostringstream text;
    std::FILE* f = std::fopen(logName, "r");
    if (f != nullptr) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.write(buffer, static_cast<long>(n));
      std::fclose(f);
    }
    *output = text.str();
  }
  unlink(logName);
  return code;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}
