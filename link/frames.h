// The two UDP frames between panel and controller. All multi-byte fields
// are little-endian two's complement.
//
// Command frame, panel -> controller, exactly 29 bytes:
//   0  u8   start byte 0xAA
//   1  s32  target of the active axis, controller units
//   5  u16  feed of the active axis, controller units (low 16 bits)
//   7  u8   active axis (t_Axis ordinal)
//   8  u8   spindle code 1..4
//   9  u8   coolant mode     10 u8 coolant flow
//  11  u8   axis to zero (0 = none, one-shot)
//  12  u8   feed mode        13 u8 fake mode
//  14  u8   clear errors (one-shot)   15 u8 start feed (one-shot)
//  16  13 bytes reserved, 0
//
// Status frame, controller -> panel, at least 91 bytes (more are ignored):
//   1 s32 X um, 5 s32 Y, 9 s32 Z um, 13 s32 D, 17 s32 R steps, 21 s32 S,
//   25 u8 error code, 26 u8 spindle runs (1), 27 u8 feed runs (1),
//   28 s16 speed X /10, 30 s16 speed Z /10, 32/34/36 s16 PWM X/Z/P,
//   38 s32 hand wheel, 64/66/68 s16 current X/Z/P /1000,
//   80 u8 feed keys, 81 s32 encoder X /1000, 85 s32 encoder Z /1000,
//   89 s16 diagnostic number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kCommandFrameSize = 29;
inline constexpr std::size_t kStatusFrameSize = 91;
inline constexpr uint8_t kCommandStartByte = 0xAA;
// What the controller puts in a status frame's byte 0. The panel never reads
// it; capture tools tell the frames by it.
inline constexpr uint8_t kStatusStartByte = 0x55;

namespace cmd {
inline constexpr std::size_t kStart = 0, kTarget = 1, kFeed = 5, kAxis = 7, kSpindle = 8,
                             kKoelMode = 9, kKoelDebiet = 10, kAsTeNullen = 11, kVoedingMode = 12,
                             kFakeMode = 13, kClearErrors = 14, kZetVoedingAan = 15, kReserved = 16;
}

namespace status {
inline constexpr std::size_t kX = 1, kY = 5, kZ = 9, kD = 13, kR = 17, kS = 21, kError = 25,
                             kSpindle = 26, kFeed = 27, kSnelX = 28, kSnelZ = 30, kPwmX = 32,
                             kPwmZ = 34, kPwmP = 36, kHandwiel = 38, kIX = 64, kIZ = 66, kIP = 68,
                             kVoedingButtons = 80, kEncoderX = 81, kEncoderZ = 85, kDiag = 89;
}

struct CommandFrame {
  int32_t target = 0;
  uint16_t feed = 0;
  uint8_t axis = 0;
  uint8_t spindle = 1;
  uint8_t koelMode = 0;
  uint8_t koelDebiet = 0;
  uint8_t asTeNullen = 0;
  uint8_t voedingMode = 0;
  uint8_t fakeMode = 0;
  uint8_t clearErrors = 0;
  uint8_t zetVoedingAan = 0;
  friend bool operator==(const CommandFrame&, const CommandFrame&) = default;
};

std::string EncodeCommandFrame(const CommandFrame& f);
// nullopt unless exactly 29 bytes starting with 0xAA.
std::optional<CommandFrame> DecodeCommandFrame(std::string_view bytes);

// One status frame as the controller sent it, in the controller's units.
// The scales turn the raw numbers into what the panel shows.
struct StatusFrame {
  int32_t x = 0;                         // micrometres
  int32_t y = 0;                         // micrometres; steps in fake mode (YStepsPerMicron)
  int32_t z = 0;                         // micrometres
  int32_t d = 0;                         // micrometres; steps in fake mode (DStepsPerMicron)
  int32_t r = 0;                         // steps, 0.15 per millidegree
  int32_t s = 0;                         // micrometres; steps in fake mode (SStepsPerMicron)
  uint8_t error = 0;                     // error code, 0 = none
  uint8_t spindle = 0;                   // 1 = spindle runs, anything else = stopped
  uint8_t feed = 0;                      // 1 = feed runs, anything else = stopped
  int16_t snelX = 0, snelZ = 0;          // speed, tenths (kSpeedScale)
  int16_t pwmX = 0, pwmZ = 0, pwmP = 0;  // PWM, as is
  int32_t handwiel = 0;                  // hand wheel counts
  int16_t iX = 0, iZ = 0, iP = 0;        // current, thousandths (kCurrentScale)
  uint8_t voedingButtons = 0;            // state of the feed keys
  int32_t encoderX = 0, encoderZ = 0;    // encoder, thousandths (kEncoderScale)
  int16_t diag = 0;                      // diagnostic number
  friend bool operator==(const StatusFrame&, const StatusFrame&) = default;
};

namespace status {
// Raw value / scale = value shown.
inline constexpr double kPositionScale = 1000.0;  // um -> mm, millidegrees -> degrees
inline constexpr double kSpeedScale = 10.0;
inline constexpr double kCurrentScale = 1000.0;
inline constexpr double kEncoderScale = 1000.0;
}  // namespace status

// 91 bytes; byte 0 and the unread gaps are 0.
std::string EncodeStatusFrame(const StatusFrame& f);
// nullopt when shorter than 91 bytes; bytes after 90 are ignored and byte 0
// is not looked at.
std::optional<StatusFrame> DecodeStatusFrame(std::string_view bytes);

// Field access bounded by the datagram: true (and the value) only when the
// whole field lies inside `bytes`.
bool ReadS32(std::string_view bytes, std::size_t offset, int32_t& out);
bool ReadS16(std::string_view bytes, std::size_t offset, int32_t& out);
bool ReadU8(std::string_view bytes, std::size_t offset, uint8_t& out);
