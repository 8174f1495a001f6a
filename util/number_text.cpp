#include "util/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is the first double above the int64 range; -2^63 is still inside.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (value >= kTwo63) return std::numeric_limits<int64_t>::max();
  if (value < -kTwo63) return std::numeric_limits<int64_t>::min();
  // Not std::nearbyint: that follows the floating-point environment's
  // rounding mode, which anyone may change.
  const double below = std::floor(value);
  const double fraction = value - below;  // exact for every finite double
  double result = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) result = below + 1.0;
  return static_cast<int64_t>(result);
}

int32_t RoundToInt32(double value) {
  const int64_t r = RoundHalfEven(value);
  if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (r < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

std::string FStr(int32_t Getal) {
  // As "%7d", without printf's cost: the diagnose boxes take several of
  // these for every status frame.
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, Getal);
  const std::size_t n = ec == std::errc() ? static_cast<std::size_t>(end - digits) : 0;
  std::string text(n < 7 ? 7 - n : 0, ' ');
  text.append(digits, n);
  return text;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

// For a number that passed the grammar check: whether its magnitude is
// below 1, judged from the position of its first significant digit and the
// exponent. Only used to tell underflow from overflow.
bool IsBelowOne(std::string_view number) {
  long digitPower = 0;  // power of ten of the first significant digit
  bool found = false, afterPoint = false;
  std::size_t i = 0;
  for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
    const char c = number[i];
    if (c == '.') {
      afterPoint = true;
    } else if (!found && c != '0') {
      found = true;
      if (afterPoint) --digitPower;
    } else if (found && !afterPoint) {
      ++digitPower;
    } else if (!found && afterPoint) {
      --digitPower;
    }
  }
  if (!found) return true;
  long exponent = 0;
  bool negativeExponent = false;
  if (i < number.size()) {
    ++i;
    if (number[i] == '+' || number[i] == '-') negativeExponent = number[i++] == '-';
    for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 100000L);
  }
  return digitPower + (negativeExponent ? -exponent : exponent) < 0;
}

}  // namespace

std::optional<double> TryParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t numberStart = i;
  const std::size_t intEnd = SkipDigits(text, i);
  bool haveDigits = intEnd > i;
  i = intEnd;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracEnd = SkipDigits(text, i + 1);
    haveDigits = haveDigits || fracEnd > i + 1;
    i = fracEnd;
  }
  if (!haveDigits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t expEnd = SkipDigits(text, j);
    if (expEnd == j) return std::nullopt;
    i = expEnd;
  }
  if (i != text.size()) return std::nullopt;

  // The grammar is checked above; from_chars only converts, and it never
  // looks at the locale. It takes no '+', so the sign is applied here.
  double value = 0.0;
  const char* first = text.data() + numberStart;
  const char* last = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ptr != last) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double rounds to zero; too large has no value.
    if (!IsBelowOne(text.substr(numberStart))) return std::nullopt;
    value = 0.0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

double FRealVal(std::string_view Invoer) { return TryParseDecimal(Invoer).value_or(0.0); }

namespace {

// |value| with `decimals` decimals, right-aligned in `width`. to_chars
// writes '.' whatever the locale (printf would follow LC_NUMERIC, which Qt
// sets from the environment) and rounds the exact binary value with halves
// to even, the rule of RoundHalfEven. Values beyond any integer type are
// still written in full. NaN shows as 0, as RoundHalfEven makes it 0; an
// infinity has no digits to show and shows as 0 too.
std::string PaddedAbs(double value, int width, int decimals) {
  double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) magnitude = 0.0;
  char buf[400];  // DBL_MAX has 309 integer digits
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return std::string(static_cast<std::size_t>(width), '?');
  const std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  const std::size_t w = static_cast<std::size_t>(width);
  std::string text(w > digits.size() ? w - digits.size() : 0, ' ');
  text += digits;
  return text;
}

// The displays fill the first two blanks with '0', which always leaves at
// least three digits before the point.
std::string ZeroFilledAbs(double value, int width, int decimals) {
  std::string text = PaddedAbs(value, width, decimals);
  if (text.size() > 1 && text[1] == ' ') text[1] = '0';
  if (text[0] == ' ') text[0] = '0';
  return text;
}

std::string SignedFixed(double value, int width, int decimals, const char* negativePrefix) {
  // -0.0 counts as zero and gets '+'; NaN compares false and gets '+' too.
  return (value < 0.0 ? negativePrefix : "+") + ZeroFilledAbs(value, width, decimals);
}

}  // namespace

std::string FormatS31(double Getal) { return SignedFixed(Getal, 5, 1, "- "); }
std::string FormatS33(double Getal) { return SignedFixed(Getal, 7, 3, "-"); }
std::string FormatS38(double Getal) { return SignedFixed(Getal, 12, 8, "- "); }
std::string FormatN30(double Getal) { return ZeroFilledAbs(Getal, 3, 0); }
std::string FormatN80(double Getal) { return PaddedAbs(Getal, 8, 0); }
