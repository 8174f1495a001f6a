/*
 * Turns panel state into the JSON texts that are published and decides when a status is worth
 * sending. TakeStatusSnapshot copies the panel's fields into a value that can be compared;
 * PublishPacer::due compares it with the last one let through, and StatusJson writes it out.
 * AlarmsJson builds the alarm list separately. The JSON is put together by hand, with text passed
 * through JsonString or fixed in the code.
 */
#include "mqtt/status_report.h"

#include <cstdio>
#include <ctime>

#include "machine/machine_rules.h"

StatusSnapshot TakeStatusSnapshot(const PanelState& s, uint8_t errorCode, const HourMeters& hours) {
  StatusSnapshot snap;
  // The order X, Y, Z, D, R, S has to match kAxes in StatusJson, which names the values by index.
  snap.positions = {s.Xval, s.Yval, s.Zval, s.Dval, s.Rval, s.Sval};
  snap.activeAxis = s.ActieveAs;
  snap.errorCode = errorCode;
  snap.linkUp = LinkUp(s);
  snap.spindleRunning = s.SpindelIsAan;
  snap.feedRunning = s.VoedingIsAan;
  snap.feedMode = s.VoedingMode;
  snap.coolantMode = s.KoelMode;
  snap.feedRate = s.VoedingSnelheid;
  snap.spindleMode = s.SpindelMode;
  snap.spindleDir = s.SpindelDir;
  snap.spindleBrake = s.SpindelBrake;
  snap.hours = hours;
  return snap;
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative, pass for a control
    // character and be escaped.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out += escaped;
        } else {
          out += c;  // UTF-8 passes through
        }
    }
  }
  return out + "\"";
}

namespace {
// Thousandths as a decimal number with three decimals, whatever the locale.
std::string Thousandths(int32_t value) {
  // Widened first: negating the lowest int32_t would overflow in 32 bits.
  const int64_t v = value;
  // The sign is printed apart, as -50 / 1000 is 0 and would lose it: -50 gives "-0.050".
  const int64_t magnitude = v < 0 ? -v : v;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%03lld", v < 0 ? "-" : "",
                static_cast<long long>(magnitude / 1000), static_cast<long long>(magnitude % 1000));
  return text;
}

std::string IsoTime(int64_t unixMs) {
  // Floored, so that a time before 1970 (a clock set wrong) stays well-formed.
  int64_t whole = unixMs / 1000, ms = unixMs % 1000;
  // Division rounds towards zero: -1 ms gives whole 0 and ms -1, turned here into second -1 and
  // 999 ms, or 1969-12-31T23:59:59.999Z.
  if (ms < 0) {
    ms += 1000;
    --whole;
  }
  const auto seconds = static_cast<std::time_t>(whole);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(ms));
  return text;
}

const char* Bool(bool b) { return b ? "true" : "false"; }
}  // namespace

// The order is the priority: without a link the other fields are not looked at, and an error hides
// a running feed.
const char* MachineState(const StatusSnapshot& snap) {
  if (!snap.linkUp) return "offline";
  if (snap.errorCode != 0) return "alarm";
  if (snap.feedRunning) return "moving";
  return "idle";
}

std::string StatusJson(const StatusSnapshot& snap, std::string_view machine, int64_t unixMs) {
  static constexpr const char* kAxes[] = {"X", "Y", "Z", "D", "R", "S"};
  std::string json = "{\"schema\":" + std::to_string(kStatusSchema);
  json += ",\"machine\":" + JsonString(machine);
  json += ",\"time\":" + JsonString(IsoTime(unixMs));
  json += ",\"positions\":{";
  for (std::size_t i = 0; i < snap.positions.size(); ++i) {
    if (i > 0) json += ',';
    json += std::string("\"") + kAxes[i] + "\":" + Thousandths(snap.positions[i]);
  }
  json += "},\"units\":{\"linear\":\"mm\",\"R\":\"degrees\"}";
  json += ",\"activeAxis\":";
  // Relies on AxX to AxS being consecutive in the order of kAxes; a value outside gives null.
  if (snap.activeAxis >= AxX && snap.activeAxis <= AxS)
    json += JsonString(kAxes[snap.activeAxis - AxX]);
  else
    json += "null";
  json += ",\"error\":{\"code\":" + std::to_string(snap.errorCode) +
          ",\"text\":" + JsonString(ErrorText(snap.errorCode)) + "}";
  json += std::string(",\"link\":") + (snap.linkUp ? "\"up\"" : "\"lost\"");
  json += std::string(",\"spindleRunning\":") + Bool(snap.spindleRunning);
  json += std::string(",\"feedRunning\":") + Bool(snap.feedRunning);
  json += ",\"feedMode\":" + JsonString(VoedingModeCaption(snap.feedMode));
  json += ",\"coolantMode\":" + JsonString(KoelModeCaption(snap.coolantMode));
  json += std::string(",\"state\":") + JsonString(MachineState(snap));
  json += ",\"feedRate\":" + std::to_string(snap.feedRate);
  // The spindle keys as they stand: speed I or II, direction, brake.
  json += std::string(",\"spindle\":{\"step\":") +
          (snap.spindleMode == spModeFast ? "\"II\"" : "\"I\"") +
          ",\"direction\":" + (snap.spindleDir == spDirReverse ? "\"reverse\"" : "\"normal\"") +
          ",\"brake\":" + Bool(snap.spindleBrake == spBrake) + "}";
  json += ",\"hours\":{\"panelOn\":" + std::to_string(snap.hours.panelOn) +
          ",\"linkUp\":" + std::to_string(snap.hours.linkUp) +
          ",\"spindle\":" + std::to_string(snap.hours.spindle) +
          ",\"feed\":" + std::to_string(snap.hours.feed) + "}";
  return json + "}";
}

std::string AlarmsJson(const std::deque<AlarmEntry>& entries) {
  std::string json = "[";
  // Back to front, so the last entry of the deque comes first in the array.
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    if (e != entries.rbegin()) json += ',';
    json += "{\"code\":" + std::to_string(e->code) + ",\"text\":" + JsonString(ErrorText(e->code)) +
            ",\"start\":" + JsonString(IsoTime(e->startMs));
    if (e->endMs) {
      // 12345 ms becomes the number 12.345, in seconds.
      const int64_t ms = *e->endMs - e->startMs;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%lld.%03lld", static_cast<long long>(ms / 1000),
                    static_cast<long long>(ms % 1000));
      json += ",\"end\":" + JsonString(IsoTime(*e->endMs)) +
              ",\"active\":false,\"duration\":" + seconds;
    } else {
      json += ",\"end\":null,\"active\":true,\"duration\":null";
    }
    json += '}';
  }
  return json + "]";
}

bool PublishPacer::due(const StatusSnapshot& snap, int64_t nowMs) {
  StatusSnapshot shown = snap;
  // The hour meters are left out of the comparison, so that their counting alone does not bring on
  // a message.
  shown.hours = {};
  if (m_last) {
    const int64_t since = nowMs - m_lastMs;
    // m_last stays as it is, so a change inside the gap is not lost: a later call still finds the
    // difference, unless the value has changed back by then.
    if (since < kMinGapMs) return false;
    if (shown == *m_last && since < kMaxGapMs) return false;
  }
  // Recorded as sent, so the caller has to publish after each true.
  m_last = shown;
  m_lastMs = nowMs;
  return true;
}
