/*
 * Holds the number conversions to exact results: rounding to whole numbers, reading decimal text
 * and writing fixed-width display text. The tables give edge cases with their expected output, and
 * a comma locale run repeats some of them to show that the decimal point does not depend on the
 * locale. A seeded random run at the end sends values through formatting, parsing and rounding in
 * turn, so a change to one of these has to keep the others in step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/comma_locale.h"
#include "util/number_text.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// Used as an input only, since NaN is unequal even to itself and could not serve as an expected
// value in EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
}  // namespace

// The even neighbour wins on both sides of zero: 3.5 gives 4 and -2.5 gives -2. Near 2^63 the
// limits matter: 9223372036854774784 still converts exactly, 2^63 itself no longer fits and
// saturates, while -2^63 is the lowest valid result.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  // clang-format off
  const struct { double in; int64_t out; } cases[] = {
    { 0.5,                  0},
    { 1.5,                  2},
    { 2.5,                  2},
    { 3.5,                  4},
    {-0.5,                  0},
    {-1.5,                 -2},
    {-2.5,                 -2},
    { 500.5,              500},   // 1001 steps / 2.0 steps per um
    { 0.49999999999999994,  0},   // largest double below 0.5
    { 2.4,                  2},
    { 2.6,                  3},
    {-2.6,                 -3},
    { 4503599627370497.0,  4503599627370497},  // 2^52 + 1: already whole
    { 9223372036854774784.0, 9223372036854774784},  // largest double below 2^63
    { 9223372036854775808.0, kMax64},  // 2^63
    {-9223372036854775808.0, kMin64},  // -2^63 fits
    { 1e300,               kMax64},
    {-1e300,               kMin64},
    { kInf,                kMax64},
    {-kInf,                kMin64},
    { kNaN,                0},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

// Out-of-range input stops at the nearer end instead of wrapping, infinities included, and NaN
// gives 0. At 2147483646.5 the even neighbour is the lower one, so the result stays just inside
// the range.
TEST(Rounding, Int32Saturates) {
  // clang-format off
  const struct { double in; int32_t out; } cases[] = {
    { 2147483647.0,  kMax32},
    { 2147483646.5,  2147483646},
    { 2147483647.5,  kMax32},     // even neighbour 2^31 is out of range
    { 3e9,           kMax32},
    {-2147483648.5,  kMin32},
    {-2147483649.0,  kMin32},
    {-3e9,           kMin32},
    { kInf,          kMax32},
    {-kInf,          kMin32},
    { kNaN,          0},
    { -0.5,          0},
    { 13500 / 0.15,  90000},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(RoundToInt32(c.in), c.out) << c.in;
}

// Short numbers get leading blanks up to seven characters, the minus included. Longer ones push
// the width out, up to the eleven characters of kMin32.
TEST(FStr, RightAlignsInSevenWithoutCutting) {
  // clang-format off
  const struct { int32_t in; const char* out; } cases[] = {
    {3,          "      3"},
    {29,         "     29"},
    {-42,        "    -42"},
    {0,          "      0"},
    {1234567,    "1234567"},
    {-123456,    "-123456"},
    {-1234567,   "-1234567"},
    {12345678,   "12345678"},
    {kMax32,     "2147483647"},
    {kMin32,     "-2147483648"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(FStr(c.in), c.out) << c.in;
}

namespace {
// clang-format off
const struct { const char* in; double out; } kReadable[] = {
  {"12.5",        12.5},
  {"-0.25",       -0.25},
  {".5",          0.5},
  {"12.",         12},
  {"1e3",         1000},
  {"1E3",         1000},
  {" 7",          7},
  {"\t 7",        7},
  {"+3",          3},
  {"-.5",         -0.5},
  {"+12.",        12},
  {"1.5E-2",      0.015},
  {"1e+2",        100},
  {"  -12.5e1",   -125},
  {"007",         7},
  {"0",           0},
  {"123456789012.5", 123456789012.5},
  {"0.1",         0.1},
  {"1e-400",      0},   // below the smallest double: reads as zero
};
// A number needs at least one digit in front of the exponent and, if there is an 'e', one behind
// it. So "." and "1e+" fail, while ".5" and "12." are read. Hex, "inf" and "nan" are refused,
// though strtod would take them.
const char* const kUnreadable[] = {
  "", " ", ".", "-", "+", "+.", "-.e1", "1,5", "7 ", "7\t", "7\n", "7\r", "abc", "12a",
  "1e", "1e+", "1e-", "e3", ".e3", "+-1", "--1", "1.2.3", "1 2", "- 1", "0x10", "inf",
  "nan", "1e999", "1.5e3.0", "1e3e4", "1e 3",
};
// clang-format on
}  // namespace

TEST(FRealVal, ReadsTheDecimalGrammar) {
  for (const auto& c : kReadable) {
    EXPECT_EQ(FRealVal(c.in), c.out) << '"' << c.in << '"';
    // Needed beside the value check for rows such as "0" and "1e-400", whose value of 0 is also
    // what FRealVal returns on failure.
    EXPECT_TRUE(TryParseDecimal(c.in).has_value()) << '"' << c.in << '"';
  }
}

TEST(FRealVal, GivesZeroForAnythingElse) {
  for (const char* in : kUnreadable) {
    EXPECT_EQ(FRealVal(in), 0.0) << '"' << in << '"';
    // An empty optional marks the failure that FRealVal hides behind a plain 0.
    EXPECT_FALSE(TryParseDecimal(in).has_value()) << '"' << in << '"';
  }
  // An embedded NUL ends nothing: the text goes on after it.
  EXPECT_EQ(FRealVal(std::string{'1', '\0', '2'}), 0.0);
}

TEST(FRealVal, KeepsTheSignOfNegativeZero) {
  // An equality check would pass for either zero, so the sign bit is read directly.
  EXPECT_TRUE(std::signbit(FRealVal("-0")));
  EXPECT_FALSE(std::signbit(FRealVal("0")));
}

TEST(Locale, CommaDecimalPointChangesNothing) {
  const CommaLocale locale;
  // Where no comma locale is active, a pass would say nothing about locale handling.
  if (!locale.active()) GTEST_SKIP() << CommaLocale::kSkipMessage;
  SCOPED_TRACE(locale.name());
  EXPECT_EQ(FRealVal("12.5"), 12.5);
  EXPECT_EQ(FRealVal("-0.25e1"), -2.5);
  EXPECT_EQ(FRealVal("1,5"), 0.0);
  EXPECT_EQ(FormatS31(-12.3), "- 012.3");
  EXPECT_EQ(FormatS33(12.5), "+012.500");
  EXPECT_EQ(FormatS38(0.0125), "+000.01250000");
  EXPECT_EQ(FormatN80(-1234567), " 1234567");
  EXPECT_EQ(FStr(-1234567), "-1234567");
}

// Rounding may carry into the whole digits, as -99.9996 becomes "-100.000", and the three-digit
// minimum then simply grows. Exact binary ties go to the even digit: 0.0625 ends in 062. The minus
// survives rounding to zero, so -1e-9 in S38 still shows "- 000.00000000", with the space that S33
// leaves out.
TEST(SignedFormats, MatchTheDisplayTables) {
  // clang-format off
  const struct { std::string (*format)(double); const char* name; double in; const char* out; } cases[] = {
    {FormatS31, "S31",  0,            "+000.0"},
    {FormatS31, "S31",  1.5,          "+001.5"},
    {FormatS31, "S31", -12.3,         "- 012.3"},
    {FormatS31, "S31", -1234.5,       "- 1234.5"},
    {FormatS31, "S31", -0.04,         "- 000.0"},   // rounds to zero, keeps its sign
    {FormatS31, "S31", -10.0,         "- 010.0"},   // -100 tenths of speed
    {FormatS31, "S31",  0.25,         "+000.2"},    // exact half: even
    {FormatS31, "S31",  0.75,         "+000.8"},    // exact half: even
    {FormatS31, "S31",  999.95,       "+1000.0"},   // binary value lies above the half
    {FormatS31, "S31",  1e6,          "+1000000.0"},

    {FormatS33, "S33",  0,            "+000.000"},
    {FormatS33, "S33",  12.5,         "+012.500"},
    {FormatS33, "S33", -0.001,        "-000.001"},
    {FormatS33, "S33", -45,           "-045.000"},
    {FormatS33, "S33",  1234.5678,    "+1234.568"},
    {FormatS33, "S33", -0.0004,       "-000.000"},
    {FormatS33, "S33",  0.0004,       "+000.000"},
    {FormatS33, "S33", -0.0,          "+000.000"},  // zero: '+'
    {FormatS33, "S33", -1.0,          "-001.000"},
    {FormatS33, "S33",  90.0,         "+090.000"},
    {FormatS33, "S33",  1.001,        "+001.001"},
    {FormatS33, "S33", -99.9996,      "-100.000"},
    {FormatS33, "S33",  0.0625,       "+000.062"},  // exact half: even
    {FormatS33, "S33",  -2147483.648, "-2147483.648"},
    {FormatS33, "S33",  kNaN,         "+000.000"},
    {FormatS33, "S33", -kInf,         "-000.000"},

    {FormatS38, "S38",  1,            "+001.00000000"},
    {FormatS38, "S38",  0.0125,       "+000.01250000"},
    {FormatS38, "S38", -1.5,          "- 001.50000000"},
    {FormatS38, "S38",  0,            "+000.00000000"},
    {FormatS38, "S38",  1.123456789,  "+001.12345679"},
    {FormatS38, "S38", -1e-9,         "- 000.00000000"},
    {FormatS38, "S38",  1234.5,       "+1234.50000000"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(c.format(c.in), c.out) << c.name << "(" << c.in << ")";
}

// The sign is never shown, so -7 and 7 look alike in N30. Padding differs, zeros for N30 and
// blanks for N80, but in both the width is a minimum: 1500 and 123456789 appear in full.
TEST(WholeFormats, MatchTheDisplayTables) {
  // clang-format off
  const struct { std::string (*format)(double); const char* name; double in; const char* out; } cases[] = {
    {FormatN30, "N30",  5,          "005"},
    {FormatN30, "N30",  50,         "050"},
    {FormatN30, "N30",  500,        "500"},
    {FormatN30, "N30",  1500,       "1500"},
    {FormatN30, "N30", -7,          "007"},
    {FormatN30, "N30",  0,          "000"},
    {FormatN30, "N30",  2.5,        "002"},
    {FormatN30, "N30",  3.5,        "004"},
    {FormatN30, "N30",  0.5,        "000"},
    {FormatN30, "N30",  99.5,       "100"},
    {FormatN30, "N30",  4.4,        "004"},
    {FormatN30, "N30",  kNaN,       "000"},

    {FormatN80, "N80",  1234,       "    1234"},
    {FormatN80, "N80", -1234,       "    1234"},
    {FormatN80, "N80",  0,          "       0"},
    {FormatN80, "N80",  123456789,  "123456789"},
    {FormatN80, "N80",  2.5,        "       2"},
    {FormatN80, "N80",  12345678.5, "12345678"},
    {FormatN80, "N80", -2147483648, "2147483648"},
    {FormatN80, "N80",  1e10,       "10000000000"},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(c.format(c.in), c.out) << c.name << "(" << c.in << ")";
}

TEST(SignedFormats, RoundingAgreesWithRoundHalfEven) {
  // The displays and the integer conversions must not disagree on where a
  // value goes: whole thousandths stay exact, and with no decimals the
  // formats pick the same integer as RoundHalfEven.
  std::mt19937 rng(7);
  // Both uses below draw from this range, first as whole thousandths and then as whole numbers
  // moved onto a tie.
  std::uniform_int_distribution<int32_t> position(-3'000'000, 3'000'000);
  for (int i = 0; i < 20000; ++i) {
    const int32_t um = position(rng);
    const std::string text = FormatS33(um / 1000.0);
    // Drops the one sign character, which is why the result is compared with the absolute value:
    // 12500 gives "+012.500", then "012.500", then 12500.
    const std::string digits = text.substr(1);
    // Parsing gives the double nearest to the decimal text, so the product may miss the whole
    // number by a tiny amount; rounding removes that.
    ASSERT_EQ(RoundToInt32(FRealVal(digits) * 1000.0), std::abs(um)) << text;
    const double half = position(rng) + 0.5;
    // For 3.5 both sides must give 4, and for -3.5 as well, since N80 drops the sign and abs does
    // the same on the right.
    ASSERT_EQ(FRealVal(FormatN80(half)), static_cast<double>(std::abs(RoundHalfEven(half))))
        << half;
  }
}
