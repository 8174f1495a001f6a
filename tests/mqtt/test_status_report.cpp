// The status JSON and the publishing pace: pure parts of the status
// publisher.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <climits>
#include <string>
#include <vector>

#include "mqtt/status_report.h"

namespace {

TEST(StatusJson, StringsAreEscaped) {
  const struct {
    // A std::string with an explicit length, because a plain literal would end at the NUL: the row
    // with "nul\0x" needs all 5 characters.
    std::string text;
    std::string json;
  } cases[] = {
      {"", R"("")"},
      {"Ok", R"("Ok")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\tmp)", R"("C:\\tmp")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
      {"hal \xC2\xB5m", "\"hal \xC2\xB5m\""},  // UTF-8 stays as it is
      {"</script>", R"("</script>")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonString(c.text), c.json) << c.json;
    // Whatever goes in comes back out of a JSON reader unchanged.
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + c.json + "]"));
    // The brackets are there because QJsonDocument reads only an object or an array at the top
    // level, not a bare string.
    ASSERT_TRUE(doc.isArray()) << c.json;
    EXPECT_EQ(doc.array().at(0).toString().toStdString(), c.text);
  }
}

// INT32_MIN on D is the one position whose sign cannot be flipped within 32 bits, so formatting
// that negates first would overflow; it has to come out as -2147483.648.
StatusSnapshot Busy() {
  StatusSnapshot s;
  s.positions = {12500, -1000, -1, INT32_MIN, 90000, 0};
  s.activeAxis = AxR;
  s.errorCode = 73;
  s.linkUp = true;
  s.spindleRunning = true;
  s.feedRunning = false;
  s.feedMode = vmHandmatig;
  s.coolantMode = kmAuto;
  s.feedRate = 200;
  s.spindleMode = spModeFast;
  return s;
}

TEST(StatusJson, GoldenObject) {
  // 2026-12-16 08:19:02.045 UTC
  const std::string json = StatusJson(Busy(), "mill \"3\"", 1797409142045);
  // Compared as text, so the order of the keys, the three decimals and the missing spaces are all
  // part of what is fixed here. The state reads "alarm" because the link is up and the error code
  // is not 0.
  EXPECT_EQ(
      json,
      R"({"schema":1,"machine":"mill \"3\"","time":"2026-12-16T08:19:02.045Z",)"
      R"("positions":{"X":12.500,"Y":-1.000,"Z":-0.001,"D":-2147483.648,"R":90.000,"S":0.000},)"
      R"("units":{"linear":"mm","R":"degrees"},"activeAxis":"R",)"
      R"("error":{"code":73,"text":"Overstroom KoelPomp"},"link":"up",)"
      R"("spindleRunning":true,"feedRunning":false,"feedMode":"Hand matig","coolantMode":"Auto",)"
      R"("state":"alarm","feedRate":200,"spindle":{"step":"II","direction":"normal","brake":false},)"
      R"("hours":{"panelOn":0,"linkUp":0,"spindle":0,"feed":0}})");
  QJsonParseError error{};
  // The comparison above only shows that the text is the expected one; this shows that the
  // expected text is itself valid JSON.
  QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
}

TEST(StatusJson, NoAxisUnknownErrorAndLostLink) {
  // Apart from the error code these are the defaults of a snapshot, so the test also pins those:
  // no axis, link down, feed mode "Num" and coolant "Uit".
  StatusSnapshot s;
  s.errorCode = 254;
  const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(StatusJson(s, "m", 0)));
  ASSERT_TRUE(doc.isObject());
  const QJsonObject o = doc.object();
  // An absent key would be undefined rather than null, so this also requires activeAxis to be
  // present in the payload.
  EXPECT_TRUE(o["activeAxis"].isNull());
  EXPECT_EQ(o["error"].toObject()["text"].toString(), "Onbekende fout");
  EXPECT_EQ(o["link"].toString(), "lost");
  EXPECT_EQ(o["time"].toString(), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(o["feedMode"].toString(), "Num");
  EXPECT_EQ(o["coolantMode"].toString(), "Uit");
  // Offline although an error code is set: a lost link outranks the alarm.
  EXPECT_EQ(o["state"].toString(), "offline");
}

