#include "sound/panel_sound.h"

#include <utility>

#include "sound/mp3_decoder.h"
#include "util/event_log.h"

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
  std::string error = m_library->Error();
  if (m_library->Ok()) m_output = AudioOutput::OpenDefault(&error);
  if (!m_output) {
    event_log::Writef("no sound: %s (%s)", error.c_str(), FilesReport(false).c_str());
    return;
  }
  // Decoding takes up to a few ms: do it now rather than on the first tap.
  event_log::Writef("sound on \"%s\" at %d Hz (%s)", m_output->DeviceName().c_str(),
                    m_output->Rate(), FilesReport(true).c_str());
}

std::string PanelSound::FilesReport(bool decode) {
  std::string report;
  for (const std::string& name : {kClick, kDing}) {
    if (!report.empty()) report += ", ";
    report += name;
    // Read-only files: a sound the panel may read but not rewrite (the
    // installed ones, for the kiosk user) is there all the same.
    const LocatedFile file = m_files.Asset(name);
    if (file.source == FileSource::Missing)
      report += " missing";
    else if (!IsReadableFile(file.path))
      report += " unreadable";
    else if (!decode)
      report += " present";
    else
      report += Decoded(name).samples.empty() ? " unreadable" : " read";
  }
  return report;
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
    it = m_decoded.emplace(fileName, std::move(pcm)).first;
  }
  return *it->second;
}
