// Formats of the two text files that survive a restart (pure: text in,
// values out). Reading and writing them safely: storage/safe_files.h.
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
