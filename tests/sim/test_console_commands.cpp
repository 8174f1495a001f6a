// The stdin commands as a table: each line on a fresh model, then what it did.
#include <gtest/gtest.h>

#include <string>

#include "sim/console_commands.h"
#include "sim/controller_model.h"

namespace {

// The part of the model that console commands change.
struct Observed {
  // The defaults describe an untouched model, so a default-made Observed is the expected result
  // for a line that changes nothing.
  bool spindle = false;
  uint8_t error = 0;
  int32_t wheel = 0;
  LinkFault fault = LinkFault::kNone;
  std::size_t length = kStatusFrameSize;
  friend bool operator==(const Observed&, const Observed&) = default;
};

Observed Observe(const ControllerModel& m) {
  return {m.spindleRunning(), m.errorCode(), m.status().handwiel, m.linkFault(), m.statusLength()};
}

// Lets a failed comparison print the values. The error is turned into an int because a uint8_t
// would be printed as a character.
std::ostream& operator<<(std::ostream& os, const Observed& o) {
  return os << "{spindle " << o.spindle << ", error " << int{o.error} << ", wheel " << o.wheel
            << ", fault " << static_cast<int>(o.fault) << ", length " << o.length << "}";
}

// The rows pin the accepted ranges at their edges: 1000000 is the largest wheel turn, 1024 the
// longest length, and 256 is too much for an error code. A rejected line must leave the model as
// it was. Extra blanks and a trailing carriage return do no harm, while a wrong capital or a
// surplus word does.
TEST(ConsoleCommands, EachLineHasItsEffect) {
  using A = ConsoleAction;
  using F = LinkFault;
  const Observed idle;
  struct Case {
    const char* line;
    ConsoleAction action;
    Observed after;
  };
  // clang-format off
  const Case cases[] = {
      {"",                A::kNone,        idle},
      {"   ",             A::kNone,        idle},
      {"spindle on",      A::kNone,        {true,  0,   0, F::kNone,   91}},
      {"spindle  on \r",  A::kNone,        {true,  0,   0, F::kNone,   91}},
      {"spindle off",     A::kNone,        idle},
      {"spindle",         A::kRejected,    idle},
      {"spindle up",      A::kRejected,    idle},
      {"error 5",         A::kNone,        {false, 5,   0, F::kNone,   91}},
      {"error +200",      A::kNone,        {false, 200, 0, F::kNone,   91}},
      {"error 0",         A::kNone,        idle},
      {"error 256",       A::kRejected,    idle},
      {"error -1",        A::kRejected,    idle},
      {"error 5x",        A::kRejected,    idle},
      {"error",           A::kRejected,    idle},
      {"error 5 6",       A::kRejected,    idle},
      {"wheel -3",        A::kNone,        {false, 0,  -3, F::kNone,   91}},
      {"wheel 1000000",   A::kNone,        {false, 0, 1000000, F::kNone, 91}},
      {"wheel 1000001",   A::kRejected,    idle},
      {"wheel",           A::kRejected,    idle},
      {"silent",          A::kNone,        {false, 0,   0, F::kSilent, 91}},
      {"resume",          A::kNone,        idle},
      {"length 40",       A::kNone,        {false, 0,   0, F::kLength, 40}},
      {"length 0",        A::kNone,        {false, 0,   0, F::kLength,  0}},
      {"length 1024",     A::kNone,        {false, 0,   0, F::kLength, 1024}},
      {"length 91",       A::kNone,        idle},
      {"length 1025",     A::kRejected,    idle},
      {"status",          A::kPrintStatus, idle},
      {"help",            A::kPrintHelp,   idle},
      {"quit",            A::kQuit,        idle},
      {"  quit  ",        A::kQuit,        idle},
      {"Quit",            A::kRejected,    idle},
      {"quit now",        A::kRejected,    idle},
      {"fly",             A::kRejected,    idle},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line '") + c.line + "'");
    ControllerModel model;
    const ConsoleResult result = RunConsoleCommand(model, c.line);
    EXPECT_EQ(result.action, c.action);
    // "length 91" ends up idle because a full-size frame is no fault, and "error 0" because 0
    // means no error.
    EXPECT_EQ(Observe(model), c.after);
    if (c.action == A::kRejected) {
      EXPECT_FALSE(result.message.empty()) << "says why";
    }
  }
}

// The steps share one model, so their order matters: each start is judged by what the lines before
// it left behind.
TEST(ConsoleCommands, StartAndStopPressTheMachinesFeedKeys) {
  struct Step {
    const char* line;
    ConsoleAction action;
    bool running;
  };
  // clang-format off
  const Step steps[] = {
      {"start",   ConsoleAction::kRejected, false},  // no axis from the panel yet
      {nullptr,   ConsoleAction::kNone,     false},  // a frame selects X
      {"start",   ConsoleAction::kNone,     true},
      {"start",   ConsoleAction::kRejected, true},   // a move runs: it goes on
      {"stop",    ConsoleAction::kNone,     false},
      {"error 5", ConsoleAction::kNone,     false},
      {"start",   ConsoleAction::kRejected, false},
  };
  // clang-format on
  ControllerModel model;
  for (const Step& step : steps) {
    // A step without a line stands for a frame from the panel. It names an axis, a target and a
    // feed but asks for no start, so the model can then be started by its own key.
    if (!step.line) {
      CommandFrame f;
      f.axis = kSimX;
      f.target = 5000;
      f.feed = 100;
      model.apply(f);
      continue;
    }
    SCOPED_TRACE(step.line);
    EXPECT_EQ(RunConsoleCommand(model, step.line).action, step.action);
    EXPECT_EQ(model.feedRunning(), step.running);
  }
  // Refused starts count as requests too: four start lines, of which only the one after the frame
  // succeeds. The others fail for lack of an axis, for a running move and for a pending error.
  EXPECT_EQ(model.counters().startRequests, 4u);
  EXPECT_EQ(model.counters().startsRefused, 3u);
}

TEST(ConsoleCommands, HelpNamesEveryCommand) {
  // Searched as literal text, so the help must spell the arguments this way too, such as "error
  // N".
  for (const char* command : {"start", "stop", "spindle on", "error N", "wheel N", "silent",
                              "resume", "length N", "status", "help", "quit"}) {
    EXPECT_NE(std::string(kConsoleHelp).find(command), std::string::npos) << command;
  }
}

}  // namespace
