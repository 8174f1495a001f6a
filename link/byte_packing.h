// The little-endian integers of the UDP frames, and the decimal byte dump
// the diagnose window shows of them.
//
// Byte strings are std::string holding raw bytes 0..255.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Unpacking reads the first 4 (2) bytes. Shorter input: the missing
// high-order bytes count as 0, so the result is never read past the end.
int32_t StrLittleToLong(std::string_view InpStr);
int32_t StrLittleToSignedInt(std::string_view InpStr);
std::string LongLittleToString(int32_t InpLong);
std::string IntLittleToString(int32_t InpInt);

// "   n:" for each of the first NCh bytes that exist.
std::string BytesView(std::string_view InpStr, int32_t NCh);
