// What the panel takes from Tarnex.ini at start, read in one place for the
// start itself and for "tarnex --check", so that the check cannot tell a
// different story from the panel's own start-up report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"
#include "link/settings.h"
#include "mqtt/mqtt_settings.h"
#include "util/file_lookup.h"

struct StartSettings {
  LinkSettings link;
  std::optional<MqttSettings> mqtt;  // nullopt: nothing is published
  PanelSettings panel;
  ScreenSettings screen;
  std::vector<std::string> report;  // the start-up report's lines about the file
};

// Every section of `iniPath`, with the lines the panel logs about them.
StartSettings ReadStartSettings(const std::string& iniPath, const std::string& hostName);

// The translation file the screen's language needs ("tarnex_de.qm"), found
// like the pictures: the working folder's, else the installed one. Dutch
// needs none (nullopt). Without the file the screen stays Dutch: the
// language turns back to Dutch with a report line.
std::optional<LocatedFile> FindTranslation(StartSettings& settings, const FileLookup& lookup);

struct SettingsCheck {
  std::string text;  // for stdout
  int exitCode = 0;  // 0: the panel would start as the file says; 1: it would not
};

// `file`, or else the Tarnex.ini `lookup` finds, read as the panel reads it
// at start: the start-up report's lines with their priorities, every key
// with its value (a password masked) and whether the file or the default
// gave it, and a verdict. Any line at warning or above, or a given file
// that is not there, makes it exit code 1.
SettingsCheck CheckSettings(const std::optional<std::string>& file, const FileLookup& lookup,
                            const std::string& hostName);
