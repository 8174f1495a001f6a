// The panel's command line: "H" and "ZeroAll" by position (read by
// FormCreate), plus --help and --version, which start nothing. Any other
// argument that starts with "-" is refused, so a mistyped option never
// starts a panel that talks to the machine.
#pragma once

#include <string>
#include <vector>

enum class CommandLineAction { Run, Help, Version, Refuse };

struct CommandLineChoice {
  CommandLineAction action = CommandLineAction::Run;
  std::string option;  // the refused argument
};

// The first argument that starts with "-" decides; without one the panel runs.
CommandLineChoice ParseCommandLine(const std::vector<std::string>& args);

// Usage, files and settings keys, for --help (stdout) and refusals (stderr).
std::string UsageText();
