#include "storage/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// write() until everything is out; false with errno set otherwise.
bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string WriteFileAtomically(const std::string& name, std::string_view contents) {
  // A symbolic link is written through, as an in-place write would: its
  // target is replaced, the link stays.
  std::string path = name;
  if (char* resolved = ::realpath(name.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
  }
  // A file this process may not write stays as it is: the rename below
  // would otherwise replace what an in-place write could not touch.
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return "not a regular file";
  if (existed && ::access(path.c_str(), W_OK) != 0) return "write-protected";
  // The temporary name is unique within this process by the counter and
  // against other processes by the pid; O_EXCL refuses a leftover anyway.
  // open() rather than mkstemp() so the file gets the usual 0666 & ~umask.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return "cannot create a temporary file next to " + path + ": " + ErrnoText(errno);

  auto fail = [&](const std::string& what, int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return what + " " + temp + ": " + ErrnoText(error);
  };
  // The replacement keeps the old file's mode and, where allowed, its
  // owner: saving as root must not lock the usual user out of the file.
  if (existed && S_ISREG(old.st_mode)) {
    if (::fchmod(fd, old.st_mode & 07777) != 0) return fail("cannot set the mode of", errno);
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM)
      return fail("cannot set the owner of", errno);
  }
  if (!WriteAll(fd, contents)) return fail("cannot write", errno);
  if (::fsync(fd) != 0) return fail("cannot flush", errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot close", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return "cannot replace " + path + ": " + ErrnoText(error);
  }
  // Make the rename itself durable. The new contents are in place already,
  // so a failure here is not reported.
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;  // e.g. EISDIR for a folder
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  out = std::move(text);
  return true;
}

HeadRead ReadFileHead(const std::string& path, std::size_t lines, std::size_t maxBytes) {
  HeadRead result;
  // Look before opening: opening a FIFO waits for a writer, opening a
  // device may do anything.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT || error == ENOTDIR) {
      if (::lstat(path.c_str(), &link) != 0) return result;  // nothing there
      result.outcome = HeadRead::Unusable;
      result.problem = "a symbolic link to nothing";
      return result;
    }
    result.outcome = HeadRead::Unusable;
    result.problem = ErrnoText(error);
    return result;
  }
  result.outcome = HeadRead::Unusable;
  if (!S_ISREG(st.st_mode)) {
    result.problem = "not a regular file";
    return result;
  }
  // O_NONBLOCK: should the name have become a FIFO since, open() returns.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.problem = ErrnoText(errno);
    return result;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    result.problem = "not a regular file";
    return result;
  }
  std::string text;
  std::size_t lineEnds = 0;
  bool atEnd = false;
  char buf[4096];
  while (lineEnds < lines && text.size() < maxBytes) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, maxBytes - text.size()));
    if (n == 0) {
      atEnd = true;
      break;
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      result.problem = ErrnoText(error);
      return result;
    }
    lineEnds += static_cast<std::size_t>(std::count(buf, buf + n, '\n'));
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!atEnd && lineEnds < lines) {
    result.problem = "no " + std::to_string(lines) + " lines within its first " +
                     std::to_string(maxBytes) + " bytes";
    return result;
  }
  result.outcome = HeadRead::Read;
  result.text = std::move(text);
  if (static_cast<std::uintmax_t>(opened.st_size) > maxBytes)
    result.problem = std::to_string(opened.st_size) + " bytes long; only its first " +
                     std::to_string(lines) + " lines are read";
  return result;
}

int RemoveStaleTemporaries(const std::string& name, std::string& failed) {
  // The temporaries lie where WriteFileAtomically puts them: next to the
  // link's target.
  std::string path = name;
  if (char* resolved = ::realpath(name.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
  }
  const std::string folder = FolderOf(path);
  const std::string prefix = path.substr(path.rfind('/') + 1) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.substr(0, prefix.size()) != prefix) continue;
    // "PID-N", both plain decimal numbers: nothing else is ours.
    const std::string_view rest = entryName.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    unsigned long pid = 0, serial = 0;
    if (dash == std::string_view::npos) continue;
    const auto [pidEnd, pidError] = std::from_chars(rest.data(), rest.data() + dash, pid);
    const auto [serialEnd, serialError] =
        std::from_chars(rest.data() + dash + 1, rest.data() + rest.size(), serial);
    if (dash == 0 || pidError != std::errc() || pidEnd != rest.data() + dash ||
        dash + 1 == rest.size() || serialError != std::errc() ||
        serialEnd != rest.data() + rest.size())
      continue;
    // A running process may be in the middle of its save.
    if (pid != static_cast<unsigned long>(::getpid()) &&
        pid <= static_cast<unsigned long>(INT_MAX) &&
        (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
      continue;
    const std::string full = folder + "/" + std::string(entryName);
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(full.c_str()) == 0) {
      ++removed;
    } else {
      if (!failed.empty()) failed += ", ";
      failed += full + " (" + ErrnoText(errno) + ")";
    }
  }
  ::closedir(dir);
  return removed;
}
