/*
 * Keeps one MQTT connection alive on its own thread and sends the latest status and alarm texts
 * over it as retained messages. start() loads libmosquitto, configures the client and starts
 * run(), which connects, drives the library's loop and backs off between attempts. OnConnect is
 * called from inside that loop. publishStatus and publishAlarms store their text under m_mutex and
 * send it only while connected; OnConnect sends whatever is stored, so a text handed over while
 * offline still goes out. The destructor ends the thread before it destroys the client.
 */
#include "mqtt/mqtt_publisher.h"

#include <dlfcn.h>
#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "util/event_log.h"

namespace {
constexpr int kQos = 1;
constexpr int kLoopTimeoutMs = 250;  // also the longest a stop waits for the loop
constexpr int kMaxBackoffS = 30;

// libmosquitto, and the TLS library it brings, are loaded only by a panel
// that publishes: the others neither map them nor pay for them at start.
constexpr const char* kLibrary = "libmosquitto.so.1";

// clang-format off
#define TARNEX_MOSQUITTO_FUNCTIONS(X)                                   \
  X(mosquitto_lib_init) X(mosquitto_strerror) X(mosquitto_connack_string) \
  X(mosquitto_new) X(mosquitto_destroy) X(mosquitto_threaded_set)        \
  X(mosquitto_will_set) X(mosquitto_username_pw_set) X(mosquitto_tls_set) \
  X(mosquitto_connect_callback_set) X(mosquitto_disconnect_callback_set)  \
  X(mosquitto_connect_async) X(mosquitto_reconnect_async)                \
  X(mosquitto_loop) X(mosquitto_publish) X(mosquitto_disconnect)
// clang-format on

}  // namespace

// The library's functions, found by name once it is loaded.
struct MosquittoApi {
// decltype takes each signature from mosquitto.h without calling the function, so nothing here
// makes the program need the library at link time.
#define TARNEX_MOSQUITTO_MEMBER(name) decltype(&::name) name = nullptr;
  TARNEX_MOSQUITTO_FUNCTIONS(TARNEX_MOSQUITTO_MEMBER)
#undef TARNEX_MOSQUITTO_MEMBER
};

namespace {

// Loads and sets up the library once per process; nullptr, and *error
// set, when it cannot.
const MosquittoApi* Mosquitto(std::string* error) {
  // Set at most once, by the initialiser of api below, so each later call after a failed load
  // reports the same text.
  static std::string loadError;
  // A function-local static: the first caller runs the lambda, concurrent callers wait for it, and
  // a failed load is not tried again in this process.
  static const MosquittoApi* const api = []() -> const MosquittoApi* {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      loadError = std::string("cannot load ") + kLibrary + ": " + (why ? why : "unknown error");
      return nullptr;
    }
    static MosquittoApi loaded;
#define TARNEX_MOSQUITTO_LOAD(name)                                            \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, #name)); \
  if (!loaded.name) {                                                          \
    loadError = std::string(kLibrary) + " has no " #name;                      \
    return nullptr;                                                            \
  }
    TARNEX_MOSQUITTO_FUNCTIONS(TARNEX_MOSQUITTO_LOAD)
#undef TARNEX_MOSQUITTO_LOAD
    loaded.mosquitto_lib_init();
    return &loaded;
  }();
  if (!api && error) *error = loadError;
  return api;
}

// Works only once Mosquitto() has succeeded, as the last line uses its table unchecked. For
// MOSQ_ERR_ERRNO call it straight after the failure, before another call changes errno.
std::string Reason(int rc) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  if (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE)
    return "TLS failed: the broker's certificate is not signed by CaFile or does not name the "
           "host, or the broker refused the client certificate";
  return Mosquitto(nullptr)->mosquitto_strerror(rc);
}
}  // namespace

MqttPublisher::MqttPublisher(MqttSettings settings) : m_settings(std::move(settings)) {
  m_statusTopic = m_settings.statusTopic();
  m_onlineTopic = m_settings.onlineTopic();
  m_alarmsTopic = m_settings.alarmsTopic();
  m_where = m_settings.Host + ":" + std::to_string(m_settings.Port);
}

