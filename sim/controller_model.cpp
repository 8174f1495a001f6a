/*
 * Simulates the machine controller at the far end of the panel's link. Command datagrams are
 * decoded and applied to the mode, target and feed fields, tick() moves the running axis towards
 * its target, and status() turns the result into the frame that takeStatusDatagram() sends.
 * Console keys, errors and wheel turns change the same fields, so a start from a frame and one
 * from the key pass the same checks in startFeed(). Positions of Y, D and S are held in
 * micrometres, or in controller steps while fake mode is on; the held... helpers convert targets
 * and feeds to match.
 */
#include "sim/controller_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "util/number_text.h"

namespace {

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would turn it negative.
int16_t ToS16(double value) {
  const int32_t v = RoundToInt32(value);
  return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// Drive values of a linear axis moving at `mmPerMin` (signed): a PWM duty
// in 0..1000 that grows with speed, and a motor current in thousandths of
// an ampere. Standing still the drive is idle.
constexpr double kPwmBase = 150.0, kPwmPerMmPerMin = 1.7, kPwmMax = 1000.0;
constexpr double kCurrentBase = 300.0;  // thousandths of an ampere

// The sign carries the direction: 100 mm/min gives 150 + 170 = 320, -100 gives -320. The cap of
// 1000 is reached at 500 mm/min.
int16_t DrivePwm(double mmPerMin) {
  if (mmPerMin == 0.0) return 0;
  const double duty = std::min(kPwmMax, kPwmBase + std::abs(mmPerMin) * kPwmPerMmPerMin);
  return ToS16(std::copysign(duty, mmPerMin));
}

// The current has no direction: a PWM of 320 or -320 both give 620.
int16_t DriveCurrent(int16_t pwm) {
  return pwm == 0 ? int16_t{0} : ToS16(kCurrentBase + std::abs(pwm));
}

// Coolant pump P: runs when coolant is on, or automatic while the spindle
// runs; its PWM rises with the flow setting (0 low, 1 medium, 2 high).
constexpr double kPumpPwmBase = 400.0, kPumpPwmPerFlowStep = 250.0, kPumpCurrentPerPwm = 2.0;

const char* AxisName(uint8_t axis) {
  static constexpr const char* kNames[] = {"-", "X", "Y", "Z", "D", "R", "S"};
  return axis <= kSimS ? kNames[axis] : "?";
}

}  // namespace

ControllerModel::ControllerModel(std::array<double, 3> stepsPerMicronYDS)
    : m_stepsPerMicron(stepsPerMicronYDS) {}

void ControllerModel::applyDatagram(std::string_view bytes) {
  ++m_counters.datagrams;
  const std::optional<CommandFrame> frame = DecodeCommandFrame(bytes);
  if (!frame) {
    // A datagram that does not decode is counted and changes nothing else, so the last good frame
    // stays in force.
    ++m_counters.malformedFrames;
    return;
  }
  apply(*frame);
}

void ControllerModel::apply(const CommandFrame& frame) {
  ++m_counters.commandFrames;
  // Fake mode first: the rest of the frame is read in the new units.
  setFakeMode(frame.fakeMode == 1);
  m_voedingMode = frame.voedingMode;
  m_koelMode = frame.koelMode;
  m_koelDebiet = frame.koelDebiet;

  if (validAxis(frame.asTeNullen)) {
    ++m_counters.zeroRequests;
    m_position[frame.asTeNullen] = 0.0;
  }
  // Cleared before the start below, so one frame can clear an error and start the feed; the other
  // way round startFeed() would refuse.
  if (frame.clearErrors == 1) {
    ++m_counters.clearRequests;
    m_error = 0;
  }
  if (validAxis(frame.axis)) {
    m_activeAxis = frame.axis;
    m_target[frame.axis] = frame.target;
    m_feed[frame.axis] = frame.feed;
  } else {
    // A move already under way goes on, because tick() follows m_movingAxis and not the active
    // axis.
    m_activeAxis = kSimNoAxis;
  }
  // Last, so that a start in the same frame goes to this frame's target.
  if (frame.zetVoedingAan == 1) startFeed();
}

StartOutcome ControllerModel::startFeed() {
  ++m_counters.startRequests;
  StartOutcome outcome = StartOutcome::kStarted;
  if (m_error != 0) {
    outcome = StartOutcome::kErrorRaised;
  } else if (m_feedRunning) {
    outcome = StartOutcome::kBusy;
  } else if (!validAxis(m_activeAxis)) {
    outcome = StartOutcome::kNoAxis;
  } else if (m_voedingMode == 1) {
    outcome = StartOutcome::kWheelMode;
  } else if (!(heldRatePerMs(m_activeAxis) > 0.0)) {
    // Running at no speed would report the feed busy for ever and keep
    // the panel's keypad locked.
    outcome = StartOutcome::kNoFeed;
  }
  if (outcome != StartOutcome::kStarted) {
    ++m_counters.startsRefused;
    return outcome;
  }
  m_feedRunning = true;
  // Fixed for the length of the move, so choosing another axis in a later frame does not divert
  // it. Target and feed are not fixed: tick() reads them anew, and a new target for this axis
  // redirects the move.
  m_movingAxis = m_activeAxis;
  return outcome;
}

void ControllerModel::stopFeed() {
  m_feedRunning = false;
  m_movingAxis = kSimNoAxis;
  m_velocity.fill(0.0);
}

void ControllerModel::tick(double dtMs) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(dtMs > 0.0)) return;
  m_keyShowLeftMs = std::max(0.0, m_keyShowLeftMs - dtMs);
  if (m_keyShowLeftMs == 0.0) m_keys = 0;

  m_velocity.fill(0.0);
  if (!m_feedRunning) return;
  const uint8_t axis = m_movingAxis;
  const double remaining = heldTarget(axis) - m_position[axis];
  const double rate = heldRatePerMs(axis);
  // The slack absorbs rounding in the sum of many small steps.
  constexpr double kArrivalSlack = 1e-6;
  // The last step lands on the target instead of passing it. At 600 mm/min the rate is 10
  // micrometres per ms, so with dtMs 5 a remaining distance of 30 is within reach of 50 and the
  // move ends.
  if (std::abs(remaining) <= rate * dtMs + kArrivalSlack) {
    m_position[axis] = heldTarget(axis);
    // Resets m_movingAxis, which is why the lines below use the local `axis`.
    stopFeed();
    m_arrivals.push_back({axis, RoundToInt32(m_position[axis])});
    return;
  }
  m_velocity[axis] = std::copysign(rate, remaining);
  m_position[axis] += m_velocity[axis] * dtMs;
}

