#include "sound/slot_player.h"

#include <algorithm>

const Pcm SlotPlayer::kSilence{};

bool SlotPlayer::Play(const Pcm& pcm) noexcept {
  m_request.store(&pcm);
  bool idle = true;
  return m_idle.compare_exchange_strong(idle, false);
}

void SlotPlayer::Render(int16_t* out, size_t frames) noexcept {
  if (const Pcm* next = m_request.exchange(nullptr)) {
    m_current = next;
    m_position = 0;
  }
  const std::vector<int16_t>& samples = m_current->samples;
  const size_t n = std::min(frames, samples.size() - m_position);
  if (n > 0) std::copy_n(samples.data() + m_position, n, out);
  std::fill(out + n, out + frames, int16_t{0});
  m_position += n;
  m_played.store(m_position, std::memory_order_release);

  // A sound that ends in this buffer starts the count at its end; an empty
  // request (Stop(), an unreadable file) leaves it running.
  m_silentFrames = n > 0 ? frames - n : m_silentFrames + frames;
}

bool SlotPlayer::StopAfterThisBuffer() noexcept {
  if (m_idleAfter == 0 || m_silentFrames < m_idleAfter) return false;
  m_idle.store(true);
  if (m_request.load() == nullptr) return true;
  // A request came in as the slot went idle: whoever clears the flag
  // first owns it. If Play() did, it restarts the stream after this stop.
  bool idle = true;
  return !m_idle.compare_exchange_strong(idle, false);
}
