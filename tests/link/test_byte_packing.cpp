#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "link/byte_packing.h"
#include "support/hex_bytes.h"

using testhex::Bytes;
using testhex::Hex;

namespace {
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
}  // namespace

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
  for (int32_t v = -32768; v <= 32767; ++v) {
    const std::string bytes = IntLittleToString(v);
    ASSERT_EQ(bytes.size(), 2u);
    ASSERT_EQ(StrLittleToSignedInt(bytes), v);
    ASSERT_EQ(StrLittleToLong(bytes), v & 0xFFFF);
  }
}

TEST(Packing, ThirtyTwoBitValuesRoundTrip) {
  std::vector<int32_t> values = {kMin32,   kMin32 + 1, -65537,     -65536, -32769, -32768,
                                 -257,     -256,       -255,       -1,     0,      1,
                                 255,      256,        32767,      32768,  65535,  65536,
                                 16777215, 16777216,   kMax32 - 1, kMax32};
  std::mt19937 rng(0x7A28E5);
  for (int i = 0; i < 200000; ++i) values.push_back(static_cast<int32_t>(rng()));
  for (const int32_t v : values) {
    const std::string bytes = LongLittleToString(v);
    ASSERT_EQ(bytes.size(), 4u);
    ASSERT_EQ(StrLittleToLong(bytes), v);
    // The low half is the 16-bit packing of the same value.
    ASSERT_EQ(bytes.substr(0, 2), IntLittleToString(v));
  }
}
