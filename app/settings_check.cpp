/*
 * Loads the sections of the ini file into one StartSettings and renders it as a text with a
 * verdict and an exit code. CheckSettings picks the path, then calls ReadStartSettings and
 * FindTranslation; the second may change the language and add a report line, so both run before
 * the report is copied and the values are printed. The verdict rests on the priority event_log
 * gives each line's wording, so rewording a line can change the exit code.
 */
#include "app/settings_check.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>
#include <string_view>

#include "app/screen_plan.h"
#include "link/settings.h"
#include "util/event_log.h"

namespace {

using event_log::Priority;

// journalctl's names, as the technician's guide uses them.
const char* PriorityName(Priority priority) {
  switch (priority) {
    case Priority::Critical: return "crit";
    case Priority::Error: return "err";
    case Priority::Warning: return "warning";
    case Priority::Info: return "info";
  }
  return "info";
}

// The effective value of each known key.
struct Field {
  // Must be spelled exactly as in AllSettingsKeys; a key there without a row here is printed as
  // "?".
  const char* key;
  std::string (*value)(const StartSettings&);  // for [Mqtt] only while it publishes
};

// clang-format off
const Field kFields[] = {
    {"Link/ControllerIP", [](const StartSettings& s) { return s.link.ControllerIP; }},
    {"Link/AlternateIP",  [](const StartSettings& s) { return s.link.AlternateIP; }},
    {"Link/RemotePort",   [](const StartSettings& s) { return std::to_string(s.link.RemotePort); }},
    {"Link/LocalPort",    [](const StartSettings& s) { return std::to_string(s.link.LocalPort); }},
    {"Mqtt/Host",         [](const StartSettings& s) { return s.mqtt->Host; }},
    {"Mqtt/Port",         [](const StartSettings& s) { return std::to_string(s.mqtt->Port); }},
    {"Mqtt/Prefix",       [](const StartSettings& s) { return s.mqtt->Prefix; }},
    {"Mqtt/Machine",      [](const StartSettings& s) { return s.mqtt->Machine; }},
    {"Mqtt/Username",     [](const StartSettings& s) { return s.mqtt->Username; }},
    {"Mqtt/Password",     [](const StartSettings& s) { return s.mqtt->Password; }},
    {"Mqtt/CaFile",       [](const StartSettings& s) { return s.mqtt->CaFile; }},
    {"Mqtt/CertFile",     [](const StartSettings& s) { return s.mqtt->CertFile; }},
    {"Mqtt/KeyFile",      [](const StartSettings& s) { return s.mqtt->KeyFile; }},
    {"Mqtt/ClientId",     [](const StartSettings& s) { return s.mqtt->ClientId; }},
    {"Mqtt/Discovery",    [](const StartSettings& s) { return s.mqtt->Discovery; }},
    {"Mqtt/KeepAlive",    [](const StartSettings& s) { return std::to_string(s.mqtt->KeepAlive); }},
    {"Panel/Language",    [](const StartSettings& s) { return std::string(LanguageCode(s.panel.Language)); }},
    {"Panel/Cue",         [](const StartSettings& s) { return std::string(CueName(s.panel.cue)); }},
    {"Screen/Scale",      [](const StartSettings& s) { return s.screen.Fit ? std::string("fit") : ScaleText(s.screen.Scale); }},
    {"Screen/Left",       [](const StartSettings& s) { return std::to_string(s.screen.Left.value_or(kDesignPanel.x)); }},
    {"Screen/Top",        [](const StartSettings& s) { return std::to_string(s.screen.Top.value_or(kDesignPanel.y)); }},
    {"Screen/Centre",     [](const StartSettings& s) { return std::string(s.screen.Centre ? "true" : "false"); }},
};
// clang-format on

bool IsSecret(std::string_view key) {
  // The match is by part of the name and minds capitals: a new secret key with neither word in its
  // name would be printed in plain.
  return key.find("Password") != std::string_view::npos ||
         key.find("Secret") != std::string_view::npos;
}

// A value as written in the file: QSettings splits one with commas into a list.
QString RawText(const QVariant& value) {
  // QVariant's toString gives an empty string for a list of several items, so without the join a
  // value with commas would pass for an unset one.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',');
  return value.toString();
}

std::string ValueText(const std::string& key, const StartSettings& settings) {
  const bool mqtt = key.rfind("Mqtt/", 0) == 0;
  // Must come before the table: its Mqtt rows dereference settings.mqtt without a test.
  if (mqtt && !settings.mqtt) return key == "Mqtt/Host" ? "(none)" : "(off)";
  for (const Field& field : kFields) {
    if (key != field.key) continue;
    const std::string value = field.value(settings);
    // Tested before the mask, so that an unset password shows as "(none)". The mask has a fixed
    // length and does not give away the password's.
    if (value.empty()) return "(none)";
    return IsSecret(key) ? "********" : event_log::Printable(value, 200);
  }
  return "?";
}

}  // namespace

