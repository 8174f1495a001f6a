// Formats of the two text files that survive a restart, and a write that
// never leaves a short file behind.
//
// "Data.txt": 15 lines, one decimal integer each (save slots 1..15), each
// line ending in '\n'.
// "YDS-calibratie.txt": 3 lines (Y, D, S steps per micrometre), each a
// 22-character scientific number " 1.00000000000000E+000" and '\n'.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::string FormatDataFile(const std::array<int32_t, 15>& values);

struct DataParse {
  std::array<int32_t, 15> values{};  // slots 1..15
  int badLines = 0;                  // lines that held no number: their slot is 0
};
// Missing lines past the end give 0. A line that is not an integer gives 0
// for its slot and reading goes on with the next line. Leading blanks are
// skipped; out-of-range numbers count as bad lines.
DataParse ParseDataFile(std::string_view text);

// Sign char (' ' or '-'), d.dddddddddddddd, 'E', exponent sign, 3 digits.
std::string FormatCalValue(double value);
std::string FormatCalFile(double y, double d, double s);

// One optional factor per line; nullopt for a missing line or a line that
// is not a decimal number (blanks, sign, digits, '.', fraction, exponent).
std::array<std::optional<double>, 3> ParseCalFile(std::string_view text);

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
