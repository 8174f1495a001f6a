/*
 * Converts between integers and their little-endian bytes, and prints raw bytes as decimal text.
 * Both readers share one helper, which ignores surplus bytes and takes missing high bytes as zero.
 * The writers shift an unsigned copy, so negative numbers keep their two's complement bits.
 */
#include "link/byte_packing.h"

#include <algorithm>

std::string BytesView(std::string_view InpStr, int32_t NCh) {
  if (NCh <= 0) return {};
  const std::size_t count = std::min(InpStr.size(), static_cast<std::size_t>(NCh));
  // "%4u:" a byte, written by hand: this runs for every status frame.
  std::string out(count * 5, ' ');
  for (std::size_t i = 0; i < count; ++i) {
    unsigned b = static_cast<unsigned char>(InpStr[i]);
    // Each byte has a cell of five characters; p starts at the units digit and moves left over the
    // blanks. 65 becomes two spaces, then 65 and the colon.
    char* p = out.data() + i * 5 + 3;
    p[1] = ':';
    do {
      *p-- = static_cast<char>('0' + b % 10);
      b /= 10;
    } while (b != 0);
  }
  return out;
}

namespace {

uint32_t LittleEndianBytes(std::string_view bytes, std::size_t width) {
  uint32_t value = 0;
  const std::size_t n = std::min(bytes.size(), width);
  for (std::size_t i = 0; i < n; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

}  // namespace

int32_t StrLittleToLong(std::string_view InpStr) {
  return static_cast<int32_t>(LittleEndianBytes(InpStr, 4));
}

int32_t StrLittleToSignedInt(std::string_view InpStr) {
  // The step through int16_t restores the sign: bytes FF FF read as 65535 and come out as -1.
  return static_cast<int16_t>(static_cast<uint16_t>(LittleEndianBytes(InpStr, 2)));
}

std::string LongLittleToString(int32_t InpLong) {
  const auto u = static_cast<uint32_t>(InpLong);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
          static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
}

// Only the low 16 bits are kept: 65541 is written as 5.
std::string IntLittleToString(int32_t InpInt) {
  const auto u = static_cast<uint32_t>(InpInt);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF)};
}
