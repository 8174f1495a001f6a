#include "util/event_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace event_log {
namespace {

// Audio and MQTT threads may log too: one mutex keeps lines whole.
std::mutex g_mutex;
std::string g_name = "tarnex";
Sink g_sink;

}  // namespace

void SetProgramName(std::string_view name) {
  std::lock_guard lock(g_mutex);
  g_name = name;
}

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, n);
}

void Write(std::string_view text) {
  std::string line = TimeStamp();
  std::lock_guard lock(g_mutex);
  line += ' ';
  line += g_name;
  line += ": ";
  line += text;
  if (g_sink) {
    g_sink(line);
    return;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void Writef(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::vector<char> text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  Write(std::string_view(text.data(), n > 0 ? static_cast<size_t>(n) : 0));
}

Sink SetSink(Sink sink) {
  std::lock_guard lock(g_mutex);
  return std::exchange(g_sink, std::move(sink));
}

}  // namespace event_log
