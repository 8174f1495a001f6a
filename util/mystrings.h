// Small text helpers shared by the whole panel: the fixed-width number
// formats of the displays, the locale-free decimal parser, the time-of-day
// text, a decimal byte dump, and the little-endian packing of the integers
// that travel in the UDP frames.
//
// Byte strings are std::string holding raw bytes 0..255.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Nearest integer, halves to the even neighbour. Every real-to-integer
// conversion in the panel goes through one of these two.
// RoundHalfEven saturates to the int64 range; NaN gives 0.
int64_t RoundHalfEven(double value);
// As RoundHalfEven, saturated to the int32 range.
int32_t RoundToInt32(double value);

std::string FStr(int32_t Getal);
// A decimal number with '.' as decimal point, whatever the locale: leading
// blanks or tabs, optional sign, digits with an optional '.' and fraction
// (not both sides empty), optional exponent. Nothing may follow. nullopt
// for any other text and for a number too large for a double; a number too
// small for one reads as 0.
std::optional<double> TryParseDecimal(std::string_view text);
// TryParseDecimal, with 0 for text it cannot read.
double FRealVal(std::string_view Invoer);
std::string BytesView(std::string_view InpStr, int32_t NCh);

// Fixed-width displays: the value's magnitude rounded (halves to even) and
// zero-filled, the sign in front. NaN and infinities show as 0.
std::string FormatS31(double Getal);
std::string FormatS33(double Getal);
std::string FormatS38(double Getal);
std::string FormatN30(double Getal);
std::string FormatN80(double Getal);

// Local time of day as "HH:MM". The clock is replaceable for tests.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
};
using TimeSource = std::function<TimeOfDay()>;
std::string MyTime();
// Installs a clock for MyTime; an empty function restores the system clock.
void SetTimeSource(TimeSource source);

// Unpacking reads the first 4 (2) bytes. Shorter input: the missing
// high-order bytes count as 0, so the result is never read past the end.
int32_t StrLittleToLong(std::string_view InpStr);
int32_t StrLittleToSignedInt(std::string_view InpStr);
std::string LongLittleToString(int32_t InpLong);
std::string IntLittleToString(int32_t InpInt);

bool FileExists(const std::string& Name);
