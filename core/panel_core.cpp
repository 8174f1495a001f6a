// The panel's state and looks, the ports, and what every handler above
// shares: the active axis, the keys the modes allow, the error line.
#include "core/panel_core.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "util/file_lookup.h"

// The bounds stand on either side of the value, and Laagste must not exceed Hoogste.
int32_t IMax(int32_t Laagste, int32_t Waarde, int32_t Hoogste) {
  if (Waarde < Laagste) return Laagste;
  if (Waarde > Hoogste) return Hoogste;
  return Waarde;
}

// The three ports are kept as references, so they must outlive the panel.
PanelCore::PanelCore(SoundSink& sound, LinkPort& link, ProcessControl& process,
                     PanelOptions options)
    : m_sound(sound), m_link(link), m_process(process), m_options(std::move(options)) {}

// If the absolute path can't be formed, the folder is returned as it was given. A trailing slash
// is dropped, except for the root "/".
std::string PanelCore::workFolder() const {
  std::error_code error;
  const auto folder = std::filesystem::absolute(
      std::filesystem::path(m_options.workDir.empty() ? "." : m_options.workDir), error);
  if (error) return m_options.workDir;
  std::string text = folder.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string PanelCore::fullPath(const char* name) const {
  const std::string folder = workFolder();
  return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
}

// Unlike fullPath, this keeps a relative folder relative: with an empty workDir the bare name is
// returned and resolves against the current folder when opened.
std::string PanelCore::filePath(const char* name) const {
  if (m_options.workDir.empty()) return name;
  std::string path = m_options.workDir;
  if (path.back() != '/') path += '/';
  return path + name;
}

std::string PanelCore::assetPath(const char* name) const {
  return FileLookup{m_options.workDir, {}, m_options.assetsDir}.Asset(name).path;
}