// The swap empties the model's list, so each arrival is handed out once.
std::vector<Arrival> ControllerModel::takeArrivals() {
  std::vector<Arrival> taken;
  taken.swap(m_arrivals);
  return taken;
}

// The constructor's array is in the order Y, D, S. X, Z and R get 1.0, which leaves their values
// unchanged in the conversions.
double ControllerModel::stepsPerMicron(uint8_t axis) const {
  switch (axis) {
    case kSimY: return m_stepsPerMicron[0];
    case kSimD: return m_stepsPerMicron[1];
    case kSimS: return m_stepsPerMicron[2];
    default: return 1.0;
  }
}

// With 4 steps per micrometre a target of 8000 steps is held as 2000 micrometres, in fake mode as
// 8000. The factors are divided by, so they must not be 0.
double ControllerModel::heldPerControllerUnit(uint8_t axis) const {
  if (m_fake) return 1.0;
  return 1.0 / stepsPerMicron(axis);
}

double ControllerModel::heldTarget(uint8_t axis) const {
  return m_target[axis] * heldPerControllerUnit(axis);
}

// For X, a feed of 60 mm/min is 1 micrometre per ms. For Y at 4 steps per micrometre, 2000 steps
// per second is 2 steps, or 0.5 micrometre, per ms.
double ControllerModel::heldRatePerMs(uint8_t axis) const {
  const double feed = m_feed[axis];
  // X, Z: mm/min is 1000 micrometres per 60000 ms. The others: steps per second.
  if (axis == kSimX || axis == kSimZ) return feed / 60.0;
  return feed / 1000.0 * heldPerControllerUnit(axis);
}

void ControllerModel::setFakeMode(bool fake) {
  // Each command frame calls this, so without the early return the positions would be scaled again
  // with each frame. Targets need no scaling here: they are stored as sent and converted when
  // read.
  if (fake == m_fake) return;
  m_fake = fake;
  for (uint8_t axis : {kSimY, kSimD, kSimS}) {
    const double factor = stepsPerMicron(axis);
    m_position[axis] = fake ? m_position[axis] * factor : m_position[axis] / factor;
  }
}

double ControllerModel::position(uint8_t axis) const {
  return validAxis(axis) ? m_position[axis] : 0.0;
}

// The key bit shows in the status for kKeyShowMs even when the start is refused; tick() clears it.
StartOutcome ControllerModel::pressStartKey() {
  m_keys = kStartKeyBit;
  m_keyShowLeftMs = kKeyShowMs;
  return startFeed();
}

void ControllerModel::pressStopKey() {
  m_keys = kStopKeyBit;
  m_keyShowLeftMs = kKeyShowMs;
  stopFeed();
}

void ControllerModel::setSpindleRunning(bool running) { m_spindleRunning = running; }

