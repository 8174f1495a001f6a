// Collects the event-log lines written while it lives, and puts the
// previous sink back when it goes.
#pragma once

#include <string>
#include <vector>

#include "util/event_log.h"

class LogCapture {
 public:
  LogCapture() {
    m_previous = event_log::SetSink([this](const std::string& line) { m_lines.push_back(line); });
  }
  ~LogCapture() { event_log::SetSink(std::move(m_previous)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return m_lines; }
  // Lines that contain `text`.
  std::vector<std::string> matching(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : m_lines)
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }
  void clear() { m_lines.clear(); }

 private:
  std::vector<std::string> m_lines;
  event_log::Sink m_previous;
};
