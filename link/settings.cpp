/*
 * Reads the panel's INI file through QSettings into the link, screen and panel settings. Each
 * loader starts from a struct of defaults; a reader changes a field only when its key is present
 * and its value passes the check. An absent key is passed over in silence, while a refused value
 * leaves the default and adds a line to the caller's report through Notes. LoadLinkSettings also
 * reports on the file itself and on unknown keys in any section, so the other two loaders return
 * their defaults without a word when there is no file.
 */
#include "link/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "util/event_log.h"

// Built on the first call and kept until the program ends, so the reference stays valid. A new key
// must be added here or in KnownPanelKeys, spelled exactly as it is read, or ReportUnknownKeys
// calls it unknown.
const std::vector<SettingsKey>& KnownSettingsKeys() {
  static const std::vector<SettingsKey> keys = {
      {"Link/ControllerIP", "the controller's IPv4 address (default 192.168.10.20)"},
      {"Link/AlternateIP", "the address \"Alt IP\" selects (default 192.168.10.21)"},
      {"Link/RemotePort", "the controller's UDP port (default 8888)"},
      {"Link/LocalPort", "our UDP port for status frames (default 9999)"},
      {"Mqtt/Host", "MQTT broker for the read-only status publisher"},
      {"Mqtt/Port", "the broker's port"},
      {"Mqtt/Prefix", "topic prefix"},
      {"Mqtt/Machine", "machine name in the topics"},
      {"Mqtt/Username", "broker user"},
      {"Mqtt/Password", "broker password (never logged)"},
      {"Mqtt/CaFile", "CA certificate file for TLS"},
      {"Mqtt/CertFile", "client certificate for TLS"},
      {"Mqtt/KeyFile", "the client certificate's key"},
      {"Mqtt/ClientId", "MQTT client id (default tarnex-<Machine>)"},
      {"Mqtt/Discovery", "Home Assistant discovery prefix (empty: off)"},
      {"Mqtt/KeepAlive", "keep-alive in seconds"},
  };
  return keys;
}

const std::vector<SettingsKey>& KnownPanelKeys() {
  static const std::vector<SettingsKey> keys = {
      {"Panel/Language", "the screen's language: nl, en or de (default nl)"},
      {"Panel/Cue", "colour, or shape: frames beside the colours (default colour)"},
      {"Screen/Scale", "the panel's size: a factor 0.5 to 4, or fit (default 1)"},
      {"Screen/Left", "the panel's left edge in screen pixels (default 60)"},
      {"Screen/Top", "the panel's top edge in screen pixels (default 0)"},
      {"Screen/Centre", "true: the panel centred on its screen (default false)"},
  };
  return keys;
}

std::vector<SettingsKey> AllSettingsKeys() {
  std::vector<SettingsKey> keys = KnownSettingsKeys();
  keys.insert(keys.end(), KnownPanelKeys().begin(), KnownPanelKeys().end());
  return keys;
}

// The codes are the words LoadPanelSettings accepts for Panel/Language; keep the two in step.
// Dutch leaves the switch and gets the "nl" at the end, as would a value outside the enum.
const char* LanguageCode(PanelLanguage language) {
  switch (language) {
    case PanelLanguage::Dutch: break;
    case PanelLanguage::English: return "en";
    case PanelLanguage::German: return "de";
  }
  return "nl";
}

const char* CueName(Cue cue) { return cue == Cue::Shape ? "shape" : "colour"; }

std::optional<std::string> CanonicalIPv4(const std::string& text) {
  std::string canonical;
  int parts = 0;
  std::size_t i = 0;
  // The bound is <=, not <, so that a text ending in a dot goes round once more, finds no digits
  // and is refused. Empty text fails in the same way.
  while (i <= text.size()) {
    std::size_t digits = 0;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
      // Stopping at the fourth digit keeps `value` from overflowing on a long run of digits. It
      // also refuses "0001", although its value would fit.
      if (digits > 3) return std::nullopt;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    if (parts++ > 0) canonical += '.';
    canonical += std::to_string(value);
    if (i == text.size()) break;
    if (text[i] != '.') return std::nullopt;
    ++i;
  }
  // Catches both too few and too many parts: "10.1" ends with 2, "1.2.3.4.5" with 5.
  if (parts != 4) return std::nullopt;
  return canonical;
}

namespace {

// Collects the start-up report's lines about the settings file.
class Notes {
 public:
  // `lines` may be null: the notes are then dropped. The vector stays the caller's and must
  // outlive this object.
  explicit Notes(std::vector<std::string>* lines) : m_lines(lines) {}
  void add(std::string line) {
    if (m_lines) m_lines->push_back(std::move(line));
  }
  // "Section/Key=value not used: why"; secrets show only that they are set,
  // other values are cut short and escaped (the file may hold anything).
  void unused(const QString& key, const QString& value, const std::string& why) {
    add(key.toStdString() + "=" + Shown(key, value) + " not used: " + why);
  }
  static std::string Shown(const QString& key, const QString& value) {
    // The test looks for part of the key's name in any case, so a password under a misspelled or
    // misplaced key, such as "mqtt/password", is hidden in the unknown-key line too.
    if (key.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
        key.contains(QLatin1String("secret"), Qt::CaseInsensitive))
      return "(hidden)";
    return event_log::Quoted(value.toStdString());
  }

