/*
 * Turns the two frame structs into fixed-size byte strings and back. The encoders start from a
 * string of zeros and write each field at its offset from cmd or status, so gaps between fields
 * stay 0 and the order of the writes doesn't matter. The decoders check the length once, up front,
 * and read without checks after that. ReadS32, ReadS16 and ReadU8 serve callers that want one
 * field at an offset of their own, and check that offset each time through Fits.
 */
#include "link/frames.h"

#include "link/byte_packing.h"

namespace {

// Replaces as many bytes as it inserts, so the frame keeps its length as long as the field lies
// inside it. The fields after it depend on that: one byte more or less would shift them all.
void Put(std::string& frame, std::size_t offset, std::string_view field) {
  frame.replace(offset, field.size(), field);
}

void PutU8(std::string& frame, std::size_t offset, uint8_t value) {
  frame[offset] = static_cast<char>(value);
}

// The cast matters where char is signed: there byte 0xAA reads as -86 and would never equal
// kCommandStartByte (170). The index isn't checked, so callers test the size first.
uint8_t ByteAt(std::string_view bytes, std::size_t offset) {
  return static_cast<uint8_t>(bytes[offset]);
}

// Whether `width` bytes from `offset` lie inside `bytes`, without letting
// offset + width overflow.
bool Fits(std::string_view bytes, std::size_t offset, std::size_t width) {
  // The first test keeps the subtraction from wrapping: 3 bytes with offset 5 would give a huge
  // unsigned number. With 91 bytes, offset 89 and width 2 fit (91 - 89 = 2), offset 90 doesn't.
  return offset <= bytes.size() && bytes.size() - offset >= width;
}

}  // namespace

std::string EncodeCommandFrame(const CommandFrame& f) {
  std::string frame(kCommandFrameSize, '\0');  // the reserved tail stays 0
  PutU8(frame, cmd::kStart, kCommandStartByte);
  Put(frame, cmd::kTarget, LongLittleToString(f.target));
  Put(frame, cmd::kFeed, IntLittleToString(f.feed));
  PutU8(frame, cmd::kAxis, f.axis);
  PutU8(frame, cmd::kSpindle, f.spindle);
  PutU8(frame, cmd::kKoelMode, f.koelMode);
  PutU8(frame, cmd::kKoelDebiet, f.koelDebiet);
  PutU8(frame, cmd::kAsTeNullen, f.asTeNullen);
  PutU8(frame, cmd::kVoedingMode, f.voedingMode);
  PutU8(frame, cmd::kFakeMode, f.fakeMode);
  PutU8(frame, cmd::kClearErrors, f.clearErrors);
  PutU8(frame, cmd::kZetVoedingAan, f.zetVoedingAan);
  return frame;
}

std::optional<CommandFrame> DecodeCommandFrame(std::string_view bytes) {
  // The size test stands first so that an empty datagram never reaches ByteAt.
  if (bytes.size() != kCommandFrameSize || ByteAt(bytes, cmd::kStart) != kCommandStartByte)
    return std::nullopt;
  CommandFrame f;
  f.target = StrLittleToLong(bytes.substr(cmd::kTarget, 4));
  // The cast back to 16 bits restores feeds above 32767: 60000 unpacked as -5536 becomes 60000
  // again.
  f.feed = static_cast<uint16_t>(StrLittleToSignedInt(bytes.substr(cmd::kFeed, 2)));
  f.axis = ByteAt(bytes, cmd::kAxis);
  f.spindle = ByteAt(bytes, cmd::kSpindle);
  f.koelMode = ByteAt(bytes, cmd::kKoelMode);
  f.koelDebiet = ByteAt(bytes, cmd::kKoelDebiet);
  f.asTeNullen = ByteAt(bytes, cmd::kAsTeNullen);
  f.voedingMode = ByteAt(bytes, cmd::kVoedingMode);
  f.fakeMode = ByteAt(bytes, cmd::kFakeMode);
  f.clearErrors = ByteAt(bytes, cmd::kClearErrors);
  f.zetVoedingAan = ByteAt(bytes, cmd::kZetVoedingAan);
  return f;
}

