// Glue on the GUI thread: samples the panel's status and alarm history,
// paces them and hands finished JSON to the publisher's thread.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>

#include "mqtt/status_report.h"

class Panel;
class MqttPublisher;

class StatusFeed {
 public:
  static constexpr int kSampleMs = 100;

  StatusFeed(const Panel& panel, MqttPublisher& publisher, std::string machine);
  void start();  // samples every kSampleMs from the event loop
  void sample();

 private:
  const Panel& m_panel;
  MqttPublisher& m_publisher;
  std::string m_machine;
  PublishPacer m_pacer;
  std::optional<uint64_t> m_alarmRevision;  // of the history last handed over
  QElapsedTimer m_clock;
  QTimer m_timer;
};
