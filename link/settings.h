// Controller addresses and ports, read from "Tarnex.ini" ([Link] section).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/ports.h"

// A key Tarnex.ini may hold, as "Section/Key", with what it sets.
struct SettingsKey {
  const char* name;
  const char* meaning;
};

// Every key the panel knows: [Link] and the status publisher's [Mqtt].
const std::vector<SettingsKey>& KnownSettingsKeys();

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
