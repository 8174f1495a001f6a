#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "util/standard_fds.h"

namespace {

// Runs `body` in a child process (descriptors are process-wide) and returns
// its exit code, -1 if it did not exit normally.
template <typename Body>
int InChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Started with stdin and stderr closed, the next descriptor opened (a
// socket, Qt's event descriptor) would otherwise be 0 or 2.
TEST(StandardFds, ClosedOnesReadAsEndOfInputAndSwallowWrites) {
  const int code = InChild([] {
    close(0);
    close(2);
    OpenMissingStandardFds();
    char c = 0;
    if (read(0, &c, 1) != 0) return 1;  // end of input at once
    if (write(2, "x", 1) != 1) return 2;
    if (fcntl(1, F_GETFD) == -1) return 3;  // the open one is left alone
    const int next = open("/dev/null", O_RDONLY);
    return next > 2 ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
}
