/*
 * Checks how Tarnex.ini becomes link, panel and screen settings, and what the report says about
 * values that are not used. Most tests write an ini text into a temporary folder, pass its path to
 * a loader, and compare both the returned struct and the lines the loader put in the report
 * vector. The rule behind them is that a missing file or a bad value never stops the load: the key
 * concerned keeps its default. Address parsing and the lists of known keys are also tested
 * directly, without a file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "link/settings.h"
#include "mqtt/mqtt_settings.h"
#include "support/unprivileged.h"

namespace {
// EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void. The
// QFile closes as the function returns, so the text is on disk before the caller's loader opens
// the path. A second call with the same folder replaces the file's contents.
std::string WriteIni(const QTemporaryDir& dir, const char* text) {
  const QString path = dir.filePath("Tarnex.ini");
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  return path.toStdString();
}
}  // namespace

TEST(LinkSettings, MissingFileGivesTheBuiltInLanDefaults) {
  const LinkSettings s = LoadLinkSettings("/nonexistent/Tarnex.ini");
  // A default-constructed struct serves as the reference for the addresses, so changing a built-in
  // address needs no change here. The ports are spelled out and do pin their values.
  const LinkSettings defaults;
  EXPECT_EQ(s.ControllerIP, defaults.ControllerIP);
  EXPECT_EQ(s.RemotePort, 8888);
  EXPECT_EQ(s.LocalPort, 9999);
  // Both on one /24, differing in the last octet only.
  const auto net = [](const std::string& ip) { return ip.substr(0, ip.rfind('.')); };
  EXPECT_EQ(net(defaults.ControllerIP), net(defaults.AlternateIP));
  EXPECT_NE(defaults.ControllerIP, defaults.AlternateIP);
}

TEST(LinkSettings, LoopbackValuesAndBadOnesFallBack) {
  QTemporaryDir dir;
  const LinkSettings good =
      LoadLinkSettings(WriteIni(dir,
                                "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.000.000."
                                "002\nRemotePort=18888\nLocalPort=19999\n"));
  EXPECT_EQ(good.ControllerIP, "127.0.0.1");
  EXPECT_EQ(good.AlternateIP, "127.0.0.2");
  EXPECT_EQ(good.RemotePort, 18888);
  EXPECT_EQ(good.LocalPort, 19999);

  const LinkSettings defaults;
  // Overwrites the file just read. The new text is 86 bytes against 91 before, and that difference
  // in size is what keeps Qt from answering with the earlier contents. Keep the lengths different
  // when editing either text, or use a second folder.
  const LinkSettings bad =
      LoadLinkSettings(WriteIni(dir,
                                "[Link]\nControllerIP=controller.local\nAlternateIP=127.0.0."
                                "256\nRemotePort=0\nLocalPort=x\n"));
  // Four separate reasons to refuse: a host name, an octet above 255, a remote port below 1, and
  // text that is no number.
  EXPECT_EQ(bad.ControllerIP, defaults.ControllerIP);
  EXPECT_EQ(bad.AlternateIP, defaults.AlternateIP);
  EXPECT_EQ(bad.RemotePort, 8888);
  EXPECT_EQ(bad.LocalPort, 9999);
}

// LocalPort 0 binds any free port (test runs); the controller's port must
// be a real one.
TEST(LinkSettings, PortRanges) {
  // clang-format off
  const struct { const char* text; uint16_t remote, local; } cases[] = {
      {"0",      8888,     0},
      {"1",         1,     1},
      {"65535", 65535, 65535},
      {"65536",  8888,  9999},
      {"-1",     8888,  9999},
      {" 42 ",     42,    42},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A folder per case: Qt keeps what it read of a file for as long as its
    // size and time stamp stay the same.
    const QTemporaryDir dir;
    // The same text goes to both keys, so one case shows where their rules part: "0" gives 8888
    // for the remote port but stays 0 for the local one.
    const std::string text =
        std::string("[Link]\nRemotePort=") + c.text + "\nLocalPort=" + c.text + "\n";
    const LinkSettings s = LoadLinkSettings(WriteIni(dir, text.c_str()));
    EXPECT_EQ(s.RemotePort, c.remote);
    // The out-of-range cases also catch a value narrowed to 16 bits before its check: 65536 would
    // turn into 0, a valid local port, and -1 into 65535.
    EXPECT_EQ(s.LocalPort, c.local);
  }
}

TEST(LinkSettings, DottedIPv4GrammarAndPlainForm) {
  // Leading zeros are decimal and dropped: the status filter compares the
  // stored address with the sender as the socket spells it.
  const struct {
    const char* in;
    const char* plain;
  } good[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"127.000.000.001", "127.0.0.1"},
      {"198.051.100.007", "198.51.100.7"},
  };
  // An empty optional equals no string, so an address wrongly refused fails here as well.
  for (const auto& c : good) EXPECT_EQ(CanonicalIPv4(c.in), c.plain) << c.in;
  // The grammar is strict: exactly four parts, no blanks around them, at most three digits each.
  // 0001 is refused for its length although its value would fit.
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "1.2.3.", ".1.2.3", "1..2.3", "256.1.1.1",
                          "1.2.3.4 ", "a.b.c.d", "0001.2.3.4", "::1"})
    EXPECT_EQ(CanonicalIPv4(bad), std::nullopt) << bad;
}

// Every broken Tarnex.ini says why it changes nothing: the report names the
// file (or its absence) and each key present but not used, with its value.
TEST(LinkSettings, ReportSaysWhichFileAndWhyAKeyIsNotUsed) {
  const struct {
    const char* what;
    const char* text;                   // nullptr: no file at all
    // The number of fragments is also the exact number of report lines expected, so an extra line
    // fails the case.
    std::vector<std::string> expected;  // fragments, one line each, in order
  } cases[] = {
      {"no file", nullptr, {"no Tarnex.ini in "}},
      {"empty", "", {"Tarnex.ini holds no settings: built-in defaults"}},
      {"only comments", "; nothing\n", {"holds no settings"}},
      {"good",
       "[Link]\nControllerIP=127.0.0.1\nAlternateIP=127.0.0.2\nRemotePort=8888\nLocalPort=9999\n",
       {"settings read from /"}},
      {"host name",
       "[Link]\nControllerIP=localhost\n",
       {"settings read from", "Link/ControllerIP=\"localhost\" not used: not an IPv4 address"}},
      {"IPv6",
       "[Link]\nAlternateIP=::1\n",
       {"settings read from", "Link/AlternateIP=\"::1\" not used: not an IPv4 address"}},
      {"octal-looking",
       "[Link]\nControllerIP=0177.0.0.1\n",
       {"settings read from", "Link/ControllerIP=\"0177.0.0.1\" not used"}},
      {"two addresses",
       "[Link]\nControllerIP=127.0.0.1, 127.0.0.2\n",
       {"settings read from", "Link/ControllerIP=\"127.0.0.1,127.0.0.2\" not used"}},
      {"port range",
       "[Link]\nRemotePort=0\nLocalPort=70000\n",
       {"settings read from",
        "Link/RemotePort=\"0\" not used: port out of range 1..65535; 8888 kept",
        "Link/LocalPort=\"70000\" not used: port out of range"}},
      {"port text",
       "[Link]\nLocalPort=99x\n",
       {"settings read from", "Link/LocalPort=\"99x\" not used: not a port number; 9999 kept"}},
      {"lower-case keys",
       "[Link]\ncontrollerip=127.0.0.1\n",
       {"settings read from",
        "Link/controllerip=\"127.0.0.1\" not used: unknown key (section and key names are "
        "case-sensitive: Link/ControllerIP)"}},
      {"lower-case section",
       "[link]\nControllerIP=127.0.0.1\n",
       {"settings read from", "link/ControllerIP=\"127.0.0.1\" not used: unknown key (section"}},
      {"no section",
       "ControllerIP=127.0.0.1\n",
       {"settings read from",
        "ControllerIP=\"127.0.0.1\" not used: unknown key (it belongs in [Link] as ControllerIP)"}},
      {"unknown",
       "[Link]\nTimeout=5\n",
       {"settings read from", "Link/Timeout=\"5\" not used: unknown key"}},
      {"publisher keys are known, a password never shown",
       "[Mqtt]\nHost=127.0.0.1\nPassword=hunter2\n[mqtt]\npassword=hunter3\n",
       {"settings read from", "mqtt/password=(hidden) not used: unknown key"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    // Without a text no file is written and the path points into an empty folder, which is the "no
    // file" case.
    const std::string path =
        c.text ? WriteIni(dir, c.text) : dir.filePath("Tarnex.ini").toStdString();
    std::vector<std::string> report;
    const LinkSettings s = LoadLinkSettings(path, &report);
    // Must be fatal: the loop below indexes expected by the report's size. A mismatch ends the
    // whole test, so later cases do not run. The message guards back(), which may not be called on
    // an empty report.
    ASSERT_EQ(report.size(), c.expected.size()) << (report.empty() ? "" : report.back());
    for (std::size_t i = 0; i < report.size(); ++i) {
      EXPECT_NE(report[i].find(c.expected[i]), std::string::npos) << report[i];
      // Both sample passwords contain this fragment, so it catches either one leaking into a line,
      // whether its key is known or misspelt.
      EXPECT_EQ(report[i].find("hunter"), std::string::npos) << report[i];
    }
    // In the other cases ControllerIP is absent, misplaced or refused, so the default must
    // survive. A new case with a valid ControllerIP has to be left out here too.
    if (std::string(c.what) != "good") {
      EXPECT_EQ(s.ControllerIP, LinkSettings{}.ControllerIP);
    }
  }
}

// Ties the publisher's key list to the one the start-up report uses: a key added only to kMqttKeys
// would be reported as unknown although it is read from [Mqtt].
TEST(LinkSettings, PublisherKeysAreKnown) {
  for (const char* key : kMqttKeys) {
    const std::string name = std::string("Mqtt/") + key;
    // begin() and end() come from separate calls, so KnownSettingsKeys() has to hand out the same
    // container each time, not a fresh copy.
    EXPECT_TRUE(std::any_of(KnownSettingsKeys().begin(), KnownSettingsKeys().end(),
                            [&](const SettingsKey& k) { return name == k.name; }))
        << name;
  }
}

TEST(LinkSettings, ReportNamesAFolderAndAnUnreadableFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("Tarnex.ini"));
  std::vector<std::string> report;
  LoadLinkSettings(dir.filePath("Tarnex.ini").toStdString(), &report);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0],
            dir.filePath("Tarnex.ini").toStdString() + " is not a file: built-in defaults");

  // A second folder, since the name Tarnex.ini is taken by a directory in the first.
  QTemporaryDir other;
  const std::string path = WriteIni(other, "[Link]\nControllerIP=127.0.0.1\n");
  // QTemporaryDir makes its folder accessible to the owner only. Opening it to others lets another
  // user reach the file, so that the refusal comes from the file's own mode 0.
  ASSERT_EQ(chmod(other.path().toLocal8Bit().constData(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Root can read a file of mode 0, so the load has to run without those rights to fail. The
  // lambda folds its checks into one int, 0 when all hold.
  const int said = RunUnprivileged([&] {
    std::vector<std::string> lines;
    const LinkSettings s = LoadLinkSettings(path, &lines);
    // rfind with position 0 tests for a prefix; the reason inside the brackets is left unchecked.
    return lines.size() == 1 && lines[0].rfind("cannot read " + path + " (", 0) == 0 &&
                   s.ControllerIP == LinkSettings{}.ControllerIP
               ? 0
               : 1;
  });
  EXPECT_EQ(said, 0);
}

// [Panel] Language and Cue: each accepted value, case and blanks aside;
// anything else, an empty value too, keeps Dutch and the colours with one
// report line naming the value and what is kept.
TEST(PanelSettings, LanguageAndCueEachValueAndTheRest) {
  const struct {
    const char* ini;
    PanelLanguage language;
    Cue cue;
    // Whole lines here, compared as a complete vector: wording, number and order all count.
    std::vector<std::string> report;
  } cases[] = {
      {"[Link]\nControllerIP=127.0.0.1\n", PanelLanguage::Dutch, Cue::Colour, {}},
      {"[Panel]\nLanguage=nl\nCue=colour\n", PanelLanguage::Dutch, Cue::Colour, {}},
      {"[Panel]\nLanguage=en\n", PanelLanguage::English, Cue::Colour, {}},
      {"[Panel]\nLanguage= DE \nCue=Shape\n", PanelLanguage::German, Cue::Shape, {}},
      {"[Panel]\nCue=shape\n", PanelLanguage::Dutch, Cue::Shape, {}},
      {"[Panel]\nLanguage=fr\n",
       PanelLanguage::Dutch,
       Cue::Colour,
       {"Panel/Language=\"fr\" not used: not one of nl, en, de; nl kept"}},
      {"[Panel]\nLanguage=\nCue=color\n",
       PanelLanguage::Dutch,
       Cue::Colour,
       {"Panel/Language=\"\" not used: not one of nl, en, de; nl kept",
        "Panel/Cue=\"color\" not used: not one of colour, shape; colour kept"}},
      {"[Panel]\nLanguage=english\nCue=frames\n",
       PanelLanguage::Dutch,
       Cue::Colour,
       {"Panel/Language=\"english\" not used: not one of nl, en, de; nl kept",
        "Panel/Cue=\"frames\" not used: not one of colour, shape; colour kept"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    QTemporaryDir dir;
    std::vector<std::string> report;
    const PanelSettings s = LoadPanelSettings(WriteIni(dir, c.ini), &report);
    EXPECT_EQ(s.Language, c.language);
    EXPECT_EQ(s.cue, c.cue);
    EXPECT_EQ(report, c.report);
  }
  std::vector<std::string> report;
  const PanelSettings none = LoadPanelSettings("/nonexistent/Tarnex.ini", &report);
  EXPECT_EQ(none.Language, PanelLanguage::Dutch);
  EXPECT_EQ(none.cue, Cue::Colour);
  // Unlike LoadLinkSettings, this loader says nothing about a missing file, so the absence is not
  // reported twice.
  EXPECT_TRUE(report.empty());
}

// [Screen]: a factor or fit, a place or the centre; a bad value gets one
// line and leaves that key's default, the others still apply.
TEST(ScreenSettings, EachKeyItsValuesAndTheBadOnes) {
  const struct {
    const char* ini;
    double scale;
    bool fit;
    // Empty means not set, which differs from 0: Left=0 is a real place.
    std::optional<int> left, top;
    bool centre;
    std::vector<std::string> report;
  } cases[] = {
      {"[Panel]\nCue=shape\n", 1, false, {}, {}, false, {}},
      {"[Screen]\nScale=1.5\n", 1.5, false, {}, {}, false, {}},
      {"[Screen]\nScale= FIT \nLeft=0\nTop=-20\n", 1, true, 0, -20, false, {}},
      {"[Screen]\nScale=0.5\nCentre=yes\n", 0.5, false, {}, {}, true, {}},
      {"[Screen]\nScale=4\nCentre=false\n", 4, false, {}, {}, false, {}},
      {"[Screen]\nScale=4.01\nLeft=12px\n",
       1,
       false,
       {},
       {},
       false,
       {"Screen/Scale=\"4.01\" not used: not fit, nor a factor from 0.5 to 4 (like 1.5); 1 kept",
        "Screen/Left=\"12px\" not used: not a whole number of pixels; 60 kept"}},
      {"[Screen]\nScale=1,5\nTop=40000\nCentre=middle\n",
       1,
       false,
       {},
       {},
       false,
       {"Screen/Scale=\"1,5\" not used: not fit, nor a factor from 0.5 to 4 (like 1.5); 1 kept",
        "Screen/Top=\"40000\" not used: not a whole number of pixels; 0 kept",
        "Screen/Centre=\"middle\" not used: not one of no, yes, false, true; false kept"}},
      {"[Screen]\nScale=0.4\nCentre=true\nLeft=100\n",
       1,
       false,
       100,
       {},
       true,
       {"Screen/Scale=\"0.4\" not used: not fit, nor a factor from 0.5 to 4 (like 1.5); 1 kept",
        "Screen/Left and Screen/Top not used: Screen/Centre=true places the panel"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    QTemporaryDir dir;
    std::vector<std::string> report;
    const ScreenSettings s = LoadScreenSettings(WriteIni(dir, c.ini), &report);
    // Exact comparison of doubles holds because 0.5, 1, 1.5 and 4 have exact binary forms. The
    // limits belong to the range: 0.5 and 4 pass, 0.4 and 4.01 fall back to 1.
    EXPECT_EQ(s.Scale, c.scale);
    EXPECT_EQ(s.Fit, c.fit);
    // A refused Left leaves the optional empty, although the report names 60 as the value kept.
    // With Centre=true a valid Left=100 is still stored; only the report says it has no effect.
    EXPECT_EQ(s.Left, c.left);
    EXPECT_EQ(s.Top, c.top);
    EXPECT_EQ(s.Centre, c.centre);
    EXPECT_EQ(report, c.report);
  }
  EXPECT_FALSE(LoadScreenSettings("/nonexistent/Tarnex.ini").any());
}

// The [Panel] keys are known: the start-up report calls neither unknown,
// but a misspelt one is, with a hint.
TEST(PanelSettings, PanelKeysAreKnownAndMisspeltOnesAreNamed) {
  QTemporaryDir dir;
  std::vector<std::string> report;
  // Cue stands before any section header, so it is read as a bare key. Panel/Language and
  // Panel/language count as two keys, and only the second is reported.
  LoadLinkSettings(WriteIni(dir, "Cue=shape\n[Panel]\nLanguage=de\nCue=shape\nlanguage=en\n"),
                   &report);
  // The first line names the file that was read; the other two are the misplaced and the misspelt
  // key.
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[1], "Cue=\"shape\" not used: unknown key (it belongs in [Panel] as Cue)");
  EXPECT_EQ(report[2],
            "Panel/language=\"en\" not used: unknown key (section and key names are "
            "case-sensitive: Panel/Language)");
  // Counting to exactly 1 also catches a key listed twice, which a plain search would miss.
  for (const char* key : {"Panel/Language", "Panel/Cue"})
    EXPECT_EQ(std::count_if(KnownPanelKeys().begin(), KnownPanelKeys().end(),
                            [&](const SettingsKey& k) { return std::string(k.name) == key; }),
              1)
        << key;
}