StartSettings ReadStartSettings(const std::string& iniPath, const std::string& hostName) {
  StartSettings settings;
  // The loaders share one report, so the order of these calls is the order they get to write to
  // it.
  settings.link = LoadLinkSettings(iniPath, &settings.report);
  settings.mqtt = LoadMqttSettings(iniPath, hostName, &settings.report);
  settings.panel = LoadPanelSettings(iniPath, &settings.report);
  settings.screen = LoadScreenSettings(iniPath, &settings.report);
  return settings;
}

std::optional<LocatedFile> FindTranslation(StartSettings& settings, const FileLookup& lookup) {
  const PanelLanguage language = settings.panel.Language;
  // On both nullopt returns the language in settings is Dutch, whether it was asked for or fallen
  // back to; a caller needs no further test.
  if (language == PanelLanguage::Dutch) return std::nullopt;
  const std::string code = LanguageCode(language);
  LocatedFile file = lookup.Asset("tarnex_" + code + ".qm");
  if (file.source != FileSource::Missing) return file;
  std::string where = "the working folder";
  if (!lookup.assetsDir.empty()) where += " or " + lookup.assetsDir;
  // Has to begin with the key and "=": CheckSettings looks for that start to mark the file's value
  // as not used.
  settings.report.push_back("Panel/Language=\"" + code + "\" not used: no " + file.name + " in " +
                            where + "; nl kept");
  settings.panel.Language = PanelLanguage::Dutch;
  return std::nullopt;
}

SettingsCheck CheckSettings(const std::optional<std::string>& file, const FileLookup& lookup,
                            const std::string& hostName) {
  std::vector<std::string> lines;
  const LocatedFile located = lookup.Settings();
  const std::string path = file ? *file : located.path;
  const QFileInfo info(QString::fromStdString(path));
  // The panel's own line for a file from the installed folder.
  if (!file && located.source == FileSource::Installed)
    lines.push_back(located.name + " from " + located.path + " (none in the working folder)");
  StartSettings settings = ReadStartSettings(path, hostName);
  // Called for its effect on settings alone; the file it finds is not needed here.
  FindTranslation(settings, lookup);
  lines.insert(lines.end(), settings.report.begin(), settings.report.end());
  // Without a file the panel runs on its defaults; a file asked for by name
  // must be there.
  if (file && !info.exists())
    lines.push_back("cannot read " + info.absoluteFilePath().toStdString() + " (no such file)");
  if (settings.mqtt && !settings.mqtt->tlsFilesMatch())
    lines.push_back("MQTT: not publishing: CertFile and KeyFile go together, and with CaFile");

  SettingsCheck check;
  int problems = 0;
  for (const std::string& line : lines) {
    const Priority priority = event_log::PriorityOf(line);
    // A lower number is more severe, so Warning itself counts and Info does not: one info, one
    // warning and one err line make two problems.
    if (static_cast<int>(priority) <= static_cast<int>(Priority::Warning)) ++problems;
    check.text += std::string(PriorityName(priority)) + ": " +
                  event_log::Printable(line, event_log::kMaxLineBytes) + "\n";
  }

  check.text += "\n";
  // Read a second time, raw, because StartSettings holds only effective values and cannot tell a
  // default from the same value written in the file. A missing file yields no valid values, so no
  // key is then marked "(file)".
  const QSettings ini(info.absoluteFilePath(), QSettings::IniFormat);
  for (const SettingsKey& key : AllSettingsKeys()) {
    const std::string name = key.name;
    bool unused = false;
    // The "=" keeps a key from matching a longer one that starts with the same letters. A line
    // starting Panel/Language="de" marks only Panel/Language.
    for (const std::string& line : settings.report)
      if (line.rfind(name + "=", 0) == 0) unused = true;
    // With settings.mqtt empty, the Mqtt keys never count as from the file: ValueText then prints
    // "(none)" or "(off)", whatever the file holds.
    const QVariant raw = ini.value(QString::fromStdString(name));
    // An empty value leaves the default as well (or means "none").
    const bool fromFile = raw.isValid() && !unused && !RawText(raw).trimmed().isEmpty() &&
                          (settings.mqtt || name.rfind("Mqtt/", 0) != 0);
    std::string line = name;
    // 17 is the length of Link/ControllerIP, so the "=" signs line up: Mqtt/Host gets 8 spaces.
    // The max keeps a longer name from being cut.
    line.resize(std::max<std::size_t>(line.size(), 17), ' ');
    line += " = " + ValueText(name, settings);
    line += fromFile ? " (file)"
            : unused ? " (default; the file's value is not used)"
                     : " (default)";
    check.text += line + "\n";
  }
  if (!settings.mqtt) check.text += "No [Mqtt] Host: nothing is published.\n";

  check.text += "\n";
  if (problems == 0) {
    check.text += "OK: the panel would start with these settings.\n";
  } else {
    check.text += "Not OK: " + std::to_string(problems) + (problems == 1 ? " line" : " lines") +
                  " above at warning or worse: the panel would not start as the file says.\n";
    check.exitCode = 1;
  }
  return check;
}
