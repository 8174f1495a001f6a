#include "storage/files.h"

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
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "util/mystrings.h"

namespace {

// The text split at '\n'. A final piece without '\n' is a line too; the
// empty piece after a final '\n' is not.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The number a line starts with, after leading blanks: it ends at the first
// blank, so a hand-written remark behind it does not cost the value.
std::string_view FirstField(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != '\r') ++end;
  return line.substr(0, end);
}

std::optional<int32_t> ParseSlot(std::string_view line) {
  line = FirstField(line);
  // from_chars takes a '-' itself but no '+'; either way one sign only.
  const bool plus = !line.empty() && line.front() == '+';
  if (plus) line.remove_prefix(1);
  const std::size_t firstDigit = !plus && !line.empty() && line.front() == '-' ? 1 : 0;
  if (line.size() <= firstDigit || line[firstDigit] < '0' || line[firstDigit] > '9')
    return std::nullopt;
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (ec != std::errc() || ptr != line.data() + line.size()) return std::nullopt;
  return value;
}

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

std::string FormatDataFile(const std::array<int32_t, 15>& values) {
  std::string text;
  for (const int32_t slot : values) {
    text += std::to_string(slot);
    text += '\n';
  }
  return text;
}

DataParse ParseDataFile(std::string_view text) {
  DataParse result;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < result.values.size() && i < lines.size(); ++i) {
    if (const auto value = ParseSlot(lines[i]))
      result.values[i] = *value;
    else
      ++result.badLines;
  }
  return result;
}

std::string FormatCalValue(double value) {
  // A value the format cannot hold is written as 0 rather than as text
  // that would not read back as a number.
  if (!std::isfinite(value) || value == 0.0) value = 0.0;
  // to_chars ignores the locale: the point is always '.'. The result looks
  // like "-1.23450000000000e-05"; only the exponent needs rewriting.
  char buf[64];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  if (ec != std::errc()) return " 0.00000000000000E+000";
  const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  const std::size_t e = digits.find('e');
  const std::string_view mantissa = digits.substr(0, e);
  const char exponentSign = digits[e + 1];
  std::string_view exponentDigits = digits.substr(e + 2);

  std::string text;
  text += value < 0.0 ? '-' : ' ';
  text += mantissa;
  text += 'E';
  text += exponentSign;
  text.append(3 - std::min<std::size_t>(3, exponentDigits.size()), '0');
  text += exponentDigits;
  return text;
}

std::string FormatCalFile(double y, double d, double s) {
  return FormatCalValue(y) + '\n' + FormatCalValue(d) + '\n' + FormatCalValue(s) + '\n';
}

std::array<std::optional<double>, 3> ParseCalFile(std::string_view text) {
  std::array<std::optional<double>, 3> factors;
  const std::vector<std::string_view> lines = Lines(text);
  for (std::size_t i = 0; i < factors.size() && i < lines.size(); ++i)
    factors[i] = TryParseDecimal(FirstField(lines[i]));
  return factors;
}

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
