// The panel's log is stderr (the journal under systemd): a start-up report,
// then one plain line per event, never one per frame. Each line reads
//   2026-12-16 08:10:01 tarnex: link lost
// with the local time. Tests swap the sink to read the lines back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace event_log {

using Sink = std::function<void(const std::string& line)>;

// The name in front of every line ("tarnex", "tarnex-sim").
void SetProgramName(std::string_view name);

// Writes one stamped line; a trailing newline is added.
void Write(std::string_view text);

// printf-style convenience for the callers that build numbers into text.
void Writef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where lines go (default: stderr) and returns the previous sink.
// An empty sink restores stderr.
Sink SetSink(Sink sink);

// "YYYY-MM-DD HH:MM:SS" of the local time now.
std::string TimeStamp();

}  // namespace event_log
