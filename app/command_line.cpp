/*
 * Turns the arguments into one decision and builds the help text. The parser walks the arguments
 * once and stops at the first that starts with a dash; words before it are passed over here, since
 * they count by position elsewhere. The help text joins fixed lines with the file-name constants
 * and the settings table, so those parts follow the names the program itself uses.
 */
#include "app/command_line.h"

#include <iterator>

#include "core/u_panel.h"
#include "link/settings.h"

CommandLineChoice ParseCommandLine(const std::vector<std::string>& args) {
  for (auto arg = args.begin(); arg != args.end(); ++arg) {
    // The empty test comes first because an empty argument has no first character to look at.
    if (arg->empty() || (*arg)[0] != '-') continue;
    if (*arg == "--help" || *arg == "-h") return {CommandLineAction::Help, {}, {}};
    if (*arg == "--version" || *arg == "-v") return {CommandLineAction::Version, {}, {}};
    if (*arg == "--check") {
      const auto next = std::next(arg);
      // Searching backwards from position 0 tests the first character alone. An empty argument
      // passes, so it becomes a FILE with an empty name, not a missing one.
      if (next != args.end() && next->rfind('-', 0) != 0)
        return {CommandLineAction::Check, {}, *next};
      return {CommandLineAction::Check, {}, {}};
    }
    return {CommandLineAction::Refuse, *arg, {}};
  }
  return {};
}

std::string UsageText() {
  std::string text =
      "Usage: tarnex [H [ZeroAll]]\n"
      "       tarnex -h | --help | -v | --version\n"
      "       tarnex --check [FILE]\n"
      "\n"
      "The operator panel of the Tarnex milling machine.\n"
      "\n"
      "Arguments, by position and exact spelling:\n"
      "  H          first: hide the mouse pointer over the panel\n"
      "  ZeroAll    second: zero all six axes shortly after start\n"
      "             (to zero without hiding, give any other first argument: tarnex x ZeroAll)\n"
      "\n"
      "Options, which start nothing:\n"
      "  -h, --help      this text\n"
      "  -v, --version   the version\n"
      "  --check [FILE]  read FILE, or the Tarnex.ini the panel would read, as the panel\n"
      "                  does at start; show every key's value and where it came from\n"
      "                  and what is not used; exit code 0 when all is used, else 1\n"
      "\n"
      "Files in the working folder:\n"
      "  Tarnex.ini                  settings, below; without it the built-in defaults\n"
      "  " +
      std::string(DataFileName) +
      "                    the fifteen save slots\n"
      "  " +
      std::string(CalFileName) +
      "          steps per micrometre of Y, D and S\n"
      "  sp_normal.bmp sp_black.bmp sp_red.bmp   spindle-direction pictures\n"
      "  click.mp3 ding.mp3          sounds\n"
      "\n"
      "Settings keys (Tarnex.ini):\n";
  std::string section;
  for (const SettingsKey& key : AllSettingsKeys()) {
    const std::string name = key.name;
    const std::string group = name.substr(0, name.find('/'));
    // A heading is written when the group changes, so the keys of one group must stand together in
    // the table or their heading repeats.
    if (group != section) {
      section = group;
      text += "  [" + section + "]\n";
    }
    std::string line = "    " + name.substr(name.find('/') + 1);
    // Pads to 18 columns but also cuts: after the four spaces, a key name must stay under 14
    // characters to keep a gap before its meaning.
    line.resize(18, ' ');
    text += line + key.meaning + "\n";
  }
  text +=
      "\nThe log (start-up report and events) goes to stderr; under systemd each line\n"
      "carries its priority for the journal (journalctl -p warning).\n";
  return text;
}