// The last row casts a value one past AxS, which must give null just like AxNone rather than some
// name.
TEST(StatusJson, ActiveAxisNamesEachAxisAndNullOtherwise) {
  const struct {
    t_Axis axis;
    const char* name;  // null: no axis
  } cases[] = {
      {AxNone, nullptr}, {AxX, "X"}, {AxY, "Y"}, {AxZ, "Z"},
      {AxD, "D"},        {AxR, "R"}, {AxS, "S"}, {static_cast<t_Axis>(AxS + 1), nullptr},
  };
  for (const auto& c : cases) {
    StatusSnapshot s;
    s.activeAxis = c.axis;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(StatusJson(s, "m", 0)));
    const QJsonValue axis = doc.object()["activeAxis"];
    if (c.name)
      EXPECT_EQ(axis.toString().toStdString(), c.name) << int{c.axis};
    else
      EXPECT_TRUE(axis.isNull()) << int{c.axis};
  }
}

// The rows overlap on purpose. With the link down, error 255 and a running feed still give
// "offline"; with the link up, error 73 and a running feed give "alarm". Only error 0 lets the
// feed decide between "moving" and "idle".
TEST(StatusJson, StateGoesOfflineAlarmMovingIdleInThatOrder) {
  const struct {
    bool linkUp;
    uint8_t error;
    bool feed;
    const char* state;
  } cases[] = {
      {false, 255, true, "offline"}, {false, 0, false, "offline"}, {true, 73, true, "alarm"},
      {true, 5, false, "alarm"},     {true, 0, true, "moving"},    {true, 0, false, "idle"},
  };
  for (const auto& c : cases) {
    StatusSnapshot s;
    s.linkUp = c.linkUp;
    s.errorCode = c.error;
    s.feedRunning = c.feed;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(StatusJson(s, "m", 0)));
    EXPECT_EQ(doc.object()["state"].toString().toStdString(), c.state)
        << c.linkUp << " " << int{c.error} << " " << c.feed;
  }
}

// The hour meters in the payload: whole seconds, up to the largest count
// a meter file may hold.
TEST(StatusJson, HoursAreWholeSecondsPerMeter) {
  StatusSnapshot s;
  // In the order panelOn, linkUp, spindle, feed. The first is the largest 64-bit signed value.
  s.hours = {9223372036854775807, 86400, 3599, 1};
  const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(StatusJson(s, "m", 0)));
  const QJsonObject hours = doc.object()["hours"].toObject();
  // Four keys, of which three are read below, so panelOn is the fourth; its value is checked in
  // the text.
  ASSERT_EQ(hours.size(), 4);
  EXPECT_EQ(hours["linkUp"].toInteger(), 86400);
  EXPECT_EQ(hours["spindle"].toInteger(), 3599);
  EXPECT_EQ(hours["feed"].toInteger(), 1);
  // Looked up in the raw text because a reader that keeps numbers as doubles has 53 bits of
  // precision and would round this to 9223372036854775808.
  EXPECT_NE(StatusJson(s, "m", 0).find(R"("panelOn":9223372036854775807,)"), std::string::npos);
}

// The alarm history: newest first, times in UTC with milliseconds, the
// end and duration null while an alarm is on.
TEST(AlarmsJson, NewestFirstWithEndAndDurationOnceOver) {
  EXPECT_EQ(AlarmsJson({}), "[]");
  // The entries go in oldest first and must come out reversed.
  const std::deque<AlarmEntry> entries = {
      {73, 1797409142045, 1797409214046},
      {255, 1797409220000, 1797409220000},
      {5, 1797409230999, std::nullopt},
  };
  // Duration is end minus start in seconds: 1797409214046 - 1797409142045 = 72001 ms, written
  // 72.001. An alarm that ends in the millisecond it began is over, with 0.000, and is not taken
  // for an active one.
  EXPECT_EQ(
      AlarmsJson(entries),
      R"([{"code":5,"text":"Nood STOP is ingedrukt","start":"2026-12-16T08:20:30.999Z",)"
      R"("end":null,"active":true,"duration":null},)"
      R"({"code":255,"text":"Geen Communicatie met Machine","start":"2026-12-16T08:20:20.000Z",)"
      R"("end":"2026-12-16T08:20:20.000Z","active":false,"duration":0.000},)"
      R"({"code":73,"text":"Overstroom KoelPomp","start":"2026-12-16T08:19:02.045Z",)"
      R"("end":"2026-12-16T08:20:14.046Z","active":false,"duration":72.001}])");
  // A clock set before 1970 still gives well-formed times.
  const auto doc =
      QJsonDocument::fromJson(QByteArray::fromStdString(AlarmsJson({{1, -1, std::nullopt}})));
  ASSERT_TRUE(doc.isArray());
  // One millisecond before 1970 has to borrow from the second before: division that rounds toward
  // zero would leave second 0 and -1 ms.
  EXPECT_EQ(doc.array().at(0).toObject()["start"].toString(), "1969-12-31T23:59:59.999Z");
}

