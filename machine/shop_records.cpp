// Hour meters and alarm history: counting on the tick, the alarm list of
// the diagnose window.
#include "machine/shop_records.h"

#include <QtGlobal>
#include <cstdio>
#include <ctime>
#include <memory>

#include "core/shown_text.h"
#include "machine/machine_handlers.h"
#include "machine/machine_rules.h"

std::shared_ptr<ShopRecords> NewShopRecords() { return std::make_shared<ShopRecords>(); }

bool RecordFile::mayWrite(int64_t nowMs, bool atStop) const {
  if (unread) return false;
  if (atStop) return true;
  return !writing && (!triedMs || nowMs - *triedMs >= kSaveGapMs);
}

std::string FormatDuration(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[40];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

namespace {
std::tm LocalTime(int64_t unixMs) {
  // Floor, also before 1970.
  const auto seconds =
      static_cast<std::time_t>(unixMs >= 0 ? unixMs / 1000 : -((-unixMs + 999) / 1000));
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}
}  // namespace

std::string AlarmLine(const AlarmEntry& e) {
  const std::tm start = LocalTime(e.startMs);
  char text[160];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d - ", start.tm_year + 1900,
                        start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min, start.tm_sec);
  if (e.endMs) {
    const std::tm end = LocalTime(*e.endMs);
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02d:%02d:%02d  %8s",
                       end.tm_hour, end.tm_min, end.tm_sec,
                       FormatDuration((*e.endMs - e.startMs) / 1000).c_str());
  } else {
    //: LbxAlarmen
    const std::string active = ShownWords(QT_TRANSLATE_NOOP("Panel", "actief"));
    n +=
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%-18s", active.c_str());
  }
  std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "  %3u ",
                static_cast<unsigned>(e.code));
  // The list is the only place the core writes error texts for the screen:
  // composed here in the panel's language, the log and MQTT keep Dutch.
  return text + ShownWords(ErrorText(e.code).c_str());
}

void MachineHandlers::CountShopRecords() {
  ShopRecords& r = *m_records;
  const int64_t now = MonotonicMs();
  // Spindle and feed as the controller last reported them: only while it
  // is heard from.
  const bool linkUp = LinkUp(s);
  if (r.lastCountMs)
    r.hours.Add(now - *r.lastCountMs, linkUp, linkUp && s.SpindelIsAan, linkUp && s.VoedingIsAan);
  r.lastCountMs = now;
  showHourMeters();
  // Here rather than per frame: a controller that garbles its error code
  // costs one list a tick, not one a datagram.
  if (r.alarmsShownRevision != r.alarmRevision) showAlarms();
}

void MachineHandlers::ObserveAlarm(uint8_t code) {
  ShopRecords& r = *m_records;
  if (r.alarms.Observe(code, UnixMs())) ++r.alarmRevision;
}

void MachineHandlers::showHourMeters() {
  const HourMeters& m = m_records->hours.Meters();
  auto& dv = v.diagnose;
  for (auto [box, seconds] : {std::pair{&dv.TbxUrenAan, m.panelOn},
                              {&dv.TbxUrenLink, m.linkUp},
                              {&dv.TbxUrenSpindel, m.spindle},
                              {&dv.TbxUrenVoeding, m.feed}}) {
    std::string text = FormatDuration(seconds);
    if (*box != text) *box = std::move(text);
  }
}

void MachineHandlers::showAlarms() {
  m_records->alarmsShownRevision = m_records->alarmRevision;
  const auto& entries = m_records->alarms.Entries();
  auto& list = v.diagnose.LbxAlarmen;
  list.clear();
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) list.push_back(AlarmLine(*e));
}
