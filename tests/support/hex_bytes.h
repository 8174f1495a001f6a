// Byte strings written as hex in test tables: "AA D4 30 00 00". Blanks and
// apostrophes separate groups and are ignored.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace testhex {

inline int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Throws on a malformed table entry, so a typo fails the test loudly.
inline std::string Bytes(std::string_view hex) {
  std::string out;
  int high = -1;
  for (const char c : hex) {
    if (c == ' ' || c == '\'' || c == '\n') continue;
    const int n = Nibble(c);
    if (n < 0) throw std::invalid_argument("bad hex digit in test table: " + std::string(hex));
    if (high < 0) {
      high = n;
    } else {
      out += static_cast<char>(high * 16 + n);
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits: " + std::string(hex));
  return out;
}

inline std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

}  // namespace testhex