std::string EncodeStatusFrame(const StatusFrame& f) {
  std::string frame(kStatusFrameSize, '\0');
  frame[0] = static_cast<char>(kStatusStartByte);
  Put(frame, status::kX, LongLittleToString(f.x));
  Put(frame, status::kY, LongLittleToString(f.y));
  Put(frame, status::kZ, LongLittleToString(f.z));
  Put(frame, status::kD, LongLittleToString(f.d));
  Put(frame, status::kR, LongLittleToString(f.r));
  Put(frame, status::kS, LongLittleToString(f.s));
  PutU8(frame, status::kError, f.error);
  PutU8(frame, status::kSpindle, f.spindle);
  PutU8(frame, status::kFeed, f.feed);
  Put(frame, status::kSnelX, IntLittleToString(f.snelX));
  Put(frame, status::kSnelZ, IntLittleToString(f.snelZ));
  Put(frame, status::kPwmX, IntLittleToString(f.pwmX));
  Put(frame, status::kPwmZ, IntLittleToString(f.pwmZ));
  Put(frame, status::kPwmP, IntLittleToString(f.pwmP));
  Put(frame, status::kHandwiel, LongLittleToString(f.handwiel));
  Put(frame, status::kIX, IntLittleToString(f.iX));
  Put(frame, status::kIZ, IntLittleToString(f.iZ));
  Put(frame, status::kIP, IntLittleToString(f.iP));
  PutU8(frame, status::kVoedingButtons, f.voedingButtons);
  Put(frame, status::kEncoderX, LongLittleToString(f.encoderX));
  Put(frame, status::kEncoderZ, LongLittleToString(f.encoderZ));
  Put(frame, status::kDiag, IntLittleToString(f.diag));
  return frame;
}

std::optional<StatusFrame> DecodeStatusFrame(std::string_view bytes) {
  // The last field, diag, takes bytes 89 and 90, so this one test covers the reads below.
  if (bytes.size() < kStatusFrameSize) return std::nullopt;
  const auto s32 = [&](std::size_t offset) { return StrLittleToLong(bytes.substr(offset, 4)); };
  const auto s16 = [&](std::size_t offset) {
    // Narrowing to int16_t fixes the sign: bytes FF FF give -1, whether they were unpacked as -1
    // or as 65535.
    return static_cast<int16_t>(StrLittleToSignedInt(bytes.substr(offset, 2)));
  };
  StatusFrame f;
  f.x = s32(status::kX);
  f.y = s32(status::kY);
  f.z = s32(status::kZ);
  f.d = s32(status::kD);
  f.r = s32(status::kR);
  f.s = s32(status::kS);
  f.error = ByteAt(bytes, status::kError);
  f.spindle = ByteAt(bytes, status::kSpindle);
  f.feed = ByteAt(bytes, status::kFeed);
  f.snelX = s16(status::kSnelX);
  f.snelZ = s16(status::kSnelZ);
  f.pwmX = s16(status::kPwmX);
  f.pwmZ = s16(status::kPwmZ);
  f.pwmP = s16(status::kPwmP);
  f.handwiel = s32(status::kHandwiel);
  f.iX = s16(status::kIX);
  f.iZ = s16(status::kIZ);
  f.iP = s16(status::kIP);
  f.voedingButtons = ByteAt(bytes, status::kVoedingButtons);
  f.encoderX = s32(status::kEncoderX);
  f.encoderZ = s32(status::kEncoderZ);
  f.diag = s16(status::kDiag);
  return f;
}

// On false, `out` keeps what the caller had in it; the same goes for ReadS16 and ReadU8.
bool ReadS32(std::string_view bytes, std::size_t offset, int32_t& out) {
  if (!Fits(bytes, offset, 4)) return false;
  out = StrLittleToLong(bytes.substr(offset, 4));
  return true;
}

bool ReadS16(std::string_view bytes, std::size_t offset, int32_t& out) {
  if (!Fits(bytes, offset, 2)) return false;
  out = StrLittleToSignedInt(bytes.substr(offset, 2));
  return true;
}

bool ReadU8(std::string_view bytes, std::size_t offset, uint8_t& out) {
  if (!Fits(bytes, offset, 1)) return false;
  out = ByteAt(bytes, offset);
  return true;
}
