// The decimal parser and the number formats. The parser is held against
// the C library's strtod (the process runs in the "C" locale); the formats
// against printf's rounding of the same value; the byte packing against
// itself, both ways.
#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "link/byte_packing.h"
#include "util/number_text.h"

namespace {

bool OnlyNumberCharacters(std::string_view text) {
  return text.find_first_not_of(" \t+-.0123456789eE") == std::string_view::npos;
}

void CheckParser(const std::string& text) {
  const std::optional<double> parsed = TryParseDecimal(text);
  FUZZ_CHECK(FRealVal(text) == parsed.value_or(0.0));
  if (!parsed) return;
  FUZZ_CHECK(OnlyNumberCharacters(text));
  FUZZ_CHECK(std::isfinite(*parsed));
  char* end = nullptr;
  const double reference = std::strtod(text.c_str(), &end);
  FUZZ_CHECK(end == text.c_str() + text.size());
  // Below the normal range strtod may keep a subnormal where we give 0.
  if (std::fabs(reference) < DBL_MIN)
    FUZZ_CHECK(*parsed == reference || *parsed == 0.0);
  else
    FUZZ_CHECK(*parsed == reference);
}

// The digits of a display text: without its sign, blanks and leading zeros.
std::string_view Digits(std::string_view text) {
  const std::size_t first = text.find_first_not_of("+- 0");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

void CheckFormat(const std::string& text, double value, int width, int decimals, bool hasSign) {
  FUZZ_CHECK(text.size() >= static_cast<std::size_t>(width) + (hasSign ? 1 : 0));
  if (hasSign) FUZZ_CHECK(text[0] == (value < 0.0 ? '-' : '+'));
  FUZZ_CHECK(text.find_first_not_of("+- .0123456789") == std::string::npos);
  const double magnitude = std::isfinite(value) ? std::fabs(value) : 0.0;
  char expected[400];
  std::snprintf(expected, sizeof expected, "%.*f", decimals, magnitude);
  FUZZ_CHECK(Digits(text) == Digits(expected));
}

void CheckFormats(double value) {
  CheckFormat(FormatS31(value), value, 5, 1, true);
  CheckFormat(FormatS33(value), value, 7, 3, true);
  CheckFormat(FormatS38(value), value, 12, 8, true);
  CheckFormat(FormatN30(value), value, 3, 0, false);
  CheckFormat(FormatN80(value), value, 8, 0, false);
  const std::string s33 = FormatS33(value);
  FUZZ_CHECK(s33.find('.') >= 4);  // sign and at least three digits before the point
}

void CheckRounding(double value) {
  const int64_t r = RoundHalfEven(value);
  if (std::isnan(value)) {
    FUZZ_CHECK(r == 0);
    return;
  }
  if (std::fabs(value) >= 9.0e18) return;  // saturated
  const double rd = static_cast<double>(r);
  const double distance = std::fabs(value - rd);
  FUZZ_CHECK(distance <= 0.5);
  if (distance == 0.5) FUZZ_CHECK(r % 2 == 0);
  const int32_t r32 = RoundToInt32(value);
  if (r >= INT32_MIN && r <= INT32_MAX)
    FUZZ_CHECK(r32 == r);
  else
    FUZZ_CHECK(r32 == (r < 0 ? INT32_MIN : INT32_MAX));
}

void CheckPacking(const std::string& bytes, int32_t number) {
  FUZZ_CHECK(StrLittleToLong(LongLittleToString(number)) == number);
  FUZZ_CHECK(StrLittleToSignedInt(IntLittleToString(number)) == static_cast<int16_t>(number));
  if (bytes.size() >= 4)
    FUZZ_CHECK(LongLittleToString(StrLittleToLong(bytes)) == bytes.substr(0, 4));
  if (bytes.size() >= 2)
    FUZZ_CHECK(IntLittleToString(StrLittleToSignedInt(bytes)) == bytes.substr(0, 2));
  // Shorter input reads as if zero-padded.
  FUZZ_CHECK(StrLittleToLong(bytes) == StrLittleToLong(bytes + std::string(4, '\0')));
  const int32_t n = static_cast<int32_t>(bytes.size() % 40) - 5;
  const std::string view = BytesView(bytes, n);
  FUZZ_CHECK(view.size() == 5 * std::min<std::size_t>(bytes.size(), n > 0 ? n : 0));
  FUZZ_CHECK(FRealVal(FStr(number)) == number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const double value = in.ConsumeFloatingPoint<double>();
  double raw = 0.0;  // any bit pattern: NaN, infinities, subnormals
  const std::string rawBytes = in.ConsumeBytesAsString(sizeof raw);
  std::memcpy(&raw, rawBytes.data(), std::min(rawBytes.size(), sizeof raw));
  const int32_t number = in.ConsumeIntegral<int32_t>();
  const std::string text = in.ConsumeRemainingBytesAsString();

  CheckParser(text);
  for (double v : {value, raw, value / 1000.0, std::round(value * 2.0) / 2.0}) {
    CheckFormats(v);
    CheckRounding(v);
  }
  if (const auto parsed = TryParseDecimal(text)) {
    CheckFormats(*parsed);
    CheckRounding(*parsed);
  }
  CheckPacking(text, number);
  return 0;
}
