// The simulated motion controller, without sockets or clocks: command
// frames come in through applyDatagram()/apply(), time passes through
// tick(), the machine's own controls (feed keys, spindle switch, hand wheel,
// an error) are methods, and status()/takeStatusDatagram() say what the
// controller reports. The UDP transport (sim_link.h) and the stdin console
// (console_commands.h) drive it; tests drive it directly.
//
// One start request moves one axis, the active one, to its target; a start
// while a move runs is refused, so no move is cut short by the next.
//
// Units: each axis is held in the units its status field reports.
//   X, Z     micrometres; targets in micrometres, feed in mm/min.
//   R        steps (0.15 per millidegree); targets in steps, feed in steps/s.
//   Y, D, S  targets in steps, feed in steps/s. Reported in micrometres while
//            the fake-mode byte is 0 (commands are divided by the axis's
//            steps-per-micrometre factor, a property of the simulated
//            machine, default 1.0) and in steps while it is 1. A change of
//            fake mode converts the held positions with the same factor, so
//            the axis stays where it physically is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/frames.h"

// Axis numbers as the command frame's byte 7 and byte 11 carry them.
enum SimAxis : uint8_t { kSimNoAxis = 0, kSimX, kSimY, kSimZ, kSimD, kSimR, kSimS };
inline constexpr int kSimAxisCount = 6;

// What goes wrong on the status link, for testing the panel's reactions.
enum class LinkFault : uint8_t {
  kNone,    // a 91-byte status frame every interval
  kSilent,  // no status frames at all: the panel must report link loss
  kLength,  // status datagrams cut short or zero-padded to statusLength()
};

// Why a feed start was or was not accepted.
enum class StartOutcome : uint8_t {
  kStarted,
  kNoAxis,       // no command frame has named an axis 1..6 yet
  kWheelMode,    // feed mode "Wiel": the hand wheel moves the axis
  kErrorRaised,  // an error code is pending until the panel clears it
  kNoFeed,       // the active axis' feed is 0: it would never arrive
  kBusy,         // a move runs: one axis at a time, each to the end
};

// A move that reached its target: the axis and where it stands, in the
// units its status field reports.
struct Arrival {
  uint8_t axis = kSimNoAxis;
  int32_t position = 0;
  bool operator==(const Arrival&) const = default;
};

struct SimCounters {
  uint64_t datagrams = 0;        // every datagram handed in
  uint64_t commandFrames = 0;    // well-formed and applied
  uint64_t malformedFrames = 0;  // wrong length or start byte, ignored
  uint64_t zeroRequests = 0;     // byte 11 naming an axis 1..6
  uint64_t clearRequests = 0;    // byte 14 = 1
  uint64_t startRequests = 0;    // byte 15 = 1 or the machine's start key
  uint64_t startsRefused = 0;    // of those, not started (see StartOutcome)
  uint64_t statusFrames = 0;     // status datagrams handed to the transport
};

class ControllerModel {
 public:
  // Hand wheel travel per count: 10 micrometres on a linear axis, 0.1 degree on R.
  static constexpr double kWheelMicronsPerCount = 10.0;
  static constexpr double kWheelRStepsPerCount = 15.0;
  // How long a feed key pressed on the machine shows in the feed-keys byte.
  static constexpr double kKeyShowMs = 250.0;
  // Feed-keys byte (status offset 80): bit 0 start key, bit 1 stop key.
  static constexpr uint8_t kStartKeyBit = 0x01, kStopKeyBit = 0x02;

  // Steps per micrometre of Y, D and S; each must be above 0.
  explicit ControllerModel(std::array<double, 3> stepsPerMicronYDS = {1.0, 1.0, 1.0});

  // One received datagram: counted, and applied when it is a command frame.
  void applyDatagram(std::string_view bytes);
  void apply(const CommandFrame& frame);

  // Advances motion and key display by dtMs milliseconds.
  void tick(double dtMs);
  // The moves that arrived since the last call, oldest first.
  std::vector<Arrival> takeArrivals();

  StatusFrame status() const;
  // The next status datagram for the transport, or nothing while silent.
  std::optional<std::string> takeStatusDatagram();

  // The machine's own controls.
  StartOutcome pressStartKey();
  void pressStopKey();
  void setSpindleRunning(bool running);
  // Code 0 clears; any other code stops the feed and blocks starts until cleared.
  void raiseError(uint8_t code);
  // Counts always reach the hand-wheel field; the active axis moves only in "Wiel" mode.
  void turnWheel(int32_t counts);
  // `length` is used by LinkFault::kLength only.
  void setLinkFault(LinkFault fault, std::size_t length = kStatusFrameSize);

  const SimCounters& counters() const { return m_counters; }
  bool feedRunning() const { return m_feedRunning; }
  bool spindleRunning() const { return m_spindleRunning; }
  uint8_t activeAxis() const { return m_activeAxis; }
  uint8_t movingAxis() const { return m_movingAxis; }
  uint8_t errorCode() const { return m_error; }
  bool fakeMode() const { return m_fake; }
  LinkFault linkFault() const { return m_linkFault; }
  std::size_t statusLength() const { return m_statusLength; }
  // Held position of axis 1..6 in its reported units, before rounding.
  double position(uint8_t axis) const;

  // One line: counters and state, for `status` and the exit message.
  std::string summary() const;

 private:
  StartOutcome startFeed();
  void stopFeed();
  static bool validAxis(uint8_t axis) { return axis >= kSimX && axis <= kSimS; }
  // Held units per controller unit of axis (commands -> held).
  double heldPerControllerUnit(uint8_t axis) const;
  double heldTarget(uint8_t axis) const;
  double heldRatePerMs(uint8_t axis) const;
  double stepsPerMicron(uint8_t axis) const;
  void setFakeMode(bool fake);

  std::array<double, 3> m_stepsPerMicron;
  // Indexed by axis number 1..6; slot 0 unused.
  std::array<double, kSimAxisCount + 1> m_position{};
  std::array<double, kSimAxisCount + 1> m_velocity{};  // held units per ms, last tick
  std::array<int32_t, kSimAxisCount + 1> m_target{};   // controller units, last frame
  std::array<uint16_t, kSimAxisCount + 1> m_feed{};    // controller units, last frame

  uint8_t m_activeAxis = kSimNoAxis;
  uint8_t m_movingAxis = kSimNoAxis;
  uint8_t m_voedingMode = 0;
  uint8_t m_koelMode = 0;
  uint8_t m_koelDebiet = 0;
  bool m_fake = false;
  bool m_feedRunning = false;
  bool m_spindleRunning = false;
  uint8_t m_error = 0;
  uint32_t m_wheelCount = 0;  // wraps like the 32-bit field
  uint8_t m_keys = 0;
  double m_keyShowLeftMs = 0.0;
  std::vector<Arrival> m_arrivals;
  LinkFault m_linkFault = LinkFault::kNone;
  std::size_t m_statusLength = kStatusFrameSize;
  SimCounters m_counters;
};
