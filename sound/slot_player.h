// The one player slot: whatever the GUI thread asks to play replaces what is
// playing, picked up by the audio thread at its next buffer.
//
// Play() and Stop() are atomic operations only, so they never wait for the
// audio thread. The audio thread only reads the Pcm it is handed; the caller
// keeps every Pcm it passes alive and unchanged until the output is closed.
//
// A stream that renders nothing but silence still costs CPU all day, so
// StopAfterThisBuffer() tells the audio thread when the slot has been
// silent for long enough to stop the stream, and Play() tells its caller
// when the stream must be started again. For a request that comes in just
// as the slot goes idle exactly one side wins: either the audio thread
// sees it and keeps running, or Play() reports that a restart is due.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sound/pcm.h"

class SlotPlayer {
 public:
  // After `idleAfterFrames` frames of silence in a row the slot asks to
  // stop; 0 never does. Set before the audio thread starts.
  void SetIdleAfter(size_t idleAfterFrames) noexcept { m_idleAfter = idleAfterFrames; }

  // GUI thread. An empty Pcm acts like Stop(): the slot is replaced by
  // nothing. True when the stream has stopped (or is stopping) for
  // silence: the caller must start it again, and the request is played
  // once it runs.
  [[nodiscard]] bool Play(const Pcm& pcm) noexcept;
  // Never asks for a restart: a stopped stream is silent already.
  void Stop() noexcept { m_request.store(&kSilence); }

  // Audio thread: fills `frames` mono samples, silence after the sound ends.
  void Render(int16_t* out, size_t frames) noexcept;
  // Audio thread, after Render(): true once the slot has been silent for
  // the idle limit with nothing asked for. The stream is to stop after
  // this buffer and the slot stays idle until a Play().
  [[nodiscard]] bool StopAfterThisBuffer() noexcept;

  // For whoever starts the stream: it is not running after all (a start
  // failed), so the next Play() asks for a restart again.
  void Stopped() noexcept { m_idle.store(true); }

  // Frames of the sound now in the slot rendered so far (0 before the first
  // sound is picked up); readable from any thread.
  size_t PlayedFrames() const noexcept { return m_played.load(std::memory_order_acquire); }
  // True from the buffer that asked to stop until the next restart.
  bool Idle() const noexcept { return m_idle.load(); }

 private:
  static const Pcm kSilence;
  static_assert(std::atomic<const Pcm*>::is_always_lock_free);
  static_assert(std::atomic<size_t>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);

  // m_request and m_idle use sequentially consistent order: each side
  // writes one and then reads the other, so at least one of them sees
  // what the other did.
  std::atomic<const Pcm*> m_request{nullptr};
  std::atomic<bool> m_idle{false};
  std::atomic<size_t> m_played{0};
  size_t m_idleAfter = 0;
  // Owned by the audio thread.
  const Pcm* m_current = &kSilence;
  size_t m_position = 0;
  size_t m_silentFrames = 0;
};
