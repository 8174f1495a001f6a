// Tarnex.ini as read at start: any bytes in the file give addresses the
// status filter can compare with and ports the sockets can take, or the
// built-in defaults; and a language and cue the panel has.
#include <fcntl.h>
#include <sys/stat.h>

#include <QHostAddress>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "link/settings.h"

namespace {

void CheckAddress(const std::string& address, const std::string& fallback) {
  if (address == fallback) return;
  // Stored in the plain dotted form the socket reports senders in.
  const auto canonical = CanonicalIPv4(address);
  FUZZ_CHECK(canonical.has_value() && *canonical == address);
  const QHostAddress parsed(QString::fromStdString(address));
  FUZZ_CHECK(parsed.protocol() == QAbstractSocket::IPv4Protocol);
  FUZZ_CHECK(parsed.toString().toStdString() == address);
}

void CheckCanonical(const std::string& text) {
  const auto canonical = CanonicalIPv4(text);
  if (!canonical) return;
  FUZZ_CHECK(CanonicalIPv4(*canonical) == canonical);
  FUZZ_CHECK(QHostAddress(QString::fromStdString(*canonical)).toString().toStdString() ==
             *canonical);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // One name, with a new time stamp each time: Qt would take a rewritten
  // file of the same size and time for the one it read before, and keeps
  // every file of another name it read in a cache that only grows.
  static long count = 0;
  const std::string ini = fuzz::ScratchFolder() + "/Tarnex.ini";
  FUZZ_CHECK(fuzz::WriteFile(ini, data, size));
  const timespec stamp[2] = {{1000000000L + ++count, 0}, {1000000000L + count, 0}};
  FUZZ_CHECK(utimensat(AT_FDCWD, ini.c_str(), stamp, 0) == 0);

  const LinkSettings defaults;
  const LinkSettings s = LoadLinkSettings(ini);
  std::vector<std::string> report;
  const PanelSettings panel = LoadPanelSettings(ini, &report);
  std::remove(ini.c_str());
  CheckAddress(s.ControllerIP, defaults.ControllerIP);
  CheckAddress(s.AlternateIP, defaults.AlternateIP);
  FUZZ_CHECK(s.RemotePort != 0);
  // [Panel]: one of its values, and a line at most for each of its keys.
  FUZZ_CHECK(panel.Language == PanelLanguage::Dutch || panel.Language == PanelLanguage::English ||
             panel.Language == PanelLanguage::German);
  FUZZ_CHECK(panel.cue == Cue::Colour || panel.cue == Cue::Shape);
  FUZZ_CHECK(report.size() <= 2);
  for (const std::string& line : report) FUZZ_CHECK(line.rfind("Panel/", 0) == 0);

  // The address grammar on the raw text as well, a line at a time.
  CheckCanonical(std::string(text.substr(0, text.find('\n'))));
  return 0;
}
