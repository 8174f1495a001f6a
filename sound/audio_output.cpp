/*
 * Opens a mono 16-bit PortAudio stream whose callback pulls samples from a SlotPlayer. When the
 * player has been idle long enough the callback completes the stream, and a separate thread, woken
 * through a semaphore, stops and restarts it. The destructor ends that thread before touching the
 * stream, so the two never call PortAudio at once.
 */
#include "sound/audio_output.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

#include "util/event_log.h"

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJackMessage(const char*) {}

// Runs on PortAudio's thread. With one channel a frame is one int16_t. paComplete lets buffers
// already queued play out.
int StreamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* player) {
  auto* slot = static_cast<SlotPlayer*>(player);
  slot->Render(static_cast<int16_t*>(output), frames);
  return slot->StopAfterThisBuffer() ? paComplete : paContinue;
}

std::string PaText(PaError e) { return Pa_GetErrorText(e); }

}  // namespace

AudioLibrary::AudioLibrary() {
  // Set before Pa_Initialize(), whose device probing triggers these messages.
  snd_lib_error_set_handler(&IgnoreAlsaMessage);
  jack_set_error_function(&IgnoreJackMessage);
  jack_set_info_function(&IgnoreJackMessage);
  const PaError e = Pa_Initialize();
  if (e != paNoError) m_error = PaText(e);
}

AudioLibrary::~AudioLibrary() {
  // Pa_Terminate() may only balance an initialisation that succeeded.
  if (Ok()) Pa_Terminate();
}

std::unique_ptr<AudioOutput> AudioOutput::OpenDefault(std::string* error) {
  const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
  if (info == nullptr) {
    *error = "no audio output device";
    return nullptr;
  }
  PaStreamParameters params{};
  params.device = device;
  params.channelCount = 1;
  params.sampleFormat = paInt16;
  params.suggestedLatency = info->defaultLowOutputLatency;

  double rate = kPreferredRate;
  if (Pa_IsFormatSupported(nullptr, &params, rate) != paFormatIsSupported)
    rate = info->defaultSampleRate;

  std::unique_ptr<AudioOutput> out(new AudioOutput);
  PaError e = Pa_OpenStream(&out->m_stream, nullptr, &params, rate, paFramesPerBufferUnspecified,
                            paClipOff | paDitherOff, &StreamCallback, &out->m_player);
  if (e != paNoError) {
    // Keeps the destructor from closing a stream that never opened.
    out->m_stream = nullptr;
    *error = PaText(e);
    return nullptr;
  }
  out->m_rate = static_cast<int>(rate);
  out->m_deviceName = info->name ? info->name : "";
  // In frames: 44100 Hz times 1 s is 44100. Set before the callback starts.
  out->m_player.SetIdleAfter(static_cast<size_t>(out->m_rate) * kIdleSeconds);
  // Started once here so that a device that cannot start shows at once.
  e = Pa_StartStream(out->m_stream);
  if (e != paNoError) {
    *error = PaText(e);
    return nullptr;  // the destructor closes the stream
  }
  // Started last, so the early returns above leave no thread to join.
  out->m_restarter = std::thread(&AudioOutput::RestartLoop, out.get());
  return out;
}

AudioOutput::~AudioOutput() {
  if (m_restarter.joinable()) {
    // Set before the release, so the woken thread sees it and leaves instead of restarting.
    m_quit.store(true);
    m_wake.release();
    m_restarter.join();
  }
  if (m_stream == nullptr) return;
  Pa_AbortStream(m_stream);
  Pa_CloseStream(m_stream);
}

// Negative error codes count as not active.
bool AudioOutput::Active() const { return Pa_IsStreamActive(m_stream) == 1; }

void AudioOutput::RestartLoop() {
  bool failing = false;
  for (;;) {
    m_wake.acquire();
    if (m_quit.load()) return;
    // The callback has returned paComplete, so no more are coming: this
    // returns once its last buffer has been played.
    Pa_StopStream(m_stream);
    const PaError e = Pa_StartStream(m_stream);
    if (e != paNoError) {
      // The next Play() tries again; one line per failing spell, not per tap.
      m_player.Stopped();
      if (!failing)
        event_log::Writef("no sound: the output does not start again: %s", PaText(e).c_str());
      failing = true;
      continue;
    }
    if (failing) event_log::Writef("sound on \"%s\" again", m_deviceName.c_str());
    failing = false;
    // Counts successful restarts only.
    m_restarts.fetch_add(1, std::memory_order_release);
  }
}
