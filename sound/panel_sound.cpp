#include "sound/panel_sound.h"

#include <cstdio>
#include <utility>

#include "sound/mp3_decoder.h"

namespace {
const std::string kClick = "click.mp3";
const std::string kDing = "ding.mp3";
}  // namespace

PanelSound::PanelSound(std::string folder) { m_files.workDir = std::move(folder); }

PanelSound::PanelSound(FileLookup files) : m_files(std::move(files)) {}

PanelSound::~PanelSound() { UnloadAudio(); }

void PanelSound::InitAudio() {
  if (m_library) return;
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
  m_output.reset();
  m_decoded.clear();
  m_library.reset();
}

void PanelSound::PlayMP3Sound(const std::string& fileName) {
  if (!m_output) return;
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
  if (m_reported) return;
  m_reported = true;
  std::fprintf(stderr, "tarnex: no sound: %s\n", problem.c_str());
}
