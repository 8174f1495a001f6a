// The panel's numbers as text: rounding (every real-to-integer conversion
// goes through it), the fixed-width formats of the displays and the
// locale-free decimal parser of the keypad and the files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Nearest integer, halves to the even neighbour.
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

// Fixed-width displays: the value's magnitude rounded (halves to even) and
// zero-filled, the sign in front. NaN and infinities show as 0.
std::string FormatS31(double Getal);
std::string FormatS33(double Getal);
std::string FormatS38(double Getal);
std::string FormatN30(double Getal);
std::string FormatN80(double Getal);
