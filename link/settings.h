// Controller addresses and ports, read from "Tarnex.ini" ([Link] section),
// and the screen's language and cue ([Panel] section).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cue.h"
#include "core/ports.h"

// A key Tarnex.ini may hold, as "Section/Key", with what it sets.
struct SettingsKey {
  const char* name;
  const char* meaning;
};

// Every key the panel knows: [Link] and the status publisher's [Mqtt].
const std::vector<SettingsKey>& KnownSettingsKeys();
// The [Panel] and [Screen] keys: the language and the cue of the screen,
// and the panel's size and place on it.
const std::vector<SettingsKey>& KnownPanelKeys();
// Both lists, [Panel] and [Screen] last: what --check, --help and the unknown-key report
// go by.
std::vector<SettingsKey> AllSettingsKeys();

enum class PanelLanguage : uint8_t { Dutch, English, German };

// What the operator sees: [Panel] Language (nl, en, de) and Cue (colour,
// shape).
struct PanelSettings {
  PanelLanguage Language = PanelLanguage::Dutch;
  Cue cue = Cue::Colour;
};

// Where and how large the panel stands on its screen ([Screen] section).
// Nothing set: the panel's own size and place, pixel for pixel.
struct ScreenSettings {
  double Scale = 1;              // 0.5 to 4
  bool Fit = false;              // Scale=fit: the largest scale that shows the whole panel
  std::optional<int> Left, Top;  // the panel's top-left corner, in screen pixels
  bool Centre = false;           // centred on its screen; Left and Top not used
  bool any() const { return Fit || Scale != 1 || Left || Top || Centre; }
};
inline constexpr double kMinScale = 0.5, kMaxScale = 4;

// "nl", "en", "de": the value in the file and the translation file's suffix.
const char* LanguageCode(PanelLanguage language);
const char* CueName(Cue cue);

// Reads the [Panel] section of `iniPath`; case and blanks around a value do
// not matter. A missing file or key keeps the default (Dutch, colour); an
// empty or unknown value too, with one line in `report` saying so.
PanelSettings LoadPanelSettings(const std::string& iniPath,
                                std::vector<std::string>* report = nullptr);

// Reads the [Screen] section of `iniPath`. A bad value gets one line in
// `report` and leaves that key's default.
ScreenSettings LoadScreenSettings(const std::string& iniPath,
                                  std::vector<std::string>* report = nullptr);

// Reads the [Link] section of `iniPath`. A missing file, a missing key or a
// value that is not a dotted IPv4 address (or a port outside 1..65535)
// leaves the built-in default of that key. LocalPort may also be 0: any
// free port, for a test run whose controller does not need to know it.
// `report`, when given, gets one line for the start-up report saying which
// file was read (full path) or why none was, plus one line per key present
// but not used, with its value and the reason (a password's value is never
// written out).
LinkSettings LoadLinkSettings(const std::string& iniPath,
                              std::vector<std::string>* report = nullptr);

// A dotted-quad IPv4 address such as "127.0.0.1" in its plain form: each
// part decimal, leading zeros dropped ("127.000.000.010" gives
// "127.0.0.10"); nullopt for anything else.
std::optional<std::string> CanonicalIPv4(const std::string& text);
