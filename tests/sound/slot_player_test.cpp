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
    EXPECT_FALSE(player.Play(kClick));  // the stream never stopped
    std::vector<int16_t> out = Render(player, c.before, 256);
    if (c.second != nullptr) {
      EXPECT_FALSE(player.Play(*c.second));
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
    EXPECT_FALSE(player.Play(kDing));
    EXPECT_EQ(Render(player, expected.size(), chunk), expected);
    EXPECT_EQ(player.PlayedFrames(), kDing.samples.size());
  }
}

TEST(SlotPlayer, SilentUntilAskedAndOnlyTheLastOfSeveralRequestsPlays) {
  SlotPlayer player;
  EXPECT_EQ(Render(player, 300, 128), Zeros(300));
  EXPECT_EQ(player.PlayedFrames(), 0u);

  EXPECT_FALSE(player.Play(kDing));
  EXPECT_FALSE(player.Play(kClick));  // before the audio thread's next buffer
  EXPECT_EQ(Render(player, 800, 128), Concat({kClick.samples, Zeros(100)}));
  EXPECT_EQ(player.PlayedFrames(), kClick.samples.size());
}

namespace {

constexpr size_t kIdleAfter = 1000;

// Renders buffers of `chunk` until the slot asks to stop; the frames
// rendered by then, or 0 when it has not asked within `limit` frames.
size_t FramesUntilStop(SlotPlayer& player, size_t chunk, size_t limit = 20000) {
  std::vector<int16_t> out(chunk);
  for (size_t frames = 0; frames < limit;) {
    player.Render(out.data(), chunk);
    frames += chunk;
    if (player.StopAfterThisBuffer()) return frames;
  }
  return 0;
}

}  // namespace

TEST(SlotPlayerIdle, AsksToStopAtTheFirstBufferThatEndsTheSilentStretch) {
  struct Case {
    const char* what;
    const Pcm* sound;  // nullptr: nothing asked for
    size_t chunk;
    size_t expected;  // frames rendered when it asks to stop
  };
  // clang-format off
  const Case cases[] = {
    {"nothing played, frame by frame", nullptr, 1,    1000},
    {"nothing played, 256 a buffer",   nullptr, 256,  1024},
    {"click, frame by frame",          &kClick, 1,    1700},
    {"click, 256 a buffer",            &kClick, 256,  1792},
    {"click, 100 a buffer",            &kClick, 100,  1700},
    {"ding, one big buffer",           &kDing,  4096, 4096},
    {"ding, 1000 a buffer",            &kDing,  1000, 3000},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlotPlayer player;
    player.SetIdleAfter(kIdleAfter);
    if (c.sound != nullptr) {
      EXPECT_FALSE(player.Play(*c.sound));
    }
    EXPECT_EQ(FramesUntilStop(player, c.chunk), c.expected);
    EXPECT_TRUE(player.Idle());
  }

  // Without a limit it never asks.
  SlotPlayer endless;
  EXPECT_EQ(FramesUntilStop(endless, 256), 0u);
  EXPECT_FALSE(endless.Idle());
}

TEST(SlotPlayerIdle, ASoundDuringTheSilenceStartsTheCountAgain) {
  SlotPlayer player;
  player.SetIdleAfter(kIdleAfter);
  EXPECT_FALSE(player.Play(kClick));
  std::vector<int16_t> out(100);
  // 700 frames of click, then 900 of silence: 100 short of the limit.
  for (int i = 0; i < 16; ++i) {
    player.Render(out.data(), out.size());
    ASSERT_FALSE(player.StopAfterThisBuffer()) << "buffer " << i;
  }
  EXPECT_FALSE(player.Play(kClick));
  EXPECT_EQ(FramesUntilStop(player, 100), 1700u);
}

TEST(SlotPlayerIdle, OnlyTheFirstPlayAfterTheStopRestartsAndTheNewestRequestPlays) {
  SlotPlayer player;
  player.SetIdleAfter(kIdleAfter);
  ASSERT_EQ(FramesUntilStop(player, 256), 1024u);

  EXPECT_TRUE(player.Play(kDing));  // the stream is stopped: restart it
  EXPECT_FALSE(player.Idle());
  EXPECT_FALSE(player.Play(kClick));  // a restart is already under way
  EXPECT_FALSE(player.Play(kDing));
  EXPECT_FALSE(player.Play(kClick));
  EXPECT_EQ(Render(player, 800, 256), Concat({kClick.samples, Zeros(100)}));
  EXPECT_EQ(player.PlayedFrames(), kClick.samples.size());

  // And it goes idle again once the new sound is over.
  EXPECT_EQ(FramesUntilStop(player, 100), 900u);
  EXPECT_TRUE(player.Play(kClick));
}

TEST(SlotPlayerIdle, ARequestAsTheSlotGoesIdleIsPlayedByExactlyOneSide) {
  std::vector<int16_t> out(256);
  const auto silentToTheLimit = [&](SlotPlayer& player) {
    player.SetIdleAfter(kIdleAfter);
    for (int i = 0; i < 4; ++i) player.Render(out.data(), out.size());
  };

  // The request lands between the buffer and the decision: the audio thread
  // sees it and keeps running, so Play() must not ask for a restart.
  SlotPlayer early;
  silentToTheLimit(early);
  EXPECT_FALSE(early.Play(kClick));
  EXPECT_FALSE(early.StopAfterThisBuffer());
  EXPECT_FALSE(early.Idle());
  EXPECT_EQ(Render(early, 800, 256), Concat({kClick.samples, Zeros(100)}));

  // The request lands after the decision: the stream stops and Play() must
  // restart it.
  SlotPlayer late;
  silentToTheLimit(late);
  EXPECT_TRUE(late.StopAfterThisBuffer());
  EXPECT_TRUE(late.Play(kClick));
  EXPECT_EQ(Render(late, 800, 256), Concat({kClick.samples, Zeros(100)}));

  // A Stop() kept back the same way adds no second of silence.
  SlotPlayer stopped;
  silentToTheLimit(stopped);
  stopped.Stop();
  EXPECT_FALSE(stopped.StopAfterThisBuffer());
  stopped.Render(out.data(), out.size());
  EXPECT_TRUE(stopped.StopAfterThisBuffer());
}

TEST(SlotPlayerIdle, AFailedRestartIsAskedForAgainByTheNextPlay) {
  SlotPlayer player;
  player.SetIdleAfter(kIdleAfter);
  ASSERT_NE(FramesUntilStop(player, 256), 0u);
  ASSERT_TRUE(player.Play(kClick));
  player.Stopped();  // the start failed
  EXPECT_TRUE(player.Play(kDing));
  EXPECT_FALSE(player.Play(kClick));
  // Stop() alone never asks for a restart.
  player.Stopped();
  player.Stop();
  EXPECT_TRUE(player.Idle());
}
