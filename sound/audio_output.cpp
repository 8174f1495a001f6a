#include "sound/audio_output.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

namespace {

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
void IgnoreJackMessage(const char*) {}

int StreamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* player) {
  static_cast<SlotPlayer*>(player)->Render(static_cast<int16_t*>(output), frames);
  return paContinue;
}

std::string PaText(PaError e) { return Pa_GetErrorText(e); }

}  // namespace

AudioLibrary::AudioLibrary() {
  snd_lib_error_set_handler(&IgnoreAlsaMessage);
  jack_set_error_function(&IgnoreJackMessage);
  jack_set_info_function(&IgnoreJackMessage);
  const PaError e = Pa_Initialize();
  if (e != paNoError) m_error = PaText(e);
}

AudioLibrary::~AudioLibrary() {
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
    out->m_stream = nullptr;
    *error = PaText(e);
    return nullptr;
  }
  out->m_rate = static_cast<int>(rate);
  out->m_deviceName = info->name ? info->name : "";
  e = Pa_StartStream(out->m_stream);
  if (e != paNoError) {
    *error = PaText(e);
    return nullptr;  // the destructor closes the stream
  }
  return out;
}

AudioOutput::~AudioOutput() {
  if (m_stream == nullptr) return;
  Pa_AbortStream(m_stream);
  Pa_CloseStream(m_stream);
}
