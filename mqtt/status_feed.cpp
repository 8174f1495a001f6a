/*
 * Samples the panel on a timer and passes it to the publisher as JSON: the alarm history when its
 * revision changed, the status when the pacer says it is due.
 */
#include "mqtt/status_feed.h"

#include <QDateTime>

#include "machine/shop_records.h"
#include "mqtt/mqtt_publisher.h"
#include "panel/panel.h"

StatusFeed::StatusFeed(const Panel& panel, MqttPublisher& publisher, std::string machine)
    : m_panel(panel), m_publisher(publisher), m_machine(std::move(machine)) {
  m_clock.start();
  m_timer.setInterval(kSampleMs);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
}

void StatusFeed::start() {
  sample();
  m_timer.start();
}

void StatusFeed::sample() {
  const ShopRecords& records = m_panel.records();
  // At most one alarm message per sample, however fast the code changes.
  if (m_alarmRevision != records.alarmRevision) {
    // m_alarmRevision starts unset, so the first sample hands over the history even when it is
    // empty.
    m_alarmRevision = records.alarmRevision;
    m_publisher.publishAlarms(AlarmsJson(records.alarms.Entries()));
  }
  const StatusSnapshot snap =
      TakeStatusSnapshot(m_panel.state(), m_panel.shownErrorCode(), records.hours.Meters());
  if (!m_pacer.due(snap, m_clock.elapsed())) return;
  m_publisher.publishStatus(StatusJson(snap, m_machine, QDateTime::currentMSecsSinceEpoch()));
}