 private:
  std::vector<std::string>* m_lines;
};

// A value as written in the file: QSettings splits one with commas into a list.
QString RawText(const QVariant& value) {
  // For a list of several items toString() gives an empty string, so "1,5" would be reported as if
  // nothing had been written.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',');
  return value.toString();
}

// `target` comes in holding the default, which is also the address the report says is kept.
void ReadAddress(const QSettings& ini, const char* key, std::string& target, Notes& notes) {
  const QString name = QString("Link/") + key;
  const QVariant value = ini.value(name);
  if (!value.isValid()) return;
  const QString text = RawText(value).trimmed();
  // Stored in the form the socket reports senders in, so that the status
  // filter's comparison holds for "127.000.000.001" too.
  if (const auto canonical = CanonicalIPv4(text.toStdString()))
    target = *canonical;
  else
    notes.unused(name, text,
                 "not an IPv4 address in dotted form (like 127.0.0.1); " + target + " kept");
}

void ReadPort(const QSettings& ini, const char* key, uint16_t& target, Notes& notes,
              int lowest = 1) {
  const QString name = QString("Link/") + key;
  const QVariant value = ini.value(name);
  if (!value.isValid()) return;
  const QString text = RawText(value).trimmed();
  bool ok = false;
  // Parsed wider than a port, so that 70000 is reported as out of range and not as no number at
  // all.
  const long long port = text.toLongLong(&ok);
  const std::string kept = "; " + std::to_string(target) + " kept";
  if (!ok)
    notes.unused(name, text, "not a port number" + kept);
  else if (port < lowest || port > 65535)
    notes.unused(name, text, "port out of range " + std::to_string(lowest) + "..65535" + kept);
  else
    target = static_cast<uint16_t>(port);
}

// Keys the panel does not know, with a hint where a known one was meant.
void ReportUnknownKeys(const QSettings& ini, Notes& notes) {
  // The known names as Qt strings once, not once for every key of the file.
  struct Known {
    QString name;
    QString bare;  // without its section
  };
  std::vector<Known> knownKeys;
  for (const SettingsKey& k : AllSettingsKeys()) {
    const QString name = QString::fromLatin1(k.name);
    // Everything after the first slash: "Link/RemotePort" gives "RemotePort".
    knownKeys.push_back({name, name.section('/', 1)});
  }
  // QSettings lists keys as "Section/Key", but those above the first section by their bare name. A
  // lone "RemotePort" therefore matches `bare` and gets the hint that it belongs in [Link].
  for (const QString& key : ini.allKeys()) {
    std::string why = "unknown key";
    bool known = false;
    for (const Known& k : knownKeys) {
      if (key == k.name) {
        known = true;
        break;
      }
      // A near match only adds a hint and the search goes on, as a later name may still match
      // exactly; the hints are then thrown away with `why`.
      if (key.compare(k.name, Qt::CaseInsensitive) == 0)
        why += " (section and key names are case-sensitive: " + k.name.toStdString() + ")";
      else if (key.compare(k.bare, Qt::CaseInsensitive) == 0)
        why += " (it belongs in [" + k.name.section('/', 0, 0).toStdString() + "] as " +
               k.bare.toStdString() + ")";
    }
    if (!known) notes.unused(key, RawText(ini.value(key)), why);
  }
}

// One of `names` (case and surrounding blanks aside); anything else, an
// empty value too, leaves `target` and is reported.
template <typename T>
void ReadChoice(const QSettings& ini, const char* key, T& target,
                std::initializer_list<std::pair<const char*, std::type_identity_t<T>>> names,
                Notes& notes) {
  const QString name = QString::fromLatin1(key);
  const QVariant value = ini.value(name);
  if (!value.isValid()) return;
  const QString text = RawText(value).trimmed();
  std::string allowed, kept;
  for (const auto& [word, choice] : names) {
    if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
      target = choice;
      return;
    }
    allowed += (allowed.empty() ? "" : ", ") + std::string(word);
    // Finds the word for the value that stays. Where two words mean the same, the later one in the
    // list wins.
    if (choice == target) kept = word;
  }
  notes.unused(name, text, "not one of " + allowed + "; " + kept + " kept");
}

}  // namespace

