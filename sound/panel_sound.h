// The panel's click and ding.
//
// InitAudio() starts a thread that initialises PortAudio, opens one output
// stream on the default device and decodes click.mp3 and ding.mp3 into
// memory, and returns at once: device probing takes tens of milliseconds
// and the first command frame must not wait for it. A sound asked for
// before that thread is done is skipped. PlayMP3Sound() then
// only swaps a pointer: the stream's callback, on PortAudio's own thread,
// starts the new sound at its next buffer and so cuts off the one still
// playing. After a second of silence the stream stops; the next sound
// starts it again off the GUI thread, a few milliseconds later. Without a device, or without a
// readable file, the panel stays silent for that sound. The opening thread writes one line to the
// log: the device and which sound files were read, or "no sound" and why.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/ports.h"
#include "sound/audio_output.h"
#include "sound/pcm.h"
#include "util/file_lookup.h"

class PanelSound : public SoundSink {
 public:
  // Sound files are looked up by bare name in `folder`; empty means the
  // working folder. `beforeOpen` runs on the audio thread first (tests hold
  // it there).
  explicit PanelSound(std::string folder = {}, std::function<void()> beforeOpen = {});
  // Sound files from the look-up's working folder, else its installed assets.
  explicit PanelSound(FileLookup files, std::function<void()> beforeOpen = {});
  ~PanelSound() override;
  PanelSound(const PanelSound&) = delete;
  PanelSound& operator=(const PanelSound&) = delete;

  void InitAudio() override;
  // Waits for the audio thread started by InitAudio() to finish; for
  // programs that want the device open before they go on.
  void WaitUntilReady();
  bool Ready() const { return m_ready.load(std::memory_order_acquire); }
  void UnloadAudio() override;

  // Returns at once; playback goes on in the background. A file that cannot
  // be decoded still ends the sound that was playing.
  void PlayMP3Sound(const std::string& fileName);
  void Sound_Click() override;
  void Sound_Ding() override;

  // The open output, or nullptr while silent (not ready, no device).
  const AudioOutput* Output() const { return Ready() ? m_output.get() : nullptr; }
  AudioOutput* Output() { return Ready() ? m_output.get() : nullptr; }

 private:
  void Open();  // on the audio thread
  const Pcm& Decoded(const std::string& fileName);
  // "click.mp3 read, ding.mp3 missing" for the start-up report.
  std::string FilesReport(bool decode);

  FileLookup m_files;
  std::function<void()> m_beforeOpen;
  // The audio thread owns the members below until it sets m_ready; then
  // the GUI thread does.
  std::thread m_opener;
  std::atomic<bool> m_ready{false};
  // Declared in this order so that the stream closes before the samples it
  // may be reading are freed, and PortAudio terminates last.
  std::unique_ptr<AudioLibrary> m_library;
  std::unordered_map<std::string, std::unique_ptr<const Pcm>> m_decoded;
  std::unique_ptr<AudioOutput> m_output;
};
