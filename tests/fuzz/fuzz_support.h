// What the fuzz targets share: a property checked on every input, and a
// scratch folder for the files a target hands to a reader.
#pragma once

#include <dirent.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property is reported through the sanitizers' report channel
// (which survives libFuzzer's -close_fd_mask=2) and ends the run, so that
// the input is kept.
#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      __sanitizer_report_error_summary("property broken: " #condition " at " __FILE__); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (false)

namespace fuzz {

inline std::string& ScratchPath() {
  static std::string path;
  return path;
}

inline void RemoveScratchFolder() {
  const std::string& folder = ScratchPath();
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") std::remove((folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

// A folder of its own under $TMPDIR (or /tmp) for this run, removed with what is in it
// when the run ends.
inline const std::string& ScratchFolder() {
  std::string& path = ScratchPath();
  if (path.empty()) {
    // TMPDIR may name a memory file system: the panel's saves sync to disk.
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnex-fuzz-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) std::abort();
    path = folder;
    std::atexit(RemoveScratchFolder);
  }
  return path;
}

// Writes `bytes` to `path`; false when it could not.
inline bool WriteFile(const std::string& path, const void* bytes, std::size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz
