// The simulated controller, driven directly: frames in, ticks, status out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/frames.h"
#include "sim/controller_model.h"
#include "support/hex_bytes.h"

namespace {

// One commanded move in the units of the command frame: X and Z in um with the feed in mm/min, the
// others in steps with the feed in steps/s.
struct Move {
  uint8_t axis;
  int32_t target;
  uint16_t feed;
  uint8_t fake = 0;
};

// A frame that sets axis, target and feed without asking for a start. Mode 0 is numeric, 1 the
// hand wheel and 2 manual; the wheel tests and SpreadAxes depend on passing 1.
CommandFrame FrameFor(const Move& m, uint8_t voedingMode = 0) {
  CommandFrame f;
  f.axis = m.axis;
  f.target = m.target;
  f.feed = m.feed;
  f.fakeMode = m.fake;
  f.voedingMode = voedingMode;
  return f;
}

CommandFrame StartFrame(const Move& m) {
  CommandFrame f = FrameFor(m);
  f.zetVoedingAan = 1;
  return f;
}

int32_t Reported(const StatusFrame& s, uint8_t axis) {
  switch (axis) {
    case kSimX: return s.x;
    case kSimY: return s.y;
    case kSimZ: return s.z;
    case kSimD: return s.d;
    case kSimR: return s.r;
    case kSimS: return s.s;
  }
  // Records a failure without leaving the function, so a wrong axis shows up even if the expected
  // value happens to be 0.
  ADD_FAILURE() << "no axis " << int{axis};
  return 0;
}

// Ticks at the transport's 50 ms until the feed stops; the time it took.
double RunUntilArrival(ControllerModel& model, double limitMs) {
  double elapsed = 0.0;
  // The limit ends the loop if the feed never stops. The result is a multiple of 50 ms, so it can
  // lie up to one tick past the true arrival.
  while (model.feedRunning() && elapsed < limitMs) {
    model.tick(50.0);
    elapsed += 50.0;
  }
  return elapsed;
}

// Puts every axis somewhere other than 0 with the hand wheel.
void SpreadAxes(ControllerModel& model) {
  // The frame has to come first, as the wheel moves the axis that was last made active. Axis n is
  // turned by n counts, so no axis stays at 0. The model is left in wheel mode with S active.
  for (uint8_t axis = kSimX; axis <= kSimS; ++axis) {
    model.apply(FrameFor({axis, 0, 0}, /*voedingMode=*/1));
    model.turnWheel(axis);
  }
}

// clang-format off
// A valid frame: X active, target 12500, feed 5, spindle 1, zero request X.
const char* const kZeroX =
    "AA'D4'30'00'00'05'00'01'01'00'00'01'00'00'00'00'00'00'00'00'00'00'00'00'00'00'00'00'00";
// clang-format on

TEST(ControllerModelFrames, MalformedDatagramsAreCountedAndIgnored) {
  struct Case {
    const char* name;
    std::string bytes;
    bool applied;
  };
  const std::string valid = testhex::Bytes(kZeroX);
  // The cases below cut and pad this frame by byte counts, for example 29 + 62 = 91, so its length
  // must be right first.
  ASSERT_EQ(valid.size(), kCommandFrameSize);
  std::string wrongStart = valid;
  wrongStart[0] = '\xAB';
  // clang-format off
  const Case cases[] = {
      {"valid 29 bytes",        valid,                          true},
      {"28 bytes",              valid.substr(0, 28),            false},
      {"30 bytes",              valid + std::string(1, '\0'),   false},
      {"empty",                 std::string(),                  false},
      {"start byte AB",         wrongStart,                     false},
      {"a 91-byte status frame", valid + std::string(62, '\0'), false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerModel model;
    // X now stands at 10, so a frame that is applied shows by its zero request: X drops to 0. An
    // ignored one leaves it at 10.
    SpreadAxes(model);
    const SimCounters before = model.counters();
    model.applyDatagram(c.bytes);
    const SimCounters& after = model.counters();
    EXPECT_EQ(after.datagrams, before.datagrams + 1);
    EXPECT_EQ(after.commandFrames, before.commandFrames + (c.applied ? 1 : 0));
    EXPECT_EQ(after.malformedFrames, before.malformedFrames + (c.applied ? 0 : 1));
    EXPECT_EQ(after.zeroRequests, before.zeroRequests + (c.applied ? 1 : 0));
    EXPECT_EQ(model.position(kSimX), c.applied ? 0.0 : 10.0);
    EXPECT_EQ(model.status().diag, c.applied ? 0 : 1) << "the diagnostic number counts them";
  }
}

TEST(ControllerModelFrames, ZeroRequestZeroesOnlyTheNamedAxis) {
  // The wheel puts axis n at n * 10 (X, Y, Z, D, S in um) or n * 15 (R in steps).
  for (int request = 0; request <= 8; ++request) {
    SCOPED_TRACE(request);
    ControllerModel model;
    SpreadAxes(model);
    CommandFrame f = FrameFor({kSimX, 0, 0});
    f.asTeNullen = static_cast<uint8_t>(request);
    model.apply(f);
    // 0 asks for nothing, and 7 and 8 lie beyond the last axis: none of them zeroes an axis or
    // counts as a request.
    const bool valid = request >= kSimX && request <= kSimS;
    EXPECT_EQ(model.counters().zeroRequests, valid ? 1u : 0u);
    for (uint8_t axis = kSimX; axis <= kSimS; ++axis) {
      const int32_t spread = axis * (axis == kSimR ? 15 : 10);
      EXPECT_EQ(Reported(model.status(), axis), axis == request ? 0 : spread) << int{axis};
    }
  }
}

TEST(ControllerModelFrames, ClearErrorByteClearsThePendingError) {
  struct Case {
    uint8_t clearByte;
    uint8_t errorAfter;
    uint64_t clearRequests;
  };
  // clang-format off
  const Case cases[] = {
      {0, 71, 0},
      {1,  0, 1},
      {2, 71, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.clearByte});
    ControllerModel model;
    model.raiseError(71);
    EXPECT_EQ(model.status().error, 71);
    // Target and feed are valid, so that the start key pressed below can be refused for the error
    // alone.
    CommandFrame f = FrameFor({kSimX, 100, 60});
    f.clearErrors = c.clearByte;
    model.apply(f);
    EXPECT_EQ(model.status().error, c.errorAfter);
    EXPECT_EQ(model.counters().clearRequests, c.clearRequests);
    // Shows that the error is really gone inside the model and not just from the status frame.
    EXPECT_EQ(model.pressStartKey(),
              c.errorAfter == 0 ? StartOutcome::kStarted : StartOutcome::kErrorRaised);
  }
}

TEST(ControllerModelFeed, MovesAtTheCommandedFeedAndStopsOnArrival) {
  struct Case {
    const char* name;
    Move move;
    double factor;  // steps per micrometre of Y, D and S
    // Y at 1000 steps/s covers 1000 steps in a second; at 2 steps per um that reads 500, and 1000
    // in fake mode, which reports the steps. X covers 8333.3 um, of which the whole part is
    // reported.
    int32_t afterOneSecond;
    int32_t arrived;
    double arrivalMs;
  };
  // clang-format off
  const Case cases[] = {
      // X, Z: um and mm/min (500 mm/min = 8.33 um/ms).
      {"X forward",         {kSimX, 12500, 500},    1.0,  8333,  12500,  1500},
      {"Z backward",        {kSimZ, -3000,  60},    1.0, -1000,  -3000,  3000},
      // R: steps and steps/s; 90 degrees = 13500 steps, 100 deg/min = 250 steps/s.
      {"R 90 degrees",      {kSimR, 13500, 250},    1.0,   250,  13500, 54000},
      // Y, D, S: steps and steps/s, reported in um unless fake mode is on.
      {"Y in um",           {kSimY,  2000, 1000},   2.0,   500,   1000,  2000},
      {"Y in steps (fake)", {kSimY,  2000, 1000, 1}, 2.0, 1000,   2000,  2000},
      {"D in um",           {kSimD,  -800, 400},    4.0,  -100,   -200,  2000},
      {"S in steps (fake)", {kSimS,   500, 250, 1}, 4.0,   250,    500,  2000},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerModel model({c.factor, c.factor, c.factor});
    model.apply(FrameFor(c.move));
    EXPECT_FALSE(model.feedRunning()) << "a target alone does not move the axis";
    model.tick(1000.0);
    EXPECT_EQ(Reported(model.status(), c.move.axis), 0);

    model.apply(StartFrame(c.move));
    EXPECT_EQ(model.status().feed, 1);
    EXPECT_EQ(model.movingAxis(), c.move.axis);
    model.tick(1000.0);
    EXPECT_EQ(Reported(model.status(), c.move.axis), c.afterOneSecond);
    EXPECT_EQ(model.status().feed, 1);

    const double elapsed = 1000.0 + RunUntilArrival(model, 2 * c.arrivalMs);
    // The move must end on the first tick that reaches the target: for 1500 ms the sum may be 1500
    // up to but not including 1550.
    EXPECT_GE(elapsed, c.arrivalMs);
    EXPECT_LT(elapsed, c.arrivalMs + 50.0);
    EXPECT_EQ(Reported(model.status(), c.move.axis), c.arrived);
    EXPECT_EQ(model.status().feed, 0);
    EXPECT_EQ(model.counters().startRequests, 1u);
  }
}

TEST(ControllerModelFeed, StartOutcomeDependsOnAxisModeErrorAndFeed) {
  struct Case {
    const char* name;
    bool sendFrame;
    uint8_t axis;
    uint8_t voedingMode;
    uint8_t error;
    uint16_t feed;
    StartOutcome outcome;
  };
  // clang-format off
  const Case cases[] = {
      {"numeric",             true,  kSimX,      0, 0, 500, StartOutcome::kStarted},
      {"manual",              true,  kSimR,      2, 0, 500, StartOutcome::kStarted},
      {"hand wheel",          true,  kSimX,      1, 0, 500, StartOutcome::kWheelMode},
      {"error pending",       true,  kSimX,      0, 5, 500, StartOutcome::kErrorRaised},
      {"no frame yet",        false, kSimX,      0, 0, 500, StartOutcome::kNoAxis},
      {"axis byte 0",         true,  kSimNoAxis, 0, 0, 500, StartOutcome::kNoAxis},
      {"feed 0",              true,  kSimX,      0, 0, 0,   StartOutcome::kNoFeed},
      {"feed 0 on Y",         true,  kSimY,      0, 0, 0,   StartOutcome::kNoFeed},
      {"axis byte 7",         true,  7,          0, 0, 500, StartOutcome::kNoAxis},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerModel model;
    // Without a frame the model knows no axis, so the start is refused whatever the rest of the
    // row says.
    if (c.sendFrame) model.apply(FrameFor({c.axis, 5000, c.feed}, c.voedingMode));
    model.raiseError(c.error);
    const bool started = c.outcome == StartOutcome::kStarted;
    EXPECT_EQ(model.pressStartKey(), c.outcome);
    EXPECT_EQ(model.feedRunning(), started);
    EXPECT_EQ(model.counters().startsRefused, started ? 0u : 1u);
    // The key press is reported even when the start is refused.
    EXPECT_EQ(model.status().voedingButtons, ControllerModel::kStartKeyBit);
  }
}

// A hole circle sends X, then Y, each with its own start: a start that
// comes while a move runs must neither cut it short nor turn it to the
// other axis. Each arrival is reported once, where the axis stands.
TEST(ControllerModelFeed, OneMoveAtATimeEachToItsEnd) {
  ControllerModel model;
  model.apply(StartFrame({kSimX, 1000, 60}));  // 1 um per ms
  model.tick(500.0);
  EXPECT_TRUE(model.takeArrivals().empty());

  // The frame is still taken in: Y becomes the active axis while X goes on moving. Only its start
  // is refused.
  model.apply(StartFrame({kSimY, 2000, 1000}));
  EXPECT_EQ(model.counters().startsRefused, 1u);
  EXPECT_EQ(model.movingAxis(), kSimX);
  EXPECT_EQ(model.activeAxis(), kSimY);
  EXPECT_EQ(model.pressStartKey(), StartOutcome::kBusy);
  RunUntilArrival(model, 2000.0);
  EXPECT_EQ(model.status().x, 1000);
  EXPECT_EQ(model.status().y, 0) << "the refused start moved nothing";
  EXPECT_EQ(model.takeArrivals(), (std::vector<Arrival>{{kSimX, 1000}}));
  EXPECT_TRUE(model.takeArrivals().empty()) << "taken once";

  model.apply(StartFrame({kSimY, 2000, 1000}));
  EXPECT_TRUE(model.feedRunning());
  RunUntilArrival(model, 5000.0);
  // A start at the target arrives on the next tick without moving.
  model.apply(StartFrame({kSimX, 1000, 60}));
  model.tick(50.0);
  // Listed in order of arrival, and the list was emptied above, so the first X move is not in it
  // again.
  EXPECT_EQ(model.takeArrivals(), (std::vector<Arrival>{{kSimY, 2000}, {kSimX, 1000}}));
  // Four start frames and one key press; refused were the first Y frame and the key, both while X
  // was moving.
  EXPECT_EQ(model.counters().startRequests, 5u);
  EXPECT_EQ(model.counters().startsRefused, 2u);
}

TEST(ControllerModelFeed, StopKeyAndErrorsHaltTheFeedWhereItIs) {
  struct Case {
    const char* name;
    void (*halt)(ControllerModel&);
    uint8_t keys;
  };
  // clang-format off
  const Case cases[] = {
      {"stop key",   [](ControllerModel& m) { m.pressStopKey(); },  ControllerModel::kStopKeyBit},
      {"error 5",    [](ControllerModel& m) { m.raiseError(5); },   0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerModel model;
    model.apply(StartFrame({kSimX, 10000, 60}));
    // 60 mm/min is 1 um per ms, so the axis is at 1000 of 10000 when it is halted.
    model.tick(1000.0);
    c.halt(model);
    EXPECT_FALSE(model.feedRunning());
    EXPECT_EQ(model.status().voedingButtons, c.keys) << "shown for a moment";
    model.tick(ControllerModel::kKeyShowMs);
    EXPECT_EQ(model.status().voedingButtons, 0);
    // A further second shows that the move does not resume once the key display has ended.
    model.tick(1000.0);
    EXPECT_EQ(model.status().x, 1000);
    EXPECT_EQ(model.status().feed, 0);
  }
}

TEST(ControllerModelFeed, DriveValuesFollowTheMotion) {
  struct Case {
    Move move;
    // The sign follows the direction: 500 mm/min gives 5000, and 20 mm/min backwards gives -200. A
    // move of R leaves both at 0.
    int16_t snelX, snelZ;  // tenths of mm/min
    int pwmSignX, pwmSignZ;
  };
  // clang-format off
  const Case cases[] = {
      {{kSimX,  9000, 500},  5000,     0,  1, 0},
      {{kSimX, -9000,  20},  -200,     0, -1, 0},
      {{kSimZ, -9000,  50},     0,  -500,  0, -1},
      {{kSimR,  9000, 250},     0,     0,  0, 0},
  };
  // clang-format on
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snelX + c.snelZ);
    ControllerModel model;
    model.apply(StartFrame(c.move));
    model.tick(50.0);
    StatusFrame s = model.status();
    EXPECT_EQ(s.snelX, c.snelX);
    EXPECT_EQ(s.snelZ, c.snelZ);
    EXPECT_EQ(sign(s.pwmX), c.pwmSignX);
    EXPECT_EQ(sign(s.pwmZ), c.pwmSignZ);
    // The current is positive in both directions, unlike the PWM value, and zero for an axis that
    // stands still.
    EXPECT_EQ(s.iX > 0, c.pwmSignX != 0);
    EXPECT_EQ(s.iZ > 0, c.pwmSignZ != 0);
    EXPECT_EQ(s.encoderX, s.x);
    EXPECT_EQ(s.encoderZ, s.z);

    model.pressStopKey();
    model.tick(50.0);
    s = model.status();
    EXPECT_EQ(s.snelX, 0);
    EXPECT_EQ(s.snelZ, 0);
    EXPECT_EQ(s.pwmX, 0);
    EXPECT_EQ(s.pwmZ, 0);
    EXPECT_EQ(s.iX, 0);
    EXPECT_EQ(s.iZ, 0);
  }
}

TEST(ControllerModelFeed, CoolantPumpRunsByModeFlowAndSpindle) {
  struct Case {
    // The mode decides first: 0 keeps the pump off even at the highest flow with the spindle
    // running, 2 runs it without the spindle and 1 makes it follow the spindle. The flow then
    // picks 400, 650 or 900.
    uint8_t koelMode, koelDebiet;
    bool spindle;
    int16_t pwmP;
  };
  // clang-format off
  const Case cases[] = {
      {0, 2, true,    0},   // off
      {2, 0, false, 400},   // on, low
      {2, 2, false, 900},   // on, high
      {1, 1, false,   0},   // automatic, spindle stopped
      {1, 1, true,  650},   // automatic, spindle running
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.koelMode * 10 + c.koelDebiet);
    ControllerModel model;
    CommandFrame f = FrameFor({kSimX, 0, 0});
    f.koelMode = c.koelMode;
    f.koelDebiet = c.koelDebiet;
    model.apply(f);
    model.setSpindleRunning(c.spindle);
    const StatusFrame s = model.status();
    EXPECT_EQ(s.spindle, c.spindle ? 1 : 0);
    EXPECT_EQ(s.pwmP, c.pwmP);
    EXPECT_EQ(s.iP, 2 * c.pwmP);
  }
}

TEST(ControllerModelWheel, MovesTheActiveAxisOnlyInWheelMode) {
  struct Case {
    const char* name;
    Move axis;
    uint8_t voedingMode;
    double factor;
    // One count is 10 um, or 15 steps for R. With 2 steps per um, 4 counts move Y by 40 um,
    // reported as 80 steps in fake mode.
    int32_t counts;
    int32_t position;
  };
  // clang-format off
  const Case cases[] = {
      {"X in Wiel",             {kSimX, 0, 0},    1, 1.0,  5,   50},
      {"R in Wiel",             {kSimR, 0, 0},    1, 1.0, -3,  -45},
      {"Y in Wiel, um",         {kSimY, 0, 0},    1, 2.0,  4,   40},
      {"Y in Wiel, steps",      {kSimY, 0, 0, 1}, 1, 2.0,  4,   80},
      {"X in numeric mode",     {kSimX, 0, 0},    0, 1.0,  5,    0},
      {"S in manual mode",      {kSimS, 0, 0},    2, 1.0,  5,    0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerModel model({c.factor, c.factor, c.factor});
    model.apply(FrameFor(c.axis, c.voedingMode));
    model.turnWheel(c.counts);
    model.turnWheel(c.counts);
    EXPECT_EQ(Reported(model.status(), c.axis.axis), 2 * c.position);
    EXPECT_EQ(model.status().handwiel, 2 * c.counts) << "the count changes in every mode";
  }
}

TEST(ControllerModelWheel, CountWrapsLikeThe32BitField) {
  ControllerModel model;
  // No frame has been sent, so only the counter is tested. INT32_MAX + 2 passes the top of the
  // range and comes out one above INT32_MIN.
  model.turnWheel(INT32_MAX);
  model.turnWheel(2);
  EXPECT_EQ(model.status().handwiel, INT32_MIN + 1);
}

TEST(ControllerModelFake, SwitchingFakeModeKeepsThePhysicalPlace) {
  // Y, D and S report in um with fake mode off and in steps with it on.
  ControllerModel model({2.0, 3.0, 0.5});
  for (uint8_t axis : {kSimY, kSimD, kSimS}) {
    // 3000 steps at 60000 steps/s take 50 ms, so a single tick of 1000 ms completes the move.
    model.apply(StartFrame({axis, 3000, 60000}));
    model.tick(1000.0);
  }
  model.apply(StartFrame({kSimX, 700, 60000}));
  model.tick(1000.0);
  // clang-format off
  struct Row { uint8_t fake; int32_t y, d, s, x; };
  // 3000 steps read as 3000 / 2 = 1500, 3000 / 3 = 1000 and 3000 / 0.5 = 6000 um. The third row
  // repeats the first, to show that switching back and forth does not shift the axes. X has no
  // factor and stays at 700.
  const Row rows[] = {
      {0, 1500, 1000, 6000, 700},
      {1, 3000, 3000, 3000, 700},
      {0, 1500, 1000, 6000, 700},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(int{row.fake});
    // Carries no start, so the only thing that changes between rows is the fake mode.
    model.apply(FrameFor({kSimX, 700, 0, row.fake}));
    const StatusFrame s = model.status();
    EXPECT_EQ(model.fakeMode(), row.fake == 1);
    EXPECT_EQ(s.y, row.y);
    EXPECT_EQ(s.d, row.d);
    EXPECT_EQ(s.s, row.s);
    EXPECT_EQ(s.x, row.x);
  }
}

TEST(ControllerModelLink, FaultsShapeTheStatusDatagrams) {
  struct Case {
    const char* name;
    LinkFault fault;
    std::size_t length;
    // No value means that no datagram is sent at all, whereas 0 means that an empty one is sent.
    std::optional<std::size_t> sent;
  };
  // clang-format off
  const Case cases[] = {
      {"normal",    LinkFault::kNone,   0,   kStatusFrameSize},
      {"silent",    LinkFault::kSilent, 0,   std::nullopt},
      {"short",     LinkFault::kLength, 40,  40},
      {"empty",     LinkFault::kLength, 0,   0},
      {"oversized", LinkFault::kLength, 200, 200},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerModel model;
    // Mode 1 lets the wheel move X, so that the frame holds a position to compare.
    model.apply(FrameFor({kSimX, 0, 0}, 1));
    model.turnWheel(-100);  // X at -1000 um
    model.raiseError(73);
    const std::string full = EncodeStatusFrame(model.status());
    model.setLinkFault(c.fault, c.length);
    const std::optional<std::string> sent = model.takeStatusDatagram();
    ASSERT_EQ(sent.has_value(), c.sent.has_value());
    EXPECT_EQ(model.counters().statusFrames, c.sent ? 1u : 0u);
    if (!sent) continue;
    ASSERT_EQ(sent->size(), *c.sent);
    // A short datagram is the start of the full frame, and a long one is the full frame followed
    // by zeros: 200 bytes are 91 of content and 109 of zeros.
    const std::size_t common = std::min(sent->size(), full.size());
    EXPECT_EQ(sent->substr(0, common), full.substr(0, common));
    EXPECT_EQ(sent->substr(common), std::string(sent->size() - common, '\0'));
    int32_t x = 0;
    // ReadS32 fails when the field lies outside the datagram, so the empty one skips the check.
    if (ReadS32(*sent, status::kX, x)) {
      EXPECT_EQ(x, -1000);
    }
  }
}

TEST(ControllerModelLink, ResumeRestoresFullFrames) {
  ControllerModel model;
  model.setLinkFault(LinkFault::kLength, 12);
  // Clearing the fault must also undo the length of 12, without a length being given.
  model.setLinkFault(LinkFault::kNone);
  ASSERT_TRUE(model.takeStatusDatagram().has_value());
  EXPECT_EQ(model.statusLength(), kStatusFrameSize);
}

}  // namespace
