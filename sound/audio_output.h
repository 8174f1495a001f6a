// PortAudio behind two small classes: the process-wide library and one
// persistent mono output stream on the default device, fed by a SlotPlayer.
#pragma once

#include <memory>
#include <string>

#include "sound/slot_player.h"

// As in portaudio.h, which stays private to this library.
typedef void PaStream;

// Initialises PortAudio for as long as it lives. ALSA's and JACK's own
// messages on stderr are silenced first, since the panel has no use for them.
class AudioLibrary {
 public:
  AudioLibrary();
  ~AudioLibrary();
  AudioLibrary(const AudioLibrary&) = delete;
  AudioLibrary& operator=(const AudioLibrary&) = delete;

  bool Ok() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }

 private:
  std::string m_error;
};

class AudioOutput {
 public:
  static constexpr int kPreferredRate = 44100;

  // Opens and starts the stream on the default output device at
  // kPreferredRate, or at the device's own rate when it refuses that.
  // Needs a live AudioLibrary. nullptr (and *error set) when there is no
  // usable device.
  static std::unique_ptr<AudioOutput> OpenDefault(std::string* error);
  // Stops and closes the stream; the audio thread has let go of every Pcm
  // when this returns.
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  int Rate() const { return m_rate; }
  const std::string& DeviceName() const { return m_deviceName; }
  void Play(const Pcm& pcm) noexcept { m_player.Play(pcm); }
  void Stop() noexcept { m_player.Stop(); }
  size_t PlayedFrames() const noexcept { return m_player.PlayedFrames(); }

 private:
  AudioOutput() = default;

  PaStream* m_stream = nullptr;
  int m_rate = 0;
  std::string m_deviceName;
  SlotPlayer m_player;
};