// Each early return hands back the untouched defaults with one line saying why. The checks run
// from "not there" to "nothing in it", so the report names the first cause that applies.
LinkSettings LoadLinkSettings(const std::string& iniPath, std::vector<std::string>* report) {
  LinkSettings settings;
  Notes notes(report);
  const QFileInfo info(QString::fromStdString(iniPath));
  const std::string path = info.absoluteFilePath().toStdString();
  const std::string folder = info.absolutePath().toStdString();
  const std::string name = info.fileName().toStdString();
  if (!info.exists()) {
    notes.add("no " + name + " in " + folder + ": built-in defaults");
    return settings;
  }
  if (!info.isFile()) {
    notes.add(path + " is not a file: built-in defaults");
    return settings;
  }
  // Opened here only to learn whether it can be read and, if not, the system's reason: QSettings
  // has a status but no error text.
  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadOnly)) {
    notes.add("cannot read " + path + " (" + file.errorString().toStdString() +
              "): built-in defaults");
    return settings;
  }
  const bool empty = file.size() == 0;
  file.close();
  const QSettings ini(info.absoluteFilePath(), QSettings::IniFormat);
  // A file that has bytes but yields no keys, such as one of comments alone, is reported like an
  // empty one.
  if (empty || ini.allKeys().isEmpty()) {
    notes.add(path + " holds no settings: built-in defaults");
    return settings;
  }
  notes.add("settings read from " + path);
  // A format error doesn't end the load: the keys that could be parsed are still used.
  if (ini.status() == QSettings::FormatError)
    notes.add(path + ": lines that are neither [Section] nor Key=value were skipped");
  ReadAddress(ini, "ControllerIP", settings.ControllerIP, notes);
  ReadAddress(ini, "AlternateIP", settings.AlternateIP, notes);
  ReadPort(ini, "RemotePort", settings.RemotePort, notes);
  ReadPort(ini, "LocalPort", settings.LocalPort, notes, 0);  // 0: any free port
  // Goes through the whole file, Panel and Screen sections included. Calling it from the other
  // loaders as well would report each unknown key again.
  ReportUnknownKeys(ini, notes);
  return settings;
}

namespace {

void ReadScale(const QSettings& ini, ScreenSettings& s, Notes& notes) {
  const QString name = QStringLiteral("Screen/Scale");
  const QVariant value = ini.value(name);
  if (!value.isValid()) return;
  const QString text = RawText(value).trimmed();
  if (text.compare(QLatin1String("fit"), Qt::CaseInsensitive) == 0) {
    s.Fit = true;
    return;
  }
  bool ok = false;
  const double scale = text.toDouble(&ok);
  // "nan" parses as a number but fails both comparisons, so it is refused like any factor out of
  // range. "1,5" is refused as well: the decimal sign must be a point.
  if (ok && scale >= kMinScale && scale <= kMaxScale)
    s.Scale = scale;
  else
    notes.unused(name, text, "not fit, nor a factor from 0.5 to 4 (like 1.5); 1 kept");
}

// X places windows with 16-bit coordinates.
void ReadPlace(const QSettings& ini, const char* key, std::optional<int>& target, Notes& notes,
               const char* kept) {
  // `target` stays empty when the key is absent or refused. `kept` is only text for the report, so
  // the caller must pass the position that really applies then.
  const QString name = QStringLiteral("Screen/") + QLatin1String(key);
  const QVariant value = ini.value(name);
  if (!value.isValid()) return;
  const QString text = RawText(value).trimmed();
  bool ok = false;
  // toInt refuses fractions such as "12.5" and numbers too large for an int, so both end in the
  // report.
  const int place = text.toInt(&ok);
  if (ok && place >= -32768 && place <= 32767)
    target = place;
  else
    notes.unused(name, text, std::string("not a whole number of pixels; ") + kept + " kept");
}

}  // namespace

ScreenSettings LoadScreenSettings(const std::string& iniPath, std::vector<std::string>* report) {
  ScreenSettings settings;
  Notes notes(report);
  const QFileInfo info(QString::fromStdString(iniPath));
  if (!info.isFile()) return settings;
  const QSettings ini(info.absoluteFilePath(), QSettings::IniFormat);
  ReadScale(ini, settings, notes);
  ReadPlace(ini, "Left", settings.Left, notes, "60");
  ReadPlace(ini, "Top", settings.Top, notes, "0");
  // The order counts for the report: "false" and "true" come last, so a refused value is answered
  // with "false kept" and not "no kept".
  ReadChoice(ini, "Screen/Centre", settings.Centre,
             {{"no", false}, {"yes", true}, {"false", false}, {"true", true}}, notes);
  // Tests whether a place was given, not its value: Left=0 counts as given and brings the note.
  if (settings.Centre && (settings.Left || settings.Top))
    notes.add("Screen/Left and Screen/Top not used: Screen/Centre=true places the panel");
  return settings;
}

PanelSettings LoadPanelSettings(const std::string& iniPath, std::vector<std::string>* report) {
  PanelSettings settings;
  Notes notes(report);
  // LoadLinkSettings tells about the file itself.
  const QFileInfo info(QString::fromStdString(iniPath));
  if (!info.isFile()) return settings;
  const QSettings ini(info.absoluteFilePath(), QSettings::IniFormat);
  // Case doesn't matter, so "EN" selects English; "fr" leaves the default and is reported as not
  // one of nl, en, de.
  ReadChoice(
      ini, "Panel/Language", settings.Language,
      {{"nl", PanelLanguage::Dutch}, {"en", PanelLanguage::English}, {"de", PanelLanguage::German}},
      notes);
  ReadChoice(ini, "Panel/Cue", settings.cue, {{"colour", Cue::Colour}, {"shape", Cue::Shape}},
             notes);
  return settings;
}