// The six positions differ from one another, as do the four meters, so two fields swapped in the
// copy would fail the comparison.
TEST(StatusSnapshot, TakesWhatThePanelShows) {
  PanelState p;
  p.Xval = 1, p.Yval = 2, p.Zval = 3, p.Dval = 4, p.Rval = 5, p.Sval = 6;
  p.ActieveAs = AxD;
  p.SpindelIsAan = true;
  p.VoedingIsAan = true;
  p.VoedingMode = vmWiel;
  p.KoelMode = kmAan;
  p.Link = LinkState::Up;
  p.VoedingSnelheid = 50;
  p.SpindelMode = spModeFast;
  p.SpindelDir = spDirReverse;
  p.SpindelBrake = spBrake;
  // The error code and the meters are passed in beside the panel state, not taken from it.
  StatusSnapshot s = TakeStatusSnapshot(p, 5, {4, 3, 2, 1});
  EXPECT_EQ(s.positions, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(s.activeAxis, AxD);
  EXPECT_EQ(s.errorCode, 5);
  EXPECT_TRUE(s.linkUp);
  EXPECT_TRUE(s.spindleRunning);
  EXPECT_TRUE(s.feedRunning);
  EXPECT_EQ(s.feedMode, vmWiel);
  EXPECT_EQ(s.coolantMode, kmAan);
  EXPECT_EQ(s.feedRate, 50);
  EXPECT_EQ(s.spindleMode, spModeFast);
  EXPECT_EQ(s.spindleDir, spDirReverse);
  EXPECT_EQ(s.spindleBrake, spBrake);
  EXPECT_EQ(s.hours, (HourMeters{4, 3, 2, 1}));
  // Lost from the tick that shows the loss; never seen is no link either.
  p.Link = LinkState::Lost;
  // Without the third argument the meters keep their default. Only LinkState::Up counts as a link.
  EXPECT_FALSE(TakeStatusSnapshot(p, 255).linkUp);
  p.Link = LinkState::NeverSeen;
  EXPECT_FALSE(TakeStatusSnapshot(p, 255).linkUp);
}

TEST(PublishPacer, OnChangeAtMostFiveASecondAtLeastEveryTenSeconds) {
  // The two snapshots differ in one position, which is enough to count as a change.
  StatusSnapshot a;
  StatusSnapshot b = a;
  b.positions[0] = 10;
  // clang-format off
  const struct { int64_t ms; const StatusSnapshot* snap; bool due; } steps[] = {
    {0,     &a, true},    // the first one always
    {100,   &a, false},   // unchanged
    {150,   &b, false},   // changed, but too soon
    {199,   &b, false},
    {200,   &b, true},    // 200 ms after the last one
    {300,   &a, false},   // changed back, too soon
    {400,   &a, true},
    {10399, &a, false},   // unchanged for almost 10 s
    {10400, &a, true},    // the heartbeat
    {10500, &b, false},
    {10600, &b, true},
    {10800, &b, false},   // published already
  };
  // clang-format on
  PublishPacer pacer;
  // due() changes the pacer: when it answers true, that snapshot and time become what later calls
  // are measured against. So the steps must run in this order, one call each. At 10399 ms the last
  // publication, at 400, is 9999 ms old, one short of the heartbeat; at 10800 b equals the last
  // one sent, so the 200 ms that have passed do not matter.
  for (const auto& step : steps) EXPECT_EQ(pacer.due(*step.snap, step.ms), step.due) << step.ms;
}

// Meters that tick every second are no change of their own: an idle panel
// still publishes every 10 s, with the meters as they are then.
TEST(PublishPacer, TickingMetersAloneWaitForTheHeartbeat) {
  PublishPacer pacer;
  StatusSnapshot s;
  EXPECT_TRUE(pacer.due(s, 0));
  // Calls at 1000 to 9000 ms, each with a new panelOn. All are well past the 200 ms gap, so only
  // ignoring the meters in the comparison keeps them from being due.
  for (int64_t ms = 1000; ms < 10000; ms += 1000) {
    s.hours.panelOn = ms / 1000;
    EXPECT_FALSE(pacer.due(s, ms)) << ms;
  }
  s.hours.panelOn = 10;
  EXPECT_TRUE(pacer.due(s, 10000));
  s.errorCode = 5;  // a real change still goes at once
  s.hours.panelOn = 11;
  // One second after the heartbeat, so the error code alone makes this due; the loop above showed
  // that a meter tick would not.
  EXPECT_TRUE(pacer.due(s, 11000));
}

}  // namespace
