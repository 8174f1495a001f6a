// The one player slot: whatever the GUI thread asks to play replaces what is
// playing, picked up by the audio thread at its next buffer.
//
// Play() and Stop() are a single atomic store, so they never wait for the
// audio thread. The audio thread only reads the Pcm it is handed; the caller
// keeps every Pcm it passes alive and unchanged until the output is closed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sound/pcm.h"

class SlotPlayer {
 public:
  // GUI thread. An empty Pcm acts like Stop(): the slot is replaced by nothing.
  void Play(const Pcm& pcm) noexcept { m_request.store(&pcm, std::memory_order_release); }
  void Stop() noexcept { m_request.store(&kSilence, std::memory_order_release); }

  // Audio thread: fills `frames` mono samples, silence after the sound ends.
  void Render(int16_t* out, size_t frames) noexcept;

  // Frames of the sound now in the slot rendered so far (0 before the first
  // sound is picked up); readable from any thread.
  size_t PlayedFrames() const noexcept { return m_played.load(std::memory_order_acquire); }

 private:
  static const Pcm kSilence;
  static_assert(std::atomic<const Pcm*>::is_always_lock_free);
  static_assert(std::atomic<size_t>::is_always_lock_free);

  std::atomic<const Pcm*> m_request{nullptr};
  std::atomic<size_t> m_played{0};
  // Owned by the audio thread.
  const Pcm* m_current = &kSilence;
  size_t m_position = 0;
};
