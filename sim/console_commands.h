// The simulator's stdin commands, one per line, applied to the model. Kept
// free of I/O so that each command's effect can be tested as a table.
#pragma once

#include <string>
#include <string_view>

#include "sim/controller_model.h"

// Shown by `help` and at the end of --help.
inline constexpr const char* kConsoleHelp =
    "Commands on standard input, one per line:\n"
    "  start          press the machine's feed start key\n"
    "  stop           press the feed stop key: the feed stops where it is\n"
    "  spindle on     report the spindle running (spindle off: stopped)\n"
    "  error N        report error code N (0..255) until the panel clears it;\n"
    "                 N > 0 stops the feed and refuses starts, error 0 clears\n"
    "  wheel N        turn the hand wheel by N counts (negative: backwards);\n"
    "                 in feed mode Wiel the active axis moves 10 um (R: 0.1 deg) per count\n"
    "  silent         stop sending status frames (link loss on the panel)\n"
    "  resume         send normal 91-byte status frames again\n"
    "  length N       send status datagrams of N bytes (0..1024), cut or zero-padded\n"
    "  status         print the counters\n"
    "  help           print this list\n"
    "  quit           end the simulator\n"
    "End of input (stdin closed) leaves the simulator running; SIGINT and SIGTERM end it.\n";

enum class ConsoleAction {
  kNone,         // applied (or an empty line); message may say what happened
  kPrintStatus,  // print the counter summary
  kPrintHelp,    // print kConsoleHelp
  kQuit,         // end the program
  kRejected,     // unknown command or bad argument; message says why
};

struct ConsoleResult {
  ConsoleAction action = ConsoleAction::kNone;
  std::string message;
};

inline constexpr std::size_t kMaxStatusLength = 1024;

ConsoleResult RunConsoleCommand(ControllerModel& model, std::string_view line);
