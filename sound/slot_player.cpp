#include "sound/slot_player.h"

#include <algorithm>

const Pcm SlotPlayer::kSilence{};

void SlotPlayer::Render(int16_t* out, size_t frames) noexcept {
  if (const Pcm* next = m_request.exchange(nullptr, std::memory_order_acq_rel)) {
    m_current = next;
    m_position = 0;
  }
  const std::vector<int16_t>& samples = m_current->samples;
  const size_t n = std::min(frames, samples.size() - m_position);
  if (n > 0) std::copy_n(samples.data() + m_position, n, out);
  std::fill(out + n, out + frames, int16_t{0});
  m_position += n;
  m_played.store(m_position, std::memory_order_release);
}
