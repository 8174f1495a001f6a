// The panel's command line: "H" and "ZeroAll" by position (read by
// FormCreate), plus --help, --version and --check [FILE], which start
// nothing. Any other
// argument that starts with "-" is refused, so a mistyped option never
// starts a panel that talks to the machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class CommandLineAction { Run, Help, Version, Check, Refuse };

struct CommandLineChoice {
  CommandLineAction action = CommandLineAction::Run;
  std::string option;               // the refused argument
  std::optional<std::string> file;  // --check's FILE; none: the one the panel would read
};

// The first argument that starts with "-" decides; without one the panel
// runs. --check takes the argument after it as its FILE unless that starts
// with "-".
CommandLineChoice ParseCommandLine(const std::vector<std::string>& args);

// Usage, files and settings keys, for --help (stdout) and refusals (stderr).
std::string UsageText();
