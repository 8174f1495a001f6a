// File I/O that never leaves a short file behind and never blocks on a
// start-up read: the POSIX side of the two files that survive a restart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Writes `contents` to a temporary file in the same folder, flushes it to
// disk, and renames it over `path`. The new file keeps the old one's mode
// and (where this process may set it) owner; a symbolic link is written
// through. On failure `path` is untouched and the error is returned as
// text; on success the result is empty. Anything but a regular file under
// the name (a folder, a FIFO, a device) is left alone and refused.
std::string WriteFileAtomically(const std::string& path, std::string_view contents);

// Whole file into `out`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

// What a start-up read of one of the two files found.
struct HeadRead {
  enum Outcome { Read, Missing, Unusable };
  Outcome outcome = Missing;
  std::string text;     // Read: the file from its start up to at least `lines` lines (or all)
  std::string problem;  // Unusable: why; Read: a remark worth logging, or empty
};

// Reads the first `lines` lines of a regular file, and no more than
// `maxBytes` bytes: a huge file costs no more than a small one. Anything
// but a regular file (a folder, a FIFO, a device, also behind a symbolic
// link) is Unusable without being read, and opening never blocks. Missing
// only when there is nothing under the name.
HeadRead ReadFileHead(const std::string& path, std::size_t lines, std::size_t maxBytes);

// Removes the temporary files WriteFileAtomically leaves behind when the
// process is killed between writing one and renaming it: "NAME.tmp-PID-N"
// next to the file (next to its target when it is a symbolic link),
// regular files only, and only those of processes no longer running or of
// this one. Returns how many went; names of the ones that could not go
// are appended to `failed`.
int RemoveStaleTemporaries(const std::string& path, std::string& failed);
