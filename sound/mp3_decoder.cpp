#include "sound/mp3_decoder.h"

#include <mpg123.h>

#include <array>
#include <memory>

namespace {

struct HandleDeleter {
  void operator()(mpg123_handle* h) const { mpg123_delete(h); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// A no-op since mpg123 1.27, still called for older libraries.
bool InitOnce() {
  static const bool ok = mpg123_init() == MPG123_OK;
  return ok;
}

}  // namespace

Pcm DecodeMp3(const std::string& path, int outputRate) {
  if (!InitOnce()) return {};
  int err = MPG123_OK;
  Handle h(mpg123_new(nullptr, &err));
  if (!h) return {};

  // MPG123_FLAGS would replace the defaults and turn gapless off.
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
  // A rate the library cannot resample to would play at the wrong pitch
  // and speed: better silent.
  if (outputRate > 0 && mpg123_param(h.get(), MPG123_FORCE_RATE, outputRate, 0.0) != MPG123_OK)
    return {};
  mpg123_format_none(h.get());
  // Rate 0 allows every rate (and the forced one).
  if (mpg123_format2(h.get(), 0, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
    return {};
  if (mpg123_open(h.get(), path.c_str()) != MPG123_OK) return {};

  long rate = 0;
  int channels = 0;
  int encoding = 0;
  Pcm pcm;
  std::array<int16_t, 4096> buffer{};
  for (;;) {
    size_t bytes = 0;
    const int rc = mpg123_read(h.get(), buffer.data(), sizeof buffer, &bytes);
    if (rc == MPG123_NEW_FORMAT || (bytes > 0 && channels == 0)) {
      if (mpg123_getformat(h.get(), &rate, &channels, &encoding) != MPG123_OK) break;
      if (encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2) break;
      if (pcm.rate != 0 && pcm.rate != rate) break;  // a rate change mid-file: keep what we have
      pcm.rate = static_cast<int>(rate);
    }
    const size_t values = bytes / sizeof(int16_t);
    if (channels == 1) {
      pcm.samples.insert(pcm.samples.end(), buffer.begin(), buffer.begin() + values);
    } else if (channels == 2) {
      for (size_t i = 0; i + 1 < values; i += 2)
        pcm.samples.push_back(static_cast<int16_t>((buffer[i] + buffer[i + 1]) / 2));
    }
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;  // MPG123_DONE or an error
  }
  mpg123_close(h.get());
  if (pcm.samples.empty() || (outputRate > 0 && pcm.rate != outputRate)) return {};
  return pcm;
}