MqttPublisher::~MqttPublisher() {
  if (m_mosq) {
    // Set before anything else, so that OnDisconnect logs no lost connection and run() leaves its
    // loops.
    m_stopping = true;
    {
      const std::lock_guard lock(m_mutex);
      // A broker drops the will on a regular disconnect, so the retained flag has to be turned to
      // false by hand. The mutex puts this after the "true" of an OnConnect in progress.
      if (m_connected)
        m_api->mosquitto_publish(m_mosq, nullptr, m_onlineTopic.c_str(), 5, "false", kQos, true);
    }
    m_api->mosquitto_disconnect(m_mosq);
    {
      // Notifying under the mutex closes the gap between waitBackoff testing m_stopping and
      // falling asleep; without it the wake-up could be missed and join() would wait out the
      // back-off, up to 30 s.
      const std::lock_guard lock(m_stopMutex);
      m_stopCv.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
    m_api->mosquitto_destroy(m_mosq);
  }
}

bool MqttPublisher::start() {
  const MqttSettings& s = m_settings;
  std::string loadError;
  m_api = Mosquitto(&loadError);
  if (!m_api) {
    event_log::Writef("MQTT: not publishing to %s: %s", m_where.c_str(), loadError.c_str());
    return false;
  }
  const char* tls = s.CaFile.empty()     ? "no TLS"
                    : s.CertFile.empty() ? "TLS"
                                         : "TLS with client certificate";
  event_log::Writef("MQTT: publishing status to %s as %s, client id %s (%s, user %s, password %s)",
                    m_where.c_str(), m_statusTopic.c_str(),
                    s.ClientId.empty() ? "(random)" : s.ClientId.c_str(), tls,
                    s.Username.empty() ? "none" : "set", s.Password.empty() ? "unset" : "set");
  if (!s.tlsFilesMatch()) {
    event_log::Writef("MQTT: not publishing: CertFile and KeyFile go together, and with CaFile");
    return false;
  }
  m_mosq = m_api->mosquitto_new(s.ClientId.empty() ? nullptr : s.ClientId.c_str(), true, this);
  int rc = m_mosq ? MOSQ_ERR_SUCCESS : MOSQ_ERR_NOMEM;
  // Our own thread drives the loop: the library must lock for it.
  if (rc == MOSQ_ERR_SUCCESS) rc = m_api->mosquitto_threaded_set(m_mosq, true);
  // The will has to be set before connecting: the broker publishes it when the panel vanishes
  // without a disconnect. 5 is the length of "false" without its terminator.
  if (rc == MOSQ_ERR_SUCCESS)
    rc = m_api->mosquitto_will_set(m_mosq, m_onlineTopic.c_str(), 5, "false", kQos, true);
  if (rc == MOSQ_ERR_SUCCESS && !s.Username.empty())
    rc = m_api->mosquitto_username_pw_set(m_mosq, s.Username.c_str(),
                                          s.Password.empty() ? nullptr : s.Password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && !s.CaFile.empty())
    rc = m_api->mosquitto_tls_set(m_mosq, s.CaFile.c_str(), nullptr,
                                  s.CertFile.empty() ? nullptr : s.CertFile.c_str(),
                                  s.KeyFile.empty() ? nullptr : s.KeyFile.c_str(), nullptr);
  if (rc != MOSQ_ERR_SUCCESS) {
    event_log::Writef("MQTT: not publishing: %s", Reason(rc).c_str());
    if (m_mosq) m_api->mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    return false;
  }
  m_api->mosquitto_connect_callback_set(m_mosq, &MqttPublisher::OnConnect);
  m_api->mosquitto_disconnect_callback_set(m_mosq, &MqttPublisher::OnDisconnect);
  m_thread = std::thread([this] { run(); });
  return true;
}

void MqttPublisher::publishStatus(std::string json) {
  const std::lock_guard lock(m_mutex);
  m_latest = std::move(json);
  if (m_connected) publishLatestLocked();
}

void MqttPublisher::publishAlarms(std::string json) {
  const std::lock_guard lock(m_mutex);
  m_latestAlarms = std::move(json);
  if (m_connected) publishAlarmsLocked();
}

void MqttPublisher::publishAlarmsLocked() {
  // Nothing handed over yet. Sending it anyway would clear the retained message, as an empty
  // retained payload does.
  if (m_latestAlarms.empty()) return;
  m_api->mosquitto_publish(m_mosq, nullptr, m_alarmsTopic.c_str(),
                           static_cast<int>(m_latestAlarms.size()), m_latestAlarms.data(), kQos,
                           true);
}

void MqttPublisher::publishLatestLocked() {
  if (m_latest.empty()) return;
  m_api->mosquitto_publish(m_mosq, nullptr, m_statusTopic.c_str(),
                           static_cast<int>(m_latest.size()), m_latest.data(), kQos, true);
}

void MqttPublisher::OnConnect(mosquitto* mosq, void* self, int rc) {
  auto* p = static_cast<MqttPublisher*>(self);
  if (rc != 0) {
    // Logged first, so that the broker's own reason wins: a further kDown from OnDisconnect or
    // run() is no change of state.
    p->setState(State::kDown,
                std::string("refused by the broker: ") + p->m_api->mosquitto_connack_string(rc));
    return;
  }
  // Held to the end: a publishStatus on another thread either stores its text before, and it goes
  // out here, or waits and sends after it. An older status can't overtake a newer one.
  const std::lock_guard lock(p->m_mutex);
  for (const RetainedMessage& m : p->m_onConnect)
    p->m_api->mosquitto_publish(mosq, nullptr, m.topic.c_str(), static_cast<int>(m.payload.size()),
                                m.payload.data(), kQos, true);
  p->m_api->mosquitto_publish(mosq, nullptr, p->m_onlineTopic.c_str(), 4, "true", kQos, true);
  p->m_connected = true;
  p->publishLatestLocked();
  p->publishAlarmsLocked();
  p->setState(State::kUp, "");
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int rc) {
  auto* p = static_cast<MqttPublisher*>(self);
  p->m_connected = false;
  // rc 0 stands for a disconnect the client asked for; when not stopping it is reported as a lost
  // connection instead of as no error.
  if (!p->m_stopping) p->setState(State::kDown, p->whyDown(rc == 0 ? MOSQ_ERR_CONN_LOST : rc));
}

std::string MqttPublisher::whyDown(int rc) const {
  std::string why = Reason(rc);
  // With TLS 1.3 a broker refuses a missing client certificate only after
  // the handshake: all the client sees is the connection going away.
  if (rc == MOSQ_ERR_CONN_LOST && m_state != State::kUp && !m_settings.CaFile.empty() &&
      m_settings.CertFile.empty())
    why += " Does the broker ask for a client certificate (CertFile, KeyFile)?";
  return why;
}

void MqttPublisher::setState(State state, const std::string& why) {
  // Only changes are logged: a broker that stays away for an hour costs one line, not one per
  // attempt.
  if (state == m_state) return;
  if (state == State::kUp) {
    event_log::Writef("MQTT: connected to %s", m_where.c_str());
  } else if (m_state == State::kUp) {
    event_log::Writef("MQTT: connection to %s lost (%s); reconnecting", m_where.c_str(),
                      why.c_str());
  } else {
    event_log::Writef("MQTT: cannot connect to %s (%s); retrying", m_where.c_str(), why.c_str());
  }
  m_state = state;
}

bool MqttPublisher::waitBackoff(int seconds) {
  std::unique_lock lock(m_stopMutex);
  // wait_for returns the predicate: true when stopping, false when the time ran out, hence the
  // negation.
  return !m_stopCv.wait_for(lock, std::chrono::seconds(seconds),
                            [this] { return m_stopping.load(); });
}

void MqttPublisher::run() {
  int backoff = 1;
  bool everTried = false;
  while (!m_stopping) {
    // Name look-up and TCP connect happen here, never on the GUI thread.
    int rc = everTried ? m_api->mosquitto_reconnect_async(m_mosq)
                       : m_api->mosquitto_connect_async(m_mosq, m_settings.Host.c_str(),
                                                        m_settings.Port, m_settings.KeepAlive);
    everTried = true;
    while (rc == MOSQ_ERR_SUCCESS && !m_stopping) {
      rc = m_api->mosquitto_loop(m_mosq, kLoopTimeoutMs, 1);
      // Only an accepted connection resets the back-off; a broker that takes the TCP connection
      // but refuses the login keeps the wait growing.
      if (m_connected) backoff = 1;
    }
    m_connected = false;
    if (m_stopping) break;
    // No effect when OnDisconnect has already reported this loss; it matters when the connect call
    // itself failed.
    setState(State::kDown, whyDown(rc));
    if (!waitBackoff(backoff)) break;
    backoff = std::min(backoff * 2, kMaxBackoffS);
  }
  // Lets the last publishes and the disconnect out.
  for (int i = 0; i < 4 && m_api->mosquitto_loop(m_mosq, 50, 1) == MOSQ_ERR_SUCCESS; ++i) {
  }
}
