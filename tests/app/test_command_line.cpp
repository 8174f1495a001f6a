/*
 * Checks how arguments become an action and that the usage text covers the settings. Two tests run
 * tables of argument lists through ParseCommandLine and compare the action plus one more field,
 * the refused option or the file to check. The other two search UsageText() for fixed words and
 * for the keys the settings code lists, so a key added there but not to the usage text fails here.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/command_line.h"
#include "link/settings.h"

TEST(CommandLine, FirstDashArgumentDecides) {
  using A = CommandLineAction;
  // Arguments without a leading dash are passed over, and whatever follows the first dashed one is
  // ignored: "-x", "--help" refuses "-x". Spelling and case must match in full, so "-hv" and "-V"
  // are refused.
  const struct {
    std::vector<std::string> args;
    A action;
    const char* refused;
  } cases[] = {
      {{}, A::Run, ""},
      {{"H", "ZeroAll"}, A::Run, ""},
      {{"x", "ZeroAll", "more"}, A::Run, ""},
      {{"--help"}, A::Help, ""},
      {{"H", "ZeroAll", "--help"}, A::Help, ""},
      {{"--version"}, A::Version, ""},
      {{"--version", "--help"}, A::Version, ""},
      {{"-h"}, A::Help, ""},
      {{"H", "-v"}, A::Version, ""},
      {{"-v", "-h"}, A::Version, ""},
      {{"-x"}, A::Refuse, "-x"},
      {{"H", "-reverse"}, A::Refuse, "-reverse"},
      {{"--helpp"}, A::Refuse, "--helpp"},
      {{"-hv"}, A::Refuse, "-hv"},
      {{"-V"}, A::Refuse, "-V"},
      {{"-"}, A::Refuse, "-"},
      {{"-x", "--help"}, A::Refuse, "-x"},
  };
  for (const auto& c : cases) {
    const CommandLineChoice choice = ParseCommandLine(c.args);
    const std::string label = c.args.empty() ? "<none>" : c.args.back();
    EXPECT_EQ(choice.action, c.action) << label;
    EXPECT_EQ(choice.option, c.refused) << label;
  }
}

// --check takes the argument after it as its FILE, unless that is an
// option; without one it checks the file the panel would read.
TEST(CommandLine, CheckTakesTheFileAfterIt) {
  using A = CommandLineAction;
  // An empty argument still counts as a file: "--check", "" expects an empty string, not nullopt.
  const struct {
    std::vector<std::string> args;
    A action;
    std::optional<std::string> file;
  } cases[] = {
      {{"--check"}, A::Check, std::nullopt},
      {{"--check", "a.ini"}, A::Check, "a.ini"},
      {{"H", "--check", "/etc/tarnex/Tarnex.ini"}, A::Check, "/etc/tarnex/Tarnex.ini"},
      {{"--check", "a.ini", "b.ini"}, A::Check, "a.ini"},
      {{"--check", "--help"}, A::Check, std::nullopt},
      {{"--check", ""}, A::Check, ""},
      {{"a.ini", "--check"}, A::Check, std::nullopt},
      {{"--help", "--check", "a.ini"}, A::Help, std::nullopt},
      {{"--check=a.ini"}, A::Refuse, std::nullopt},
      {{"-check"}, A::Refuse, std::nullopt},
  };
  for (const auto& c : cases) {
    const CommandLineChoice choice = ParseCommandLine(c.args);
    std::string label;
    for (const std::string& arg : c.args) label += "'" + arg + "' ";
    EXPECT_EQ(choice.action, c.action) << label;
    EXPECT_EQ(choice.file, c.file) << label;
  }
}

TEST(CommandLine, UsageNamesArgumentsFilesAndEverySettingsKey) {
  const std::string usage = UsageText();
  for (const char* word :
       {"[H [ZeroAll]]", "--check [FILE]", "Tarnex.ini", "Data.txt", "YDS-calibratie.txt",
        "sp_normal.bmp", "click.mp3", "ding.mp3", "[Link]", "[Mqtt]"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  for (const SettingsKey& key : KnownSettingsKeys()) {
    const std::string name = key.name;
    // The part after the slash is searched with four spaces before it and one after, so a longer
    // key containing it does not match. Without a slash, npos + 1 wraps to 0 and the whole name is
    // used.
    EXPECT_NE(usage.find("    " + name.substr(name.find('/') + 1) + " "), std::string::npos)
        << name;
  }
}

TEST(CommandLine, UsageNamesThePanelKeys) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("[Panel]"), std::string::npos);
  for (const SettingsKey& key : KnownPanelKeys()) {
    const std::string name = key.name;
    EXPECT_NE(usage.find("    " + name.substr(name.find('/') + 1) + " "), std::string::npos)
        << name;
  }
}
