// Publishes the panel's status to an MQTT broker. Read-only by design: it
// never subscribes, and nothing the broker sends reaches the panel.
//
// All network work (name look-up, connect, TLS, keep-alive, reconnect with
// back-off) runs on the publisher's own thread, which drives libmosquitto's
// network loop. The GUI thread only hands over finished JSON text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mqtt/discovery.h"
#include "mqtt/mqtt_settings.h"

struct mosquitto;
struct MosquittoApi;

class MqttPublisher {
 public:
  explicit MqttPublisher(MqttSettings settings);
  // Publishes online = false, disconnects and stops the thread.
  ~MqttPublisher();
  MqttPublisher(const MqttPublisher&) = delete;
  MqttPublisher& operator=(const MqttPublisher&) = delete;

  // Before start(): retained messages sent on every connect, ahead of the
  // online flag and the status (discovery configs, and empty ones that
  // clear configs of an earlier start).
  void setRetainedOnConnect(std::vector<RetainedMessage> messages) {
    m_onConnect = std::move(messages);
  }

  // Starts the network thread; false (with one log line) when the library
  // refuses the settings.
  bool start();

  // Any thread. Keeps `json` as the latest status and sends it now when
  // connected (queued to the network thread, never waiting on the network),
  // else on the next connect.
  void publishStatus(std::string json);
  // The same for the alarm history, on its own retained topic.
  void publishAlarms(std::string json);

  bool connected() const { return m_connected.load(); }

 private:
  enum class State { kStarting, kUp, kDown };
  static void OnConnect(mosquitto* mosq, void* self, int rc);
  static void OnDisconnect(mosquitto* mosq, void* self, int rc);

  void run();
  std::string whyDown(int rc) const;
  void setState(State state, const std::string& why);
  void publishLatestLocked();
  void publishAlarmsLocked();
  bool waitBackoff(int seconds);  // false when stopping

  MqttSettings m_settings;
  std::string m_statusTopic, m_onlineTopic, m_alarmsTopic, m_where;
  const MosquittoApi* m_api = nullptr;  // set by start()
  mosquitto* m_mosq = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_connected{false};
  std::atomic<bool> m_stopping{false};
  std::mutex m_mutex;  // m_latest, m_latestAlarms, and the order of publishes
  std::string m_latest;
  std::string m_latestAlarms;
  std::vector<RetainedMessage> m_onConnect;
  std::mutex m_stopMutex;
  std::condition_variable m_stopCv;
  State m_state = State::kStarting;  // network thread only
};
