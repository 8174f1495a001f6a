// PortAudio behind two small classes: the process-wide library and one
// mono output stream on the default device, fed by a SlotPlayer.
//
// The stream stops itself after kIdleSeconds of silence (a running stream
// costs CPU even when silent) and a thread of its own starts it again when
// something is played, so that Play() never waits for PortAudio.
#pragma once

#include <atomic>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>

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
  static constexpr int kIdleSeconds = 1;

  // Opens and starts the stream on the default output device at
  // kPreferredRate, or at the device's own rate when it refuses that.
  // Needs a live AudioLibrary. nullptr (and *error set) when there is no
  // usable device.
  static std::unique_ptr<AudioOutput> OpenDefault(std::string* error);
  // Stops and closes the stream; the audio threads have let go of every Pcm
  // when this returns.
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  int Rate() const { return m_rate; }
  const std::string& DeviceName() const { return m_deviceName; }
  // Returns at once; a stopped stream starts again on the restart thread
  // and plays `pcm` (or whatever was asked for last) once it runs.
  void Play(const Pcm& pcm) noexcept {
    if (m_player.Play(pcm)) m_wake.release();
  }
  void Stop() noexcept { m_player.Stop(); }
  size_t PlayedFrames() const noexcept { return m_player.PlayedFrames(); }
  // True once the stream has asked to stop for silence, until a Play().
  bool Idle() const noexcept { return m_player.Idle(); }
  // How often the stream was started again after stopping for silence.
  size_t Restarts() const noexcept { return m_restarts.load(std::memory_order_acquire); }
  // Whether PortAudio still runs the stream. Not while a restart may be
  // under way: PortAudio's stream calls are not meant to run concurrently.
  bool Active() const;

 private:
  AudioOutput() = default;
  void RestartLoop();

  PaStream* m_stream = nullptr;
  int m_rate = 0;
  std::string m_deviceName;
  SlotPlayer m_player;
  // Released once per restart that Play() asks for, and once to quit.
  std::counting_semaphore<> m_wake{0};
  std::atomic<bool> m_quit{false};
  std::atomic<size_t> m_restarts{0};
  std::thread m_restarter;
};
