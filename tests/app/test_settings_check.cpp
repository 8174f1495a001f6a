// tarnex --check: Tarnex.ini read as the panel reads it at start, every
// key's effective value and where it came from, and the exit code.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_check.h"
#include "link/settings.h"

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the test that called it: the failure is
// recorded and the test goes on without the file. An existing file is emptied first, and the QFile
// closes on return, so the text is on disk before anything reads it.
void WriteFile(const QString& path, const std::string& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  // The file is opened without the Text flag, so each "\n" is written as it stands on any
  // platform.
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// Whether one line of `text` starts with `start`.
bool HasLine(const std::string& text, const std::string& start) {
  // The newline put in front lets the first line match like the others. It also ties the match to
  // a line's beginning: "OK: " is not found in "Not OK: 1 line above", where a space comes before
  // it, not a newline.
  return ("\n" + text).find("\n" + start) != std::string::npos;
}

}  // namespace

// Each row puts one Tarnex.ini in a folder of its own, passes its path explicitly and compares the
// exit code and the report.
TEST(SettingsCheck, ExitCodeAndLinesPerFile) {
  const struct {
    const char* what;
    const char* ini;  // nullptr: no file at all; "/": a folder in its place
    // One value not used is enough for 1, and the closing line counts them: RemotePort=70000 and
    // KeepAlive=4 together give "Not OK: 2 lines".
    int exitCode;
    // Beginnings of lines that must be in the report. Their order is not checked, and further
    // lines go unnoticed, so a row need only list what it is about.
    std::vector<std::string> lines;
  } cases[] = {
      {"good",
       "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.000.000.002\nRemotePort=7001\n",
       0,
       {"info: settings read from ", "Link/ControllerIP = 127.0.0.1 (file)",
        "Link/AlternateIP  = 127.0.0.2 (file)", "Link/RemotePort   = 7001 (file)",
        "Link/LocalPort    = 9999 (default)", "Mqtt/Host         = (none) (default)",
        "No [Mqtt] Host: nothing is published.", "OK: "}},
      {"unknown key",
       "[Link]\nControllerIP=127.0.0.1\nTimeout=5\n",
       1,
       {"warning: Link/Timeout=\"5\" not used: unknown key", "Link/ControllerIP = 127.0.0.1 (file)",
        "Not OK: 1 line above"}},
      {"bad address",
       "[Link]\nControllerIP=localhost\n",
       1,
       {"warning: Link/ControllerIP=\"localhost\" not used: not an IPv4 address",
        "Link/ControllerIP = 192.168.10.20 (default; the file's value is not used)", "Not OK: "}},
      {"values out of bounds",
       "[Link]\nControllerIP=127.0.0.1\nRemotePort=70000\n[Mqtt]\nHost=127.0.0.1\nKeepAlive=4\n",
       1,
       {"warning: Link/RemotePort=\"70000\" not used: port out of range 1..65535; 8888 kept",
        "warning: Mqtt/KeepAlive=\"4\" not used: out of range 5..65535; 60 kept",
        "Link/RemotePort   = 8888 (default; the file's value is not used)",
        "Mqtt/KeepAlive    = 60 (default; the file's value is not used)", "Not OK: 2 lines"}},
      {"password set, masked",
       "[Link]\nControllerIP=127.0.0.1\n[Mqtt]\nHost=127.0.0.1\nUsername=panel\nPassword=hunter2\n",
       0,
       {"Mqtt/Host         = 127.0.0.1 (file)", "Mqtt/Username     = panel (file)",
        "Mqtt/Password     = ******** (file)", "Mqtt/Machine      = panel-7 (default)",
        "Mqtt/ClientId     = tarnex-panel-7 (default)", "Mqtt/Port         = 1883 (default)",
        "OK: "}},
      {"password without a Host",
       "[Link]\nControllerIP=127.0.0.1\n[Mqtt]\nPassword=hunter2\n",
       1,
       {"warning: Mqtt/Password=(hidden) not used: no Host, nothing is published",
        "Mqtt/Password     = (off) (default; the file's value is not used)"}},
      {"client certificate without its key",
       "[Mqtt]\nHost=127.0.0.1\nCaFile=/ca.pem\nCertFile=/c.pem\n",
       1,
       {"warning: MQTT: not publishing: CertFile and KeyFile go together, and with CaFile",
        "Mqtt/CertFile     = /c.pem (file)", "Mqtt/Port         = 8883 (default)"}},
      {"missing file",
       nullptr,
       1,
       {"err: cannot read ", "Link/ControllerIP = 192.168.10.20 (default)"}},
      {"a folder in its place", "/", 1, {"err: ", "Not OK: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each pass, so no row finds the file, or the folder of that name, left by the
    // one before.
    QTemporaryDir dir;
    const QString path = dir.filePath("Tarnex.ini");
    // The null test has to come first, because building a std::string from a null pointer is
    // undefined. The row with nullptr passes both branches and leaves the folder empty.
    if (c.ini && std::string(c.ini) == "/")
      ASSERT_TRUE(QDir(dir.path()).mkdir("Tarnex.ini"));
    else if (c.ini)
      WriteFile(path, c.ini);
    // With the path given, an empty FileLookup will do. "panel-7" comes back in the defaults: as
    // Mqtt/Machine, and within Mqtt/ClientId as tarnex-panel-7.
    const SettingsCheck check = CheckSettings(path.toStdString(), FileLookup{}, "panel-7");
    EXPECT_EQ(check.exitCode, c.exitCode) << check.text;
    for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(check.text, line)) << line;
    // The password must not show anywhere in the report. Two rows set it: in one it is in use and
    // masked, in the other it is refused, and there the warning must hide it too.
    EXPECT_EQ(check.text.find("hunter2"), std::string::npos) << check.text;
    // A key keeps its line whatever became of the file, even when there was none to read.
    for (const SettingsKey& key : KnownSettingsKeys())
      EXPECT_TRUE(HasLine(check.text, key.name)) << key.name;
  }
}

// Each key shows its own value: a file that sets all of them, each to a
// value of its own.
TEST(SettingsCheck, EveryKeyShowsItsOwnValueFromTheFile) {
  // The values carry a running number, 11, 12, 7003, 7004 and so on to 16, so two keys mixed up in
  // the report show at once. Only the password is shown otherwise than it was written.
  const struct {
    const char* key;
    const char* value;
    const char* shown;
  } keys[] = {
      {"Link/ControllerIP", "127.0.0.11", "127.0.0.11"},
      {"Link/AlternateIP", "127.0.0.12", "127.0.0.12"},
      {"Link/RemotePort", "7003", "7003"},
      {"Link/LocalPort", "7004", "7004"},
      {"Mqtt/Host", "broker.test", "broker.test"},
      {"Mqtt/Port", "7006", "7006"},
      {"Mqtt/Prefix", "shop/hall7", "shop/hall7"},
      {"Mqtt/Machine", "mill8", "mill8"},
      {"Mqtt/Username", "user9", "user9"},
      {"Mqtt/Password", "pw10", "********"},
      {"Mqtt/CaFile", "/ca11.pem", "/ca11.pem"},
      {"Mqtt/CertFile", "/c12.pem", "/c12.pem"},
      {"Mqtt/KeyFile", "/k13.pem", "/k13.pem"},
      {"Mqtt/ClientId", "id14", "id14"},
      {"Mqtt/Discovery", "ha15", "ha15"},
      {"Mqtt/KeepAlive", "16", "16"},
  };
  ASSERT_EQ(std::size(keys), KnownSettingsKeys().size());
  std::string ini;
  // An ini key belongs to the header above it, so the rows are gone through once for each section
  // and written together below its header.
  for (const char* section : {"Link", "Mqtt"}) {
    ini += std::string("[") + section + "]\n";
    for (const auto& k : keys) {
      const std::string key = k.key;
      // rfind from position 0 can match only at the start, which makes it a test for the prefix.
      // "Link/RemotePort" then becomes the line "RemotePort=7003" under [Link].
      if (key.rfind(section, 0) == 0) ini += key.substr(key.find('/') + 1) + "=" + k.value + "\n";
    }
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("Tarnex.ini");
  WriteFile(path, ini);
  const SettingsCheck check = CheckSettings(path.toStdString(), FileLookup{}, "panel-7");
  // No warning is due although the MQTT keys depend on each other: Host is set, and CertFile and
  // KeyFile come together with CaFile.
  EXPECT_EQ(check.exitCode, 0) << check.text;
  for (const auto& k : keys) {
    std::string line = k.key;
    // The report lines up its equals signs at the width of the longest name here,
    // "Link/ControllerIP" with 17 characters. "Mqtt/Port" has 9 and gets 8 spaces. A longer name
    // would be cut short by resize.
    line.resize(17, ' ');
    // With " (file)" behind it the value is compared to its end, so 7003 would not pass for 70031.
    EXPECT_TRUE(HasLine(check.text, line + " = " + k.shown + " (file)")) << k.key << "\n"
                                                                         << check.text;
  }
}

// Without a FILE, the one the panel would read: the working folder's, else
// the installed one; with neither the panel runs on its built-in defaults.
TEST(SettingsCheck, WithoutAFileTheOneThePanelWouldRead) {
  // Both folders must exist before the table below is built, since its expected lines contain
  // their paths.
  QTemporaryDir work, etc;
  const FileLookup lookup{work.path().toStdString(), etc.path().toStdString(), {}};
  const struct {
    const char* what;
    const char* inWork;
    const char* inEtc;
    // Finding no file is no error here and gives 0, whereas a file asked for by name and missing
    // gives 1. In the last row the unknown key Timeout gives 1, so it is the working folder's file
    // that was judged.
    int exitCode;
    std::vector<std::string> lines;
  } cases[] = {
      {"neither",
       nullptr,
       nullptr,
       0,
       {"info: no Tarnex.ini in ", "Link/ControllerIP = 192.168.10.20 (default)"}},
      {"installed",
       nullptr,
       "[Link]\nControllerIP=127.0.0.3\n",
       0,
       {"info: Tarnex.ini from " + etc.filePath("Tarnex.ini").toStdString() +
            " (none in the working folder)",
        "Link/ControllerIP = 127.0.0.3 (file)"}},
      {"both: the working folder's",
       "[Link]\nControllerIP=127.0.0.4\nTimeout=1\n",
       "[Link]\nControllerIP=127.0.0.3\n",
       1,
       {"info: settings read from " + work.filePath("Tarnex.ini").toStdString(),
        "Link/ControllerIP = 127.0.0.4 (file)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The two folders serve all rows, so what an earlier row wrote has to go first. Removing a
    // file that is not there merely returns false.
    QFile::remove(work.filePath("Tarnex.ini"));
    QFile::remove(etc.filePath("Tarnex.ini"));
    if (c.inWork) WriteFile(work.filePath("Tarnex.ini"), c.inWork);
    if (c.inEtc) WriteFile(etc.filePath("Tarnex.ini"), c.inEtc);
    // nullopt stands for no FILE given, which leaves the choice to the folders in lookup.
    const SettingsCheck check = CheckSettings(std::nullopt, lookup, "panel-7");
    EXPECT_EQ(check.exitCode, c.exitCode) << check.text;
    for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(check.text, line)) << line;
  }
}

// The real program, without a display: it reads, reports and ends, and
// never gets as far as Qt's GUI.
TEST(SettingsCheck, TheProgramChecksWithoutADisplay) {
  QTemporaryDir dir;
  WriteFile(dir.filePath("Tarnex.ini"), "[Link]\nControllerIP=127.0.0.1\n");
  WriteFile(dir.filePath("bad.ini"), "[Link]\nControllerIP=127.0.0.1\nLocalPort=-1\n");
  // The child starts from this process's own environment, so whatever it needs to run is still
  // there. Only the names handled below differ.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: set to offscreen, for instance, it would let a GUI start without a
  // display, and the test would not notice.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  // This folder is never created, so no file can come from it.
  env.insert("TARNEX_ROOT", dir.filePath("no-root"));
  const struct {
    QStringList args;
    int exitCode;
    const char* line;
  } cases[] = {
      {{"--check"}, 0, "Link/ControllerIP = 127.0.0.1 (file)"},
      {{"--check", "bad.ini"}, 1, "warning: Link/LocalPort=\"-1\" not used: port out of range"},
      {{"--check", "none.ini"}, 1, "err: cannot read "},
  };
  for (const auto& c : cases) {
    const std::string label = c.args.join(' ').toStdString();
    QProcess p;
    // The bare names bad.ini and none.ini are relative to this folder, and --check alone finds the
    // Tarnex.ini in it.
    p.setWorkingDirectory(dir.path());
    p.setProcessEnvironment(env);
    p.start(TARNEX_PATH, c.args);
    // start() does not wait for the program. The wait is at most 10 seconds and also fails if the
    // program could not be started. Leaving the test here destroys p, which kills a child still
    // running.
    ASSERT_TRUE(p.waitForFinished(10000)) << label;
    // Checked apart from the exit code, which means nothing after a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << label;
    EXPECT_EQ(p.exitCode(), c.exitCode) << label;
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_TRUE(HasLine(out, c.line)) << label << "\n" << out;
    // Warnings and errors belong to the report on standard output, so standard error stays empty
    // even in the rows that end with 1.
    EXPECT_EQ(p.readAllStandardError().toStdString(), "") << label;
  }
}

// [Panel]: the language and the cue as the panel takes them, and a
// language whose translation file the panel would not find is a language
// it would not show.
TEST(SettingsCheck, PanelKeysAndTheTranslationFile) {
  QTemporaryDir work, installed;
  // An empty file is enough: the row with Language=de expects no warning, so here it counts that
  // the file exists, not what is in it.
  WriteFile(installed.filePath("tarnex_de.qm"), "");
  const FileLookup lookup{work.path().toStdString(), {}, installed.path().toStdString()};
  // The first row passes with no tarnex_nl.qm in either folder, so nl needs no file. "en" is a
  // known language refused for want of its file, while "fr" is refused by name.
  const struct {
    const char* ini;
    int exitCode;
    std::vector<std::string> lines;
  } cases[] = {
      {"[Link]\nControllerIP=127.0.0.1\n",
       0,
       {"Panel/Language    = nl (default)", "Panel/Cue         = colour (default)"}},
      {"[Panel]\nLanguage=de\nCue=shape\n",
       0,
       {"Panel/Language    = de (file)", "Panel/Cue         = shape (file)", "OK: "}},
      {"[Panel]\nLanguage=en\n",
       1,
       {"warning: Panel/Language=\"en\" not used: no tarnex_en.qm in the working folder or " +
            installed.path().toStdString() + "; nl kept",
        "Panel/Language    = nl (default; the file's value is not used)", "Not OK: 1 line"}},
      {"[Panel]\nLanguage=fr\nCue=frames\n",
       1,
       {"warning: Panel/Language=\"fr\" not used: not one of nl, en, de; nl kept",
        "warning: Panel/Cue=\"frames\" not used: not one of colour, shape; colour kept",
        "Panel/Cue         = colour (default; the file's value is not used)", "Not OK: 2 lines"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // A file of its own each: QSettings keeps what it read of a path.
    const QString path = work.filePath(QString("case%1.ini").arg(++n));
    // tarnex_en.qm must not exist yet while these rows run, or the one with Language=en would find
    // it and give no warning.
    WriteFile(path, c.ini);
    const SettingsCheck check = CheckSettings(path.toStdString(), lookup, "panel-7");
    EXPECT_EQ(check.exitCode, c.exitCode) << check.text;
    for (const std::string& line : c.lines)
      EXPECT_TRUE(HasLine(check.text, line)) << line << "\n" << check.text;
  }
  // The working folder's own file comes first, as for the pictures.
  WriteFile(work.filePath("tarnex_en.qm"), "");
  WriteFile(work.filePath("Tarnex.ini"), "[Panel]\nLanguage=en\n");
  StartSettings settings = ReadStartSettings(work.filePath("Tarnex.ini").toStdString(), "panel-7");
  const std::optional<LocatedFile> file = FindTranslation(settings, lookup);
  // Has to stop the test when nothing was found, because the next line reads through the optional.
  ASSERT_TRUE(file);
  EXPECT_EQ(file->path, work.filePath("tarnex_en.qm").toStdString());
  // Looked at after the search, to see that the language from the file still stands and has not
  // gone back to nl.
  EXPECT_EQ(settings.panel.Language, PanelLanguage::English);
}
