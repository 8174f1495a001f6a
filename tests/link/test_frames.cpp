/*
 * Pins the byte layout of command and status frames and how encoders, decoders and single-field
 * readers behave at its edges. The golden tests compare against hex spelled out in tables, the
 * random tests send a frame through encoder and decoder and expect it back. Both are needed, since
 * a round trip also succeeds when the two sides share a wrong offset. A command must have its
 * exact length and start byte, while a status frame may be longer and its first byte is ignored.
 * The readers take one field at a given offset and must leave their output alone when it does not
 * fit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "link/frames.h"
#include "support/hex_bytes.h"

using testhex::Bytes;
using testhex::Hex;

namespace {

// The fields not passed in keep the CommandFrame defaults. The spindle default is 1, which is why
// the golden rows below have 01 after the axis byte.
CommandFrame Command(int32_t target, uint16_t feed, uint8_t axis) {
  CommandFrame f;
  f.target = target;
  f.feed = feed;
  f.axis = axis;
  return f;
}

// The target is the lowest int32, which goes out as 00 00 00 80, and the feed fills its 16 bits,
// so lost sign or width would show.
CommandFrame EveryFieldSet() {
  CommandFrame f;
  f.target = std::numeric_limits<int32_t>::min();
  f.feed = 0xFFFF;
  f.axis = 6;
  f.spindle = 4;
  f.koelMode = 2;
  f.koelDebiet = 1;
  f.asTeNullen = 3;
  f.voedingMode = 2;
  f.fakeMode = 1;
  f.clearErrors = 1;
  f.zetVoedingAan = 1;
  return f;
}

// hex holds the first 16 bytes of a frame; the tests append kReserved to reach 29. Numbers are
// little-endian: 12500 is 0x30D4 and appears as D4 30 00 00, and -1000 is 0xFFFFFC18 and appears
// as 18 FC FF FF.
struct GoldenCommand {
  const char* name;
  CommandFrame frame;
  const char* hex;
};

// Thirteen zero bytes. It is joined to hex without a space between them, which works because Bytes
// does not need blanks between the pairs.
const std::string kReserved = "00 00 00 00 00 00 00 00 00 00 00 00 00";

// clang-format off
//                                    start target       feed  ax sp km kd 0a vm fm ce zv
const GoldenCommand kGoldenCommands[] = {
  {"X 12500 um at 5 mm/min",
   Command(12500, 5, 1),             "AA  D4 30 00 00  05 00 01 01 00 00 00 00 00 00 00"},
  {"Y -1000 steps at 833 steps/s",
   Command(-1000, 833, 2),           "AA  18 FC FF FF  41 03 02 01 00 00 00 00 00 00 00"},
  {"R 13500 steps at 250 steps/s",
   Command(13500, 250, 5),           "AA  BC 34 00 00  FA 00 05 01 00 00 00 00 00 00 00"},
  {"every field at its extreme",
   EveryFieldSet(),                  "AA  00 00 00 80  FF FF 06 04 02 01 03 02 01 01 01"},
};
// clang-format on

}  // namespace

TEST(CommandFrame, EncodesGoldenFrames) {
  for (const auto& c : kGoldenCommands) {
    SCOPED_TRACE(c.name);
    // The expected text goes through Bytes and back through Hex, so the spacing in the table does
    // not matter and a failure prints both sides in the same form.
    EXPECT_EQ(Hex(EncodeCommandFrame(c.frame)), Hex(Bytes(std::string(c.hex) + kReserved)));
  }
}

TEST(CommandFrame, DecodesGoldenFrames) {
  for (const auto& c : kGoldenCommands) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeCommandFrame(Bytes(std::string(c.hex) + kReserved));
    // Must be an ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.frame);
  }
}

TEST(CommandFrame, RoundTripsRandomFrames) {
  // The seed is fixed and mt19937 is specified exactly, so a failing frame comes back on the next
  // run.
  std::mt19937 rng(20240611);
  auto byte = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
  for (int i = 0; i < 10000; ++i) {
    CommandFrame f;
    f.target = static_cast<int32_t>(rng());
    f.feed = static_cast<uint16_t>(rng() & 0xFFFF);
    f.axis = byte();
    f.spindle = byte();
    f.koelMode = byte();
    f.koelDebiet = byte();
    f.asTeNullen = byte();
    f.voedingMode = byte();
    f.fakeMode = byte();
    f.clearErrors = byte();
    f.zetVoedingAan = byte();
    const std::string bytes = EncodeCommandFrame(f);
    ASSERT_EQ(bytes.size(), kCommandFrameSize);
    // substr runs to the end of the frame, so this checks that the reserved bytes are zero and
    // also that they begin 13 bytes before the end, at offset 16.
    ASSERT_EQ(bytes.substr(cmd::kReserved), std::string(13, '\0'));
    const auto decoded = DecodeCommandFrame(bytes);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(*decoded, f) << Hex(bytes);
  }
}

// Apart from the two shortest inputs, the cases start from a valid frame and change one thing, so
// a refusal can be put down to that change. The 91-byte case has the right start byte and still
// has to be refused for its length.
TEST(CommandFrame, DecodeRefusesWrongLengthOrStartByte) {
  const std::string good = EncodeCommandFrame(Command(1, 2, 3));
  std::string wrongStart = good;
  wrongStart[0] = '\xAB';
  std::string zeroStart = good;
  zeroStart[0] = '\0';
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"start byte only", "\xAA"},
      {"one byte short", good.substr(0, kCommandFrameSize - 1)},
      {"one byte long", good + '\0'},
      {"status-frame length", good + std::string(kStatusFrameSize - kCommandFrameSize, '\0')},
      {"start byte AB", wrongStart},
      {"start byte 00", zeroStart},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DecodeCommandFrame(c.bytes).has_value());
  }
}

namespace {

// The values differ from field to field and none is zero, so a swapped or skipped field shows up.
// Feed is 2 to check that the byte is passed on as it is, not reduced to running or stopped.
StatusFrame DistinctStatus() {
  StatusFrame f;
  f.x = -1000;
  f.y = 1001;
  f.z = 0x01020304;
  f.d = std::numeric_limits<int32_t>::min();
  f.r = 13500;
  f.s = -1;
  f.error = 0xFE;
  f.spindle = 1;
  f.feed = 2;
  f.snelX = -100;
  f.snelZ = std::numeric_limits<int16_t>::max();
  f.pwmX = std::numeric_limits<int16_t>::min();
  f.pwmZ = 0x1234;
  f.pwmP = -2;
  f.handwiel = -1234;
  f.iX = 1000;
  f.iZ = -1000;
  f.iP = 7;
  f.voedingButtons = 0x81;
  f.encoderX = 305419896;
  f.encoderZ = std::numeric_limits<int32_t>::max();
  f.diag = 0x0F0E;
  return f;
}

// clang-format off
// DistinctStatus() as bytes.
const std::string kDistinctStatusBytes = Bytes(
    "55"            //  0 start byte, not read
    "18 FC FF FF"   //  1 X -1000
    "E9 03 00 00"   //  5 Y 1001
    "04 03 02 01"   //  9 Z 0x01020304
    "00 00 00 80"   // 13 D int32 min
    "BC 34 00 00"   // 17 R 13500
    "FF FF FF FF"   // 21 S -1
    "FE"            // 25 error code
    "01"            // 26 spindle runs
    "02"            // 27 feed (not 1: not running)
    "9C FF"         // 28 speed X -100
    "FF 7F"         // 30 speed Z int16 max
    "00 80"         // 32 PWM X int16 min
    "34 12"         // 34 PWM Z
    "FE FF"         // 36 PWM P -2
    "2E FB FF FF"   // 38 hand wheel -1234
    "00 00 00 00 00 00 00 00 00 00 00"   // 42..52 not read
    "00 00 00 00 00 00 00 00 00 00 00"   // 53..63 not read
    "E8 03"         // 64 current X 1000
    "18 FC"         // 66 current Z -1000
    "07 00"         // 68 current P 7
    "00 00 00 00 00 00 00 00 00 00"      // 70..79 not read
    "81"            // 80 feed keys
    "78 56 34 12"   // 81 encoder X
    "FF FF FF 7F"   // 85 encoder Z int32 max
    "0E 0F");       // 89 diagnostic number
// clang-format on
}  // namespace

TEST(StatusFrame, EncodesEveryFieldAtItsOffset) {
  // Checks the table itself first: a byte too many or too few in it would otherwise look like a
  // fault in the encoder.
  ASSERT_EQ(kDistinctStatusBytes.size(), kStatusFrameSize);
  EXPECT_EQ(Hex(EncodeStatusFrame(DistinctStatus())), Hex(kDistinctStatusBytes));
}

// Decodes the written-out table rather than the encoder's output, so the decoder is checked on its
// own.
TEST(StatusFrame, DecodesEveryFieldFromItsOffset) {
  const auto decoded = DecodeStatusFrame(kDistinctStatusBytes);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, DistinctStatus());
}

TEST(StatusFrame, DecodeNeedsNinetyOneBytesAndIgnoresByteZeroAndTheTail) {
  const std::string frame = kDistinctStatusBytes;
  std::string startByte = frame;
  startByte[0] = '\0';
  std::string gapsFilled = frame;
  // Fills bytes 42 to 63 here and 70 to 79 below, the two stretches the decoder does not read. The
  // result must still equal DistinctStatus().
  for (std::size_t i = 42; i < 64; ++i) gapsFilled[i] = '\x5A';
  for (std::size_t i = 70; i < 80; ++i) gapsFilled[i] = '\xA5';
  const struct {
    const char* name;
    std::string bytes;
    bool decodes;
  } cases[] = {
      {"empty", "", false},
      {"one byte short", frame.substr(0, kStatusFrameSize - 1), false},
      {"command-frame length", frame.substr(0, kCommandFrameSize), false},
      {"exactly 91", frame, true},
      {"200 bytes, tail not zero", frame + std::string(109, '\xFF'), true},
      {"byte 0 not 55", startByte, true},
      {"unread gaps not zero", gapsFilled, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeStatusFrame(c.bytes);
    ASSERT_EQ(decoded.has_value(), c.decodes);
    // The refused cases have no value to dereference.
    if (decoded) {
      EXPECT_EQ(*decoded, DistinctStatus());
    }
  }
}

TEST(StatusFrame, RoundTripsRandomFrames) {
  std::mt19937 rng(20261216);
  auto s32 = [&] { return static_cast<int32_t>(rng()); };
  // Keeps 16 bits and reads them as signed, so 0xFFFF becomes -1 and about half the values are
  // negative.
  auto s16 = [&] { return static_cast<int16_t>(rng() & 0xFFFF); };
  auto u8 = [&] { return static_cast<uint8_t>(rng() & 0xFF); };
  for (int i = 0; i < 10000; ++i) {
    StatusFrame f;
    f.x = s32(), f.y = s32(), f.z = s32(), f.d = s32(), f.r = s32(), f.s = s32();
    f.error = u8(), f.spindle = u8(), f.feed = u8();
    f.snelX = s16(), f.snelZ = s16(), f.pwmX = s16(), f.pwmZ = s16(), f.pwmP = s16();
    f.handwiel = s32();
    f.iX = s16(), f.iZ = s16(), f.iP = s16();
    f.voedingButtons = u8();
    f.encoderX = s32(), f.encoderZ = s32();
    f.diag = s16();
    const auto decoded = DecodeStatusFrame(EncodeStatusFrame(f));
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(*decoded, f) << Hex(EncodeStatusFrame(f));
  }
}

// Checks the offsets in the status namespace together with the readers, without going through
// DecodeStatusFrame.
TEST(StatusFrame, ReadersGiveBackEveryEncodedField) {
  const StatusFrame f = DistinctStatus();
  const std::string bytes = EncodeStatusFrame(f);
  const struct {
    std::size_t offset;
    int32_t expected;
  } s32[] = {{status::kX, f.x},
             {status::kY, f.y},
             {status::kZ, f.z},
             {status::kD, f.d},
             {status::kR, f.r},
             {status::kS, f.s},
             {status::kHandwiel, f.handwiel},
             {status::kEncoderX, f.encoderX},
             {status::kEncoderZ, f.encoderZ}};
  for (const auto& c : s32) {
    // Starts at 0, a value that no expected field has, so a reader that reports success without
    // writing is caught.
    int32_t v = 0;
    EXPECT_TRUE(ReadS32(bytes, c.offset, v)) << c.offset;
    EXPECT_EQ(v, c.expected) << c.offset;
  }
  const struct {
    std::size_t offset;
    int16_t expected;
  } s16[] = {{status::kSnelX, f.snelX}, {status::kSnelZ, f.snelZ}, {status::kPwmX, f.pwmX},
             {status::kPwmZ, f.pwmZ},   {status::kPwmP, f.pwmP},   {status::kIX, f.iX},
             {status::kIZ, f.iZ},       {status::kIP, f.iP},       {status::kDiag, f.diag}};
  for (const auto& c : s16) {
    // The reader widens 16 bits to an int32_t, and the sign must survive: speed X has to arrive as
    // -100, not 65436.
    int32_t v = 0;
    EXPECT_TRUE(ReadS16(bytes, c.offset, v)) << c.offset;
    EXPECT_EQ(v, c.expected) << c.offset;
  }
  const struct {
    std::size_t offset;
    uint8_t expected;
  } u8[] = {{status::kError, f.error},
            {status::kSpindle, f.spindle},
            {status::kFeed, f.feed},
            {status::kVoedingButtons, f.voedingButtons}};
  for (const auto& c : u8) {
    uint8_t v = 0;
    EXPECT_TRUE(ReadU8(bytes, c.offset, v)) << c.offset;
    EXPECT_EQ(v, c.expected) << c.offset;
  }
}

// The bytes 9C FF are 0xFF9C, 65436 unsigned and 65436 - 65536 = -100 signed.
TEST(StatusFrame, ReadS16IsSigned) {
  // clang-format off
  const struct { const char* hex; int32_t expected; } cases[] = {
    {"9C FF",  -100},
    {"00 80",  -32768},
    {"FF 7F",  32767},
    {"FF FF",  -1},
    {"E8 03",  1000},
  };
  // clang-format on
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_TRUE(ReadS16(Bytes(c.hex), 0, v)) << c.hex;
    EXPECT_EQ(v, c.expected) << c.hex;
  }
}

TEST(StatusFrame, ReadersRefuseFieldsNotWhollyInside) {
  // Offsets near this limit make offset + width wrap round: kHuge - 2 + 4 is 1, which a plain
  // comparison with the frame size would accept.
  constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
  constexpr int32_t kUntouched = 0x5A5A5A5A;
  const std::string frame = EncodeStatusFrame(DistinctStatus());
  // Thirty bytes cover offsets 0 to 29. Speed X at 28 and 29 is the last whole field, and speed Z
  // would begin at 30.
  const std::string shortFrame = frame.substr(0, 30);  // ends inside speed Z
  // clang-format off
  const struct {
    const char* name;
    const std::string* bytes;
    std::size_t offset;
    // Selects the reader in the loop: 4 for ReadS32, 2 for ReadS16, 1 for ReadU8. The last byte is
    // at offset 90, so a 4-byte field fits at 87 (87 + 4 = 91) and no longer at 88.
    int width;
    bool inside;
  } cases[] = {
    {"s32 ending on the last byte",  &frame,      87,          4, true},
    {"s32 one byte over",            &frame,      88,          4, false},
    {"s32 at the end",               &frame,      91,          4, false},
    {"s32 offset would wrap",        &frame,      kHuge - 2,   4, false},
    {"s16 ending on the last byte",  &frame,      89,          2, true},
    {"s16 one byte over",            &frame,      90,          2, false},
    {"s16 offset would wrap",        &frame,      kHuge,       2, false},
    {"u8 last byte",                 &frame,      90,          1, true},
    {"u8 past the end",              &frame,      91,          1, false},
    {"u8 far past the end",          &frame,      kHuge,       1, false},
    {"short: speed X inside",        &shortFrame, status::kSnelX, 2, true},
    {"short: speed Z outside",       &shortFrame, status::kSnelZ, 2, false},
    {"short: X inside",              &shortFrame, status::kX,  4, true},
    {"short: hand wheel outside",    &shortFrame, status::kHandwiel, 4, false},
  };
  // clang-format on
  const std::string empty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t v = kUntouched;
    uint8_t b = 0x5A;
    bool ok = false;
    if (c.width == 4) ok = ReadS32(*c.bytes, c.offset, v);
    if (c.width == 2) ok = ReadS16(*c.bytes, c.offset, v);
    if (c.width == 1) ok = ReadU8(*c.bytes, c.offset, b);
    EXPECT_EQ(ok, c.inside);
    // After a refusal the output must still hold the value it had before the call, so a caller's
    // earlier reading or default survives.
    if (!ok) {
      EXPECT_EQ(v, kUntouched);
      EXPECT_EQ(b, 0x5A);
    }
  }
  int32_t v = kUntouched;
  uint8_t b = 0x5A;
  // With no bytes, a check written as size - width would wrap below zero to a huge number and let
  // offset 0 through.
  EXPECT_FALSE(ReadS32(empty, 0, v));
  EXPECT_FALSE(ReadS16(empty, 0, v));
  EXPECT_FALSE(ReadU8(empty, 0, b));
  EXPECT_EQ(v, kUntouched);
}