// Code 0 clears the error but does not resume a feed that an earlier code stopped.
void ControllerModel::raiseError(uint8_t code) {
  m_error = code;
  if (code != 0) stopFeed();
}

void ControllerModel::turnWheel(int32_t counts) {
  // Counts in every feed mode, though the axis moves only in mode 1. A turn of -1 is added as
  // 4294967295, and the cast in status() brings it back to -1.
  m_wheelCount += static_cast<uint32_t>(counts);
  if (m_voedingMode != 1 || !validAxis(m_activeAxis)) return;
  double step = kWheelMicronsPerCount;
  if (m_activeAxis == kSimR) {
    step = kWheelRStepsPerCount;
  } else if (m_fake) {
    step *= stepsPerMicron(m_activeAxis);
  }
  m_position[m_activeAxis] += counts * step;
}

void ControllerModel::setLinkFault(LinkFault fault, std::size_t length) {
  m_linkFault = fault;
  // `length` matters only for kLength; the other faults restore the normal size.
  m_statusLength = fault == LinkFault::kLength ? length : kStatusFrameSize;
}

StatusFrame ControllerModel::status() const {
  StatusFrame s;
  s.x = RoundToInt32(m_position[kSimX]);
  s.y = RoundToInt32(m_position[kSimY]);
  s.z = RoundToInt32(m_position[kSimZ]);
  s.d = RoundToInt32(m_position[kSimD]);
  s.r = RoundToInt32(m_position[kSimR]);
  s.s = RoundToInt32(m_position[kSimS]);
  s.error = m_error;
  s.spindle = m_spindleRunning ? 1 : 0;
  s.feed = m_feedRunning ? 1 : 0;

  // Micrometres per ms times 60 is mm/min.
  const double xMmPerMin = m_velocity[kSimX] * 60.0;
  const double zMmPerMin = m_velocity[kSimZ] * 60.0;
  s.snelX = ToS16(xMmPerMin * status::kSpeedScale);
  s.snelZ = ToS16(zMmPerMin * status::kSpeedScale);
  s.pwmX = DrivePwm(xMmPerMin);
  s.pwmZ = DrivePwm(zMmPerMin);
  s.iX = DriveCurrent(s.pwmX);
  s.iZ = DriveCurrent(s.pwmZ);

  const bool pumpOn = m_koelMode == 2 || (m_koelMode == 1 && m_spindleRunning);
  if (pumpOn) {
    // Settings above 2 count as 2. Flow 1 gives a PWM of 400 + 250 = 650 and a current of 1300.
    const double flow = std::min<uint8_t>(m_koelDebiet, 2);
    s.pwmP = ToS16(kPumpPwmBase + kPumpPwmPerFlowStep * flow);
    s.iP = ToS16(s.pwmP * kPumpCurrentPerPwm);
  }

  s.handwiel = static_cast<int32_t>(m_wheelCount);
  s.voedingButtons = m_keys;
  // The linear scales read the position in thousandths of a millimetre.
  s.encoderX = s.x;
  s.encoderZ = s.z;
  s.diag = ToS16(static_cast<double>(
      std::min<uint64_t>(m_counters.malformedFrames, std::numeric_limits<int16_t>::max())));
  return s;
}

std::optional<std::string> ControllerModel::takeStatusDatagram() {
  if (m_linkFault == LinkFault::kSilent) return std::nullopt;
  std::string bytes = EncodeStatusFrame(status());
  // Cuts a longer frame or pads a shorter one with zero bytes. While silent this is not reached,
  // so the sent counter stands still.
  bytes.resize(m_statusLength, '\0');
  ++m_counters.statusFrames;
  return bytes;
}

std::string ControllerModel::summary() const {
  // Indexed by the numeric value of LinkFault, so the order must follow the enumerators.
  static constexpr const char* kLink[] = {"normal", "silent", "length"};
  const SimCounters& c = m_counters;
  char line[320];
  std::snprintf(line, sizeof line,
                "frames %llu, malformed %llu, zero %llu, clear %llu, start %llu (refused %llu), "
                "status sent %llu, link %s, error %u, feed %s%s, spindle %s",
                static_cast<unsigned long long>(c.commandFrames),
                static_cast<unsigned long long>(c.malformedFrames),
                static_cast<unsigned long long>(c.zeroRequests),
                static_cast<unsigned long long>(c.clearRequests),
                static_cast<unsigned long long>(c.startRequests),
                static_cast<unsigned long long>(c.startsRefused),
                static_cast<unsigned long long>(c.statusFrames),
                kLink[static_cast<int>(m_linkFault)], static_cast<unsigned>(m_error),
                m_feedRunning ? "on " : "off", m_feedRunning ? AxisName(m_movingAxis) : "",
                m_spindleRunning ? "on" : "off");
  return line;
}
