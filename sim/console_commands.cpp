/*
 * Turns one typed line into a call on the ControllerModel and a ConsoleResult that tells the
 * caller what to do or show next. The line is split into words, the first picks the command, and
 * the words after it must fit before the model is touched. Numbers are range-checked first too, so
 * a rejected argument leaves the model as it was. Printing and quitting are only requested through
 * the action, not done here.
 */
#include "sim/console_commands.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// The views point into `line`, so they are valid only as long as its text. Runs of separators
// yield no empty words, and '\r' counts as a separator, so a line that ended in CR LF gives "stop"
// and not "stop\r".
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) {
      ++pos;
    }
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') {
      ++pos;
    }
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
  return words;
}

// The whole word must be a number within [low, high].
std::optional<int64_t> ParseInt(std::string_view word, int64_t low, int64_t high) {
  int64_t value = 0;
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // std::from_chars takes a minus sign but no plus, so a leading '+' is stepped over: "+5" parses
  // as 5.
  if (!word.empty() && word.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  // `ec` catches a word without digits and a number beyond int64_t; `end != last` turns down
  // "12x", where parsing stops at the x.
  if (ec != std::errc() || end != last || first == last || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

ConsoleResult Rejected(std::string message) {
  return {ConsoleAction::kRejected, std::move(message)};
}

std::string StartText(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::kStarted: return "feed started";
    case StartOutcome::kNoAxis: return "start refused: no axis selected by the panel yet";
    case StartOutcome::kWheelMode: return "start refused: feed mode is Wiel (hand wheel)";
    case StartOutcome::kErrorRaised: return "start refused: an error is pending";
    case StartOutcome::kNoFeed: return "start refused: the feed of the active axis is 0";
    case StartOutcome::kBusy: return "start refused: a move is running";
  }
  return {};
}

}  // namespace

ConsoleResult RunConsoleCommand(ControllerModel& model, std::string_view line) {
  const std::vector<std::string_view> words = SplitWords(line);
  if (words.empty()) return {};
  const std::string_view command = words[0];
  const std::size_t args = words.size() - 1;

  auto oneNumber = [&](int64_t low, int64_t high) -> std::optional<int64_t> {
    return args == 1 ? ParseInt(words[1], low, high) : std::nullopt;
  };

  // With extra words these commands skip the block, so "stop now" ends as an unknown command and
  // does not stop the feed.
  if (args == 0) {
    if (command == "start") {
      const StartOutcome outcome = model.pressStartKey();
      // A refused start comes back as kRejected with its reason, though the model has by then
      // registered the key press and counted the request.
      return {outcome == StartOutcome::kStarted ? ConsoleAction::kNone : ConsoleAction::kRejected,
              StartText(outcome)};
    }
    if (command == "stop") {
      model.pressStopKey();
      return {ConsoleAction::kNone, "feed stopped"};
    }
    if (command == "silent") {
      model.setLinkFault(LinkFault::kSilent);
      return {ConsoleAction::kNone, "status frames stopped"};
    }
    if (command == "resume") {
      model.setLinkFault(LinkFault::kNone);
      return {ConsoleAction::kNone, "status frames resumed"};
    }
    if (command == "status") return {ConsoleAction::kPrintStatus, {}};
    if (command == "help") return {ConsoleAction::kPrintHelp, {}};
    if (command == "quit") return {ConsoleAction::kQuit, {}};
  }
  if (command == "spindle") {
    if (args == 1 && words[1] == "on") {
      model.setSpindleRunning(true);
      return {ConsoleAction::kNone, "spindle running"};
    }
    if (args == 1 && words[1] == "off") {
      model.setSpindleRunning(false);
      return {ConsoleAction::kNone, "spindle stopped"};
    }
    return Rejected("usage: spindle on|off");
  }
  if (command == "error") {
    const std::optional<int64_t> code = oneNumber(0, 255);
    if (!code) return Rejected("usage: error N (0..255)");
    model.raiseError(static_cast<uint8_t>(*code));
    return {ConsoleAction::kNone, "error code " + std::to_string(*code)};
  }
  if (command == "wheel") {
    const std::optional<int64_t> counts = oneNumber(-1000000, 1000000);
    if (!counts) return Rejected("usage: wheel N (-1000000..1000000)");
    model.turnWheel(static_cast<int32_t>(*counts));
    return {ConsoleAction::kNone, "wheel turned " + std::to_string(*counts)};
  }
  if (command == "length") {
    const std::optional<int64_t> length = oneNumber(0, static_cast<int64_t>(kMaxStatusLength));
    if (!length) return Rejected("usage: length N (0.." + std::to_string(kMaxStatusLength) + ")");
    const auto bytes = static_cast<std::size_t>(*length);
    // Asking for the normal size clears the fault, just as "resume" does; another length, 0
    // included, sets it.
    model.setLinkFault(bytes == kStatusFrameSize ? LinkFault::kNone : LinkFault::kLength, bytes);
    return {ConsoleAction::kNone, "status datagrams of " + std::to_string(bytes) + " bytes"};
  }
  return Rejected("unknown command '" + std::string(line) + "' (try help)");
}
