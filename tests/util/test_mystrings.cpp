/*
 * Pins down the conversions between numbers, display text and packed bytes, along with the clock
 * text and the FileExists check. Most tests walk a table of inputs and exact expected results;
 * seeded random runs then check one conversion against another, so that formatting, parsing and
 * rounding cannot drift apart. The clock tests share one installed time source, which their
 * fixture clears after each test. The file tests work on real files in a temporary folder and
 * compare descriptor counts taken before and after.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/comma_locale.h"
#include "support/hex_bytes.h"
#include "support/unprivileged.h"
#include "util/mystrings.h"

using testhex::Bytes;
using testhex::Hex;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
// No double equals this value: the nearest one is 2^63. A double input can therefore reach kMax64
// only by saturation.
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
}  // namespace

// Ties go to the even whole number, so 1.5 and 2.5 both give 2. Two rows catch the shortcut of
// adding 0.5 and rounding down: 0.49999999999999994 + 0.5 becomes 1.0 in a double, and 2^52 + 1
// plus 0.5 becomes 2^52 + 2. Values outside the 64-bit range stop at its ends, and NaN gives 0.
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

// The range check has to follow the rounding. 2147483647.5 rounds to 2^31 and must be held at
// kMax32, while -2147483648.5 rounds to -2^31, which still fits.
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

// Seven is a minimum width that includes the minus sign. Thus -123456 fills it exactly, and
// -1234567 grows to eight characters instead of losing a digit.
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
// Blanks are accepted in front of a number but not behind it. Too large a value, such as 1e999,
// counts as unreadable, whereas the too small 1e-400 above is readable and gives 0.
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
    // FRealVal alone cannot tell a readable "0" from a failure, since both give 0. The optional
    // result of TryParseDecimal keeps them apart.
    EXPECT_TRUE(TryParseDecimal(c.in).has_value()) << '"' << c.in << '"';
  }
}

TEST(FRealVal, GivesZeroForAnythingElse) {
  for (const char* in : kUnreadable) {
    EXPECT_EQ(FRealVal(in), 0.0) << '"' << in << '"';
    EXPECT_FALSE(TryParseDecimal(in).has_value()) << '"' << in << '"';
  }
  // An embedded NUL ends nothing: the text goes on after it.
  EXPECT_EQ(FRealVal(std::string{'1', '\0', '2'}), 0.0);
}

TEST(FRealVal, KeepsTheSignOfNegativeZero) {
  // Asked through signbit because -0.0 == 0.0 holds, so EXPECT_EQ would not notice a lost sign.
  EXPECT_TRUE(std::signbit(FRealVal("-0")));
  EXPECT_FALSE(std::signbit(FRealVal("0")));
}

TEST(Locale, CommaDecimalPointChangesNothing) {
  const CommaLocale locale;
  // Without an active comma locale the checks below would pass without proving anything, so the
  // test is skipped.
  if (!locale.active()) GTEST_SKIP() << CommaLocale::kSkipMessage;
  SCOPED_TRACE(locale.name());
  EXPECT_EQ(FRealVal("12.5"), 12.5);
  EXPECT_EQ(FRealVal("-0.25e1"), -2.5);
  // The comma stays unreadable here, although strtod would follow the locale and read 1.5.
  EXPECT_EQ(FRealVal("1,5"), 0.0);
  EXPECT_EQ(FormatS31(-12.3), "- 012.3");
  EXPECT_EQ(FormatS33(12.5), "+012.500");
  EXPECT_EQ(FormatS38(0.0125), "+000.01250000");
  EXPECT_EQ(FormatN80(-1234567), " 1234567");
  EXPECT_EQ(FStr(-1234567), "-1234567");
}

// Each byte is shown unsigned, right-aligned in four places and followed by a colon: AA becomes "
// 170:" and 00 becomes "   0:". The count is only an upper limit, so 20 on three bytes lists
// three. Zero and negative counts give an empty text; kMin32 is there because it would become a
// huge count if converted to unsigned.
TEST(BytesView, ListsTheBytesThatExist) {
  // clang-format off
  const struct { const char* bytes; int32_t n; const char* out; } cases[] = {
    {"AA 01 00",    3,  " 170:   1:   0:"},
    {"AA 01 00",    2,  " 170:   1:"},
    {"AA 01 00",    20, " 170:   1:   0:"},
    {"FF 00 7F 80", 4,  " 255:   0: 127: 128:"},
    {"",            5,  ""},
    {"AA",          0,  ""},
    {"AA",          -1, ""},
    {"AA",          kMin32, ""},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(BytesView(Bytes(c.bytes), c.n), c.out) << c.bytes << " " << c.n;
}

// The sign comes from the value before rounding: -0.0004 shows "-000.000", but -0.0 is not below
// zero and shows '+'. S31 and S38 put a space after the minus, S33 does not. Three whole digits
// are a minimum, so 999.95 carries into "+1000.0". In S33, NaN and infinity show zero digits, and
// -kInf keeps its minus.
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

// Both formats drop the sign and round ties to even, so 99.5 gives 100 and 2.5 gives 2. N30 pads
// with zeros to three places, N80 with blanks to eight, and longer numbers are kept whole. The
// rows -2147483648 and 1e10 have magnitudes that do not fit a signed 32-bit integer.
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
  // Taken as thousandths this spans -3000.000 to 3000.000, so the formatted text has both three
  // and four whole digits.
  std::uniform_int_distribution<int32_t> position(-3'000'000, 3'000'000);
  for (int i = 0; i < 20000; ++i) {
    const int32_t um = position(rng);
    const std::string text = FormatS33(um / 1000.0);
    // S33 spends exactly one character on the sign. Without it the digits are compared with the
    // absolute value: -45000 gives "-045.000", then "045.000", then 45000.
    const std::string digits = text.substr(1);
    // The product needs rounding, because a decimal such as 1.001 times 1000 lands just below 1001
    // in a double.
    ASSERT_EQ(RoundToInt32(FRealVal(digits) * 1000.0), std::abs(um)) << text;
    // A whole number of this size plus 0.5 is exact in a double, so each sample is a true tie. For
    // -2.5, RoundHalfEven gives -2 and N80 shows 2 behind blanks, which FRealVal skips.
    const double half = position(rng) + 0.5;
    ASSERT_EQ(FRealVal(FormatN80(half)), static_cast<double>(std::abs(RoundHalfEven(half))))
        << half;
  }
}

// The time source outlives a single test. Clearing it here, also after a failed check, keeps a
// fake clock from reaching the tests that follow.
class MyTimeTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTimeSource({}); }
};

TEST_F(MyTimeTest, FormatsTheInstalledClock) {
  // clang-format off
  const struct { int hour, minute; const char* out; } cases[] = {
    { 7,  3, "07:03"},
    { 9,  5, "09:05"},
    {23, 59, "23:59"},
    { 0,  0, "00:00"},
    {12,  0, "12:00"},
    {10, 10, "10:10"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The source refers to the table row instead of copying it, so it may be called only while the
    // table exists. The next round replaces it, and TearDown drops the last one.
    SetTimeSource([&c] { return TimeOfDay{c.hour, c.minute}; });
    EXPECT_EQ(MyTime(), c.out);
  }
}

TEST_F(MyTimeTest, EmptySourceMeansTheLocalClock) {
  // A fixed time goes in first, so that the test shows the empty source removing it and not merely
  // a clock that was never changed.
  SetTimeSource([] { return TimeOfDay{1, 2}; });
  SetTimeSource({});
  auto now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[8];
    std::strftime(buf, sizeof buf, "%H:%M", &local);
    return std::string(buf);
  };
  // A minute may turn over between the samples.
  const std::string before = now();
  // Taken between two samples of the real clock. If the minute turns from 10:59 to 11:00 in
  // between, either text is right.
  const std::string shown = MyTime();
  const std::string after = now();
  EXPECT_TRUE(shown == before || shown == after)
      << shown << " not in [" << before << ", " << after << "]";
}

// The first byte is the lowest: 18 FC FF FF is 0xFFFFFC18, which as a signed 32-bit number is
// -1000. Bytes beyond the width are ignored.
TEST(Unpacking, ReadsLittleEndianTwosComplement) {
  // clang-format off
  const struct { const char* bytes; int32_t out; } longs[] = {
    {"78 56 34 12",    305419896},
    {"FF FF FF FF",    -1},
    {"00 00 00 80",    kMin32},
    {"FF FF FF 7F",    kMax32},
    {"18 FC FF FF",    -1000},
    {"78 56 34 12 FF", 305419896},   // a fifth byte takes no part
    // Short input: the missing high-order bytes count as 0.
    {"",               0},
    {"12",             0x12},
    {"FF FF",          0xFFFF},
    {"FF FF FF",       0xFFFFFF},
  };
  // The sign sits in the top bit of the second byte. FF FF is therefore -1, but a lone FF is 255,
  // because the missing byte counts as 0 and leaves that bit clear.
  const struct { const char* bytes; int32_t out; } ints[] = {
    {"E8 03",    1000},
    {"FF FF",    -1},
    {"00 80",    -32768},
    {"FF 7F",    32767},
    {"E8 03 FF", 1000},   // only two bytes take part
    {"",         0},
    {"FF",       255},
  };
  // clang-format on
  for (const auto& c : longs) EXPECT_EQ(StrLittleToLong(Bytes(c.bytes)), c.out) << c.bytes;
  for (const auto& c : ints) EXPECT_EQ(StrLittleToSignedInt(Bytes(c.bytes)), c.out) << c.bytes;
}

TEST(Unpacking, ShortInputIsNotReadPastItsEnd) {
  // A view into a larger buffer whose next bytes are not zero: a read past
  // the view would pick them up (and ASan would flag a read past a heap
  // block when the view covers a whole allocation).
  const std::string buffer = Bytes("01 02 FF FF FF FF");
  // The two visible bytes give 0x0201. Reading on into the buffer would give 0xFFFF0201, a
  // negative number.
  EXPECT_EQ(StrLittleToLong(std::string_view(buffer).substr(0, 2)), 0x0201);
  EXPECT_EQ(StrLittleToSignedInt(std::string_view(buffer).substr(0, 1)), 0x01);
  const std::string exact = Bytes("01 02");
  EXPECT_EQ(StrLittleToLong(exact), 0x0201);
}

TEST(Packing, WritesLittleEndianBytes) {
  // clang-format off
  const struct { int32_t in; const char* bytes; } longs[] = {
    {1,          "01 00 00 00"},
    {-2,         "FE FF FF FF"},
    {305419896,  "78 56 34 12"},
    {kMin32,     "00 00 00 80"},
    {kMax32,     "FF FF FF 7F"},
    {12500,      "D4 30 00 00"},
  };
  // Only the low 16 bits are kept, without saturation: 70000 is 0x11170, which leaves 0x1170 and
  // the bytes 70 11. Different inputs can thus share one packing, as -1 and 65535 do.
  const struct { int32_t in; const char* bytes; } ints[] = {
    {1000,     "E8 03"},
    {-1,       "FF FF"},
    {70000,    "70 11"},   // high bits dropped
    {-32768,   "00 80"},
    {65535,    "FF FF"},
    {65536,    "00 00"},
    {kMin32,   "00 00"},
    {kMax32,   "FF FF"},
  };
  // clang-format on
  for (const auto& c : longs) EXPECT_EQ(Hex(LongLittleToString(c.in)), c.bytes) << c.in;
  for (const auto& c : ints) EXPECT_EQ(Hex(IntLittleToString(c.in)), c.bytes) << c.in;
}

TEST(Packing, EverySixteenBitValueRoundTrips) {
  // The counter is wider than 16 bits, so it can pass 32767 and end the loop.
  for (int32_t v = -32768; v <= 32767; ++v) {
    const std::string bytes = IntLittleToString(v);
    ASSERT_EQ(bytes.size(), 2u);
    ASSERT_EQ(StrLittleToSignedInt(bytes), v);
    // The 32-bit reader fills the two missing bytes with 0 and does not extend the sign: -1 packs
    // to FF FF and reads back here as 65535.
    ASSERT_EQ(StrLittleToLong(bytes), v & 0xFFFF);
  }
}

TEST(Packing, ThirtyTwoBitValuesRoundTrip) {
  // The fixed values sit on both sides of the points where a further byte comes into use, such as
  // 255 and 256 or 65535 and 65536, and at the ends of the range.
  std::vector<int32_t> values = {kMin32,   kMin32 + 1, -65537,     -65536, -32769, -32768,
                                 -257,     -256,       -255,       -1,     0,      1,
                                 255,      256,        32767,      32768,  65535,  65536,
                                 16777215, 16777216,   kMax32 - 1, kMax32};
  std::mt19937 rng(0x7A28E5);
  // The generator yields unsigned 32-bit numbers; the cast keeps their bits, so negative values
  // are covered too.
  for (int i = 0; i < 200000; ++i) values.push_back(static_cast<int32_t>(rng()));
  for (const int32_t v : values) {
    const std::string bytes = LongLittleToString(v);
    ASSERT_EQ(bytes.size(), 4u);
    ASSERT_EQ(StrLittleToLong(bytes), v);
    // The low half is the 16-bit packing of the same value.
    ASSERT_EQ(bytes.substr(0, 2), IntLittleToString(v));
  }
}

namespace {

// Counts the directory entries, including "." and ".." and the descriptor that opendir itself
// holds. The result is thus larger than the true number, but by the same amount each time, so two
// counts can be compared. It gives -1 where /proc cannot be read.
int OpenDescriptors() {
  int n = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return -1;
  while (readdir(dir)) ++n;
  // Left open, this handle would raise the next count and look like a leak in FileExists.
  closedir(dir);
  return n;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators keep blanks and line ends, so the comparison covers each byte. A file
  // that cannot be opened gives an empty text.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The temporary folder belongs to the fixture object, so it goes away with its files when the test
// ends.
class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }
  void write(const std::string& p, const std::string& text, mode_t mode) const {
    { std::ofstream(p, std::ios::binary) << text; }
    // Comes after the stream is closed: a file that is already 0444 could not be opened for
    // writing by an ordinary user.
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
  }
  QTemporaryDir m_dir;
};

TEST_F(FileExistsTest, TrueOnlyForAFileThatCanBeReadAndWritten) {
  const std::string file = path("Data.txt");
  write(file, "1\n", 0644);
  EXPECT_TRUE(FileExists(file));
  // Guards against a check that opens the file in a truncating mode, which would answer true and
  // empty it.
  EXPECT_EQ(FileText(file), "1\n");  // not truncated

  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(path("missing.txt")));
  EXPECT_FALSE(FileExists(path("no-such-folder/Data.txt")));
  EXPECT_FALSE(FileExists(m_dir.path().toStdString()));
  // Asking must not create the file.
  struct stat st {};
  EXPECT_NE(stat(path("missing.txt").c_str(), &st), 0);
}

TEST_F(FileExistsTest, FalseForAReadOnlyFile) {
  // Asked by a process that file modes bind (root may write anything).
  ASSERT_EQ(chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
  const std::string readOnly = path("YDS-calibratie.txt");
  const std::string writable = path("Data.txt");
  write(readOnly, " 1.00000000000000E+000\n", 0444);
  // Mode 0666 and not 0644, because the unprivileged process need not be the owner of the file.
  write(writable, "1\n", 0666);
  EXPECT_EQ(RunUnprivileged([&] { return FileExists(readOnly) ? 1 : 0; }), 0);
  // The answer is turned round so that 0 again means right. If this check fails too, the folder or
  // the helper is at fault, not the read-only mode.
  EXPECT_EQ(RunUnprivileged([&] { return FileExists(writable) ? 0 : 1; }), 0);
}

TEST_F(FileExistsTest, LeavesNoFileOpen) {
  const std::string file = path("Data.txt");
  write(file, "1\n", 0644);
  const int before = OpenDescriptors();
  // Stops when the descriptors could not be counted: -1 before and -1 after would otherwise
  // compare as equal.
  ASSERT_GT(before, 0);
  // A hundred rounds make even an occasional leak show up in the count.
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(m_dir.path().toStdString()));
  EXPECT_EQ(OpenDescriptors(), before);
}
