#include "sound/panel_sound.h"

#include <cstdio>
#include <utility>

#include "sound/mp3_decoder.h"

namespace {
const std::string kClick = "click.mp3";
const std::string kDing = "ding.mp3";
}  // namespace

PanelSound::PanelSound(std::string folder, std::function<void()> beforeOpen)
    : m_beforeOpen(std::move(beforeOpen)) {
  m_files.workDir = std::move(folder);
}

PanelSound::PanelSound(FileLookup files, std::function<void()> beforeOpen)
    : m_files(std::move(files)), m_beforeOpen(std::move(beforeOpen)) {}

PanelSound::~PanelSound() { UnloadAudio(); }

void PanelSound::InitAudio() {
  if (m_opener.joinable() || Ready()) return;
  m_opener = std::thread([this] {
    Open();
    m_ready.store(true, std::memory_order_release);
  });
}

void PanelSound::WaitUntilReady() {
  if (m_opener.joinable()) m_opener.join();
}

void PanelSound::Open() {
  if (m_beforeOpen) m_beforeOpen();
  m_library = std::make_unique<AudioLibrary>();
  if (!m_library->Ok()) {
    ReportOnce(m_library->Error());
    return;
  }
  std::string error;
  m_output = AudioOutput::OpenDefault(&error);
  if (!m_output) {
    ReportOnce(error);
    return;
  }
  // Decoding takes up to a few ms: do it now rather than on the first tap.
  Decoded(kClick);
  Decoded(kDing);
}

void PanelSound::UnloadAudio() {
  WaitUntilReady();
  m_ready.store(false, std::memory_order_release);
  m_output.reset();
  m_decoded.clear();
  m_library.reset();
}

void PanelSound::PlayMP3Sound(const std::string& fileName) {
  if (!Ready() || !m_output) return;
  m_output->Play(Decoded(fileName));
}

void PanelSound::Sound_Click() { PlayMP3Sound(kClick); }
void PanelSound::Sound_Ding() { PlayMP3Sound(kDing); }

const Pcm& PanelSound::Decoded(const std::string& fileName) {
  auto it = m_decoded.find(fileName);
  if (it == m_decoded.end()) {
    // Failures are cached too, so a missing file is looked for only once.
    const std::string path = m_files.Asset(fileName).path;
    auto pcm = std::make_unique<const Pcm>(DecodeMp3(path, m_output->Rate()));
    if (pcm->samples.empty()) ReportOnce("cannot decode " + path);
    it = m_decoded.emplace(fileName, std::move(pcm)).first;
  }
  return *it->second;
}

void PanelSound::ReportOnce(const std::string& problem) {
  if (m_reported.exchange(true)) return;
  std::fprintf(stderr, "tarnex: no sound: %s\n", problem.c_str());
}
