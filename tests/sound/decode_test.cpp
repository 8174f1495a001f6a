/*
 * Checks DecodeMp3 on two sound files and on unusable input. Good files are judged by rate, frame
 * count and peak level rather than by exact samples, which leaves room for lossy coding and
 * resampling. Unusable input must come back as a Pcm without samples. The bad files are written to
 * a temporary folder made afresh for the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sound/mp3_decoder.h"
#include "sound_files.h"

namespace fs = std::filesystem;
using namespace sound_files;

namespace {

// Full scale is 32768, so a peak of 16384 gives about -6.02 dBFS. Widening to int keeps the
// magnitude of -32768 representable. Silence or no samples gives minus infinity, which fails the
// level check.
double PeakDbfs(const Pcm& pcm) {
  int peak = 0;
  for (int16_t s : pcm.samples) peak = std::max(peak, std::abs(int{s}));
  return 20.0 * std::log10(peak / 32768.0);
}

struct DecodeCase {
  const char* file;
  int askedRate;  // 0: the file's own
  int expectedRate;
  double seconds;
};

// clang-format off
const DecodeCase kDecodeCases[] = {
  // file        asked  rate   length
  {"click.mp3",      0, kRate, kClickSeconds},
  {"ding.mp3",       0, kRate, kDingSeconds},
  {"click.mp3",  48000, 48000, kClickSeconds},
  {"ding.mp3",   22050, 22050, kDingSeconds},
};
// clang-format on

}  // namespace

TEST(DecodeMp3, GivesTheSynthesizedLengthAndLevel) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.askedRate));
    const Pcm pcm = DecodeMp3(kAssets + "/" + c.file, c.askedRate);
    EXPECT_EQ(pcm.rate, c.expectedRate);
    // Without gapless decoding the encoder's delay and padding would add
    // more than 1000 frames; resampling may round by a few.
    const double expected = c.seconds * c.expectedRate;
    // The tolerance is one millisecond of audio: 48 frames at 48000 Hz, about 22 at 22050 Hz.
    EXPECT_NEAR(static_cast<double>(pcm.samples.size()), expected, c.expectedRate * 0.001);
    EXPECT_NEAR(PeakDbfs(pcm), kPeakDbfs, 1.0);
  }
}

TEST(DecodeMp3, ARateTheLibraryCannotGiveDecodesToNothing) {
  // mpg123 resamples up to 96 kHz; the samples at 44.1 kHz would play too
  // fast and too high on a 192 kHz stream.
  EXPECT_TRUE(DecodeMp3(kAssets + "/click.mp3", 192000).samples.empty());
}

class DecodeBadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tarnex-sound-XXXXXX";
    // mkdtemp fills in the X's in place, so name has to be a writable array.
    ASSERT_NE(mkdtemp(name), nullptr);
    m_dir = name;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = m_dir / name;
    // The temporary stream is destroyed at the end of this statement, which flushes the bytes
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string HeadOfClick(size_t bytes) {
    std::ifstream in(kAssets + "/click.mp3", std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), {}};
    return all.substr(0, bytes);
  }

  fs::path m_dir;
};

TEST_F(DecodeBadFile, DecodesToNothing) {
  // clang-format off
  const struct { const char* what; std::string path; } cases[] = {
    {"missing file",        (m_dir / "absent.mp3").string()},
    {"a folder",            m_dir.string()},
    {"empty file",          Write("empty.mp3", "")},
    {"text",                Write("text.mp3", "this is not an mp3 file\n")},
    {"zero bytes",          Write("zeros.mp3", std::string(4096, '\0'))},
    {"only the tag frame",  Write("head.mp3", HeadOfClick(150))},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Pcm pcm = DecodeMp3(c.path, 44100);
    EXPECT_TRUE(pcm.samples.empty());
    // The rate must be 0 although 44100 was asked for, so a failure may not echo the request.
    EXPECT_EQ(pcm.rate, 0);
  }
}
