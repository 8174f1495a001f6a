#include "util/file_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "util/event_log.h"
#include "util/install_dirs.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

LocatedFile Locate(const std::string& workDir, const std::string& installedDir,
                   const std::string& name) {
  const std::string local = Join(workDir, name);
  if (IsFile(local)) return {name, local, FileSource::WorkingFolder};
  if (!installedDir.empty()) {
    std::string installed = Join(installedDir, name);
    if (IsFile(installed)) return {name, std::move(installed), FileSource::Installed};
  }
  return {name, local, FileSource::Missing};
}

}  // namespace

bool IsReadableFile(const std::string& path) {
  if (path.empty()) return false;
  // Asked by opening, as the reader will: modes, ACLs and read-only mounts
  // all count. O_NONBLOCK keeps a FIFO from blocking the question.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular;
}

bool FileExists(const std::string& Name) {
  if (Name.empty()) return false;
  // The question is whether this process could rewrite the file, so ask
  // the kernel by opening it, not by reading the mode bits: a directory
  // fails with EISDIR, a file without write permission with EACCES (for a
  // process that may override file modes, such as root, only where the
  // file system itself refuses writes). O_RDWR never creates or truncates.
  const int fd = ::open(Name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

FileLookup FileLookup::Installed(std::string workDir) {
  std::string root;
  if (const char* value = std::getenv("TARNEX_ROOT")) root = value;
  while (!root.empty() && root.back() == '/') root.pop_back();
  return {std::move(workDir), root + TARNEX_INSTALLED_SETTINGS_DIR,
          root + TARNEX_INSTALLED_ASSETS_DIR};
}

LocatedFile FileLookup::Settings() const { return Locate(workDir, settingsDir, kSettingsFileName); }

LocatedFile FileLookup::Asset(const std::string& name) const {
  return Locate(workDir, assetsDir, name);
}

std::vector<LocatedFile> FileLookup::ReadOnlyFiles() const {
  std::vector<LocatedFile> files{Settings()};
  for (const char* name : kPictureFileNames) files.push_back(Asset(name));
  for (const char* name : kSoundFileNames) files.push_back(Asset(name));
  return files;
}

void LogInstalledFallbacks(const FileLookup& lookup) {
  for (const LocatedFile& file : lookup.ReadOnlyFiles()) {
    if (file.source != FileSource::Installed) continue;
    event_log::Writef("%s from %s (none in the working folder)", file.name.c_str(),
                      file.path.c_str());
  }
}
