// The panel's log is stderr (the journal under systemd): a start-up report,
// then one plain line per event, never one per frame. Each line reads
//   2026-12-16 08:10:01 tarnex: link lost
// with the local time. When stderr is the journal (JOURNAL_STREAM names its
// device and inode), the journal stamps the line itself and the line starts
// with its priority instead, as sd-daemon(3) reads it:
//   <4>tarnex: link lost
// Every line is printable text: control bytes and bytes that are not UTF-8
// are escaped (\xNN), and no line is longer than kMaxLineBytes.
// Tests swap the sink to read the lines back.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace event_log {

using Sink = std::function<void(const std::string& line)>;

// syslog's levels, the ones the panel uses (Critical only for Qt's fatal
// messages, which end the process).
enum class Priority { Critical = 2, Error = 3, Warning = 4, Info = 6 };

// With the newline.
inline constexpr std::size_t kMaxLineBytes = 4096;

// The name in front of every line ("tarnex", "tarnex-sim").
void SetProgramName(std::string_view name);

// Writes one line; a trailing newline is added.
void Write(std::string_view text);

// The same with the priority its sender knows (Qt's messages carry their
// own); the table below is not asked.
void Write(Priority priority, std::string_view text);

// Text with a layout of its own (a refusal with the usage, advice on how to
// run without a screen) to stderr as it is. Under the journal each of its
// lines gets `priority` in front and is made printable, and empty lines are
// left out: no line reaches the journal without a priority.
void WriteText(Priority priority, std::string_view text);

// printf-style convenience for the callers that build numbers into text.
void Writef(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Replaces where lines go (default: stderr) and returns the previous sink.
// An empty sink restores stderr.
Sink SetSink(Sink sink);

// "YYYY-MM-DD HH:MM:SS" of the local time now.
std::string TimeStamp();

// A line's priority, from what it says: a file that cannot be read or
// saved and a port that cannot be bound are errors; a lost link, a
// controller alarm, a setting or line left unused are warnings; the rest
// is information. One table, so that the callers only say what happened.
Priority PriorityOf(std::string_view text);

// `text` with control bytes (tab included) and bytes that are not valid
// UTF-8 written as \xNN, cut at a character boundary so that the result
// stays within maxBytes, with " [N more bytes]" at a cut.
std::string Printable(std::string_view text, std::size_t maxBytes);

// A value from a file for the log: quoted, printable, at most about 200
// bytes of it.
std::string Quoted(std::string_view value);

// Whether JOURNAL_STREAM's value ("DEVICE:INODE", decimal) names fd's file.
bool IsJournalStream(const char* journalStream, int fd);

// The line as written: stamped, or with the priority prefix for the journal.
std::string FormatLine(std::string_view program, std::string_view text, bool journal);
std::string FormatLine(std::string_view program, std::string_view text, bool journal,
                       Priority priority);

}  // namespace event_log
