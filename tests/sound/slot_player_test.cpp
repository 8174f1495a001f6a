// The slot's rules without a device: the test plays the audio thread's part
// by calling Render() itself.
#include "sound/slot_player.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Distinct, never-zero samples, so that any frame out of place shows.
Pcm Ramp(int16_t first, size_t frames) {
  Pcm pcm{44100, {}};
  for (size_t i = 0; i < frames; ++i) pcm.samples.push_back(static_cast<int16_t>(first + i));
  return pcm;
}

std::vector<int16_t> Concat(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<int16_t> Head(const Pcm& pcm, size_t n) {
  return {pcm.samples.begin(), pcm.samples.begin() + static_cast<long>(n)};
}

std::vector<int16_t> Zeros(size_t n) { return std::vector<int16_t>(n, 0); }

// Renders `frames` frames in buffers of `chunk`.
std::vector<int16_t> Render(SlotPlayer& player, size_t frames, size_t chunk) {
  std::vector<int16_t> out(frames, -1);
  for (size_t at = 0; at < frames; at += chunk)
    player.Render(out.data() + at, std::min(chunk, frames - at));
  return out;
}

const Pcm kClick = Ramp(1000, 700);
const Pcm kDing = Ramp(5000, 1500);
const Pcm kNothing{};

// A request made between two buffers: `before` frames are rendered first,
// then `second` is asked for (nullptr: Stop()), then `after` frames.
struct SlotCase {
  const char* what;
  const Pcm* second;
  size_t before;
  size_t after;
  std::vector<int16_t> expected;
};

}  // namespace

TEST(SlotPlayer, ANewRequestReplacesTheSoundAtTheNextBuffer) {
  // clang-format off
  const SlotCase cases[] = {
    {"ding cuts the click",       &kDing,    256, 2000, Concat({Head(kClick, 256), kDing.samples, Zeros(500)})},
    {"click restarts itself",     &kClick,   512, 1000, Concat({Head(kClick, 512), kClick.samples, Zeros(300)})},
    {"undecodable file silences", &kNothing, 256, 300,  Concat({Head(kClick, 256), Zeros(300)})},
    {"stop silences",             nullptr,   256, 300,  Concat({Head(kClick, 256), Zeros(300)})},
    {"ding after the click ends", &kDing,    900, 1600, Concat({kClick.samples, Zeros(200), kDing.samples, Zeros(100)})},
  };
  // clang-format on
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.what);
    SlotPlayer player;
    player.Play(kClick);
    std::vector<int16_t> out = Render(player, c.before, 256);
    if (c.second != nullptr) {
      player.Play(*c.second);
    } else {
      player.Stop();
    }
    const std::vector<int16_t> rest = Render(player, c.after, 256);
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(out, c.expected);
  }
}

TEST(SlotPlayer, BufferSizeDoesNotChangeWhatIsPlayed) {
  const std::vector<int16_t> expected = Concat({kDing.samples, Zeros(100)});
  for (size_t chunk : {size_t{1}, size_t{64}, size_t{256}, size_t{1023}, size_t{4096}}) {
    SCOPED_TRACE(chunk);
    SlotPlayer player;
    player.Play(kDing);
    EXPECT_EQ(Render(player, expected.size(), chunk), expected);
    EXPECT_EQ(player.PlayedFrames(), kDing.samples.size());
  }
}

TEST(SlotPlayer, SilentUntilAskedAndOnlyTheLastOfSeveralRequestsPlays) {
  SlotPlayer player;
  EXPECT_EQ(Render(player, 300, 128), Zeros(300));
  EXPECT_EQ(player.PlayedFrames(), 0u);

  player.Play(kDing);
  player.Play(kClick);  // before the audio thread's next buffer
  EXPECT_EQ(Render(player, 800, 128), Concat({kClick.samples, Zeros(100)}));
  EXPECT_EQ(player.PlayedFrames(), kClick.samples.size());
}
