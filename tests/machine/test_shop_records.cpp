// Hour meters and the alarm history: counting, and their files.
#include <gtest/gtest.h>

#include <limits>

#include "machine/alarm_history.h"
#include "machine/hour_meters.h"

TEST(HourCounter, CountsEachMeterWhileItsStateHolds) {
  HourCounter c({10, 20, 30, 40});
  // A second of 50 ms ticks: link up, spindle on for the first half only.
  for (int i = 0; i < 20; ++i) c.Add(50, true, i < 10, false);
  EXPECT_EQ(c.Meters(), (HourMeters{11, 21, 30, 40}));
  for (int i = 0; i < 10; ++i) c.Add(50, true, i < 10, false);
  EXPECT_EQ(c.Meters(), (HourMeters{11, 21, 31, 40}));  // the halves add up
}

TEST(HourCounter, ShortTicksLoseNothingAndOddStepsAreBounded) {
  HourCounter c;
  for (int i = 0; i < 3; ++i) c.Add(999, false, false, true);
  EXPECT_EQ(c.Meters().feed, 2);  // 2997 ms
  c.Add(3, false, false, true);
  EXPECT_EQ(c.Meters().feed, 3);
  c.Add(0, true, true, true);
  c.Add(-5000, true, true, true);
  EXPECT_EQ(c.Meters(), (HourMeters{3, 0, 0, 3}));
  c.Add(3600 * 1000, true, false, false);  // a suspend or a clock jump
  EXPECT_EQ(c.Meters(), (HourMeters{63, 60, 0, 3}));
}

TEST(HourMetersFile, RoundTripsAndRefusesAnythingButAWholeFile) {
  const HourMeters big{0, 1, std::numeric_limits<int64_t>::max(), 123456789};
  const std::string text = FormatHourMeters(big);
  EXPECT_EQ(text, "panel_on_s=0\nlink_up_s=1\nspindle_s=9223372036854775807\nfeed_s=123456789\n");
  EXPECT_EQ(ParseHourMeters(text), big);
  EXPECT_EQ(ParseHourMeters("feed_s=4\nspindle_s=3\nlink_up_s=2\npanel_on_s=1\n"),
            (HourMeters{1, 2, 3, 4}));
  const char* const unusable[] = {
      "",
      "panel_on_s=1\nlink_up_s=2\nspindle_s=3\n",                               // a key missing
      "panel_on_s=1\nlink_up_s=2\nspindle_s=3\nfeed_s=4",                       // cut short
      "panel_on_s=1\nlink_up_s=2\nspindle_s=3\nfeed_s=4\nfeed_s=4\n",           // twice
      "panel_on_s=1\nlink_up_s=2\nspindle_s=3\nfeed_s=4\nother=5\n",            // unknown key
      "panel_on_s=1\nlink_up_s=2\nspindle_s=3\nfeed_s=4\n\n",                   // blank line
      "panel_on_s=-1\nlink_up_s=2\nspindle_s=3\nfeed_s=4\n",                    // negative
      "panel_on_s=1x\nlink_up_s=2\nspindle_s=3\nfeed_s=4\n",                    // not a number
      "panel_on_s=\nlink_up_s=2\nspindle_s=3\nfeed_s=4\n",                      // empty value
      "panel_on_s=99999999999999999999\nlink_up_s=2\nspindle_s=3\nfeed_s=4\n",  // too big
      "panel_on_s 1\nlink_up_s=2\nspindle_s=3\nfeed_s=4\n",                     // no '='
  };
  for (const char* t : unusable) EXPECT_EQ(ParseHourMeters(t), std::nullopt) << t;
}

TEST(AlarmHistory, EachChangeOfTheCodeStartsOrEndsAnEntry) {
  AlarmHistory h;
  const struct {
    uint8_t code;
    int64_t at;
    bool changed;
  } steps[] = {
      {0, 0, false},    {5, 1000, true},  {5, 1050, false},  // the same alarm goes on
      {73, 2000, true},                                      // another one takes over
      {0, 3000, true},  {0, 4000, false}, {73, 5000, true},
  };
  for (const auto& s : steps)
    EXPECT_EQ(h.Observe(s.code, s.at), s.changed) << int{s.code} << " at " << s.at;
  const std::deque<AlarmEntry> expected = {
      {5, 1000, 2000}, {73, 2000, 3000}, {73, 5000, std::nullopt}};
  EXPECT_EQ(h.Entries(), expected);
}

TEST(AlarmHistory, KeepsTheNewestHundredAndNeverEndsBeforeItBegan) {
  AlarmHistory h;
  for (int i = 0; i < 150; ++i) h.Observe(static_cast<uint8_t>(1 + i % 2), i * 10);
  ASSERT_EQ(h.Entries().size(), AlarmHistory::kMax);
  EXPECT_EQ(h.Entries().front().startMs, 500);
  EXPECT_EQ(h.Entries().back().startMs, 1490);
  EXPECT_FALSE(h.Entries().back().endMs.has_value());

  AlarmHistory set_back;
  set_back.Observe(9, 5000);
  set_back.Observe(0, 4000);  // the clock was set back meanwhile
  EXPECT_EQ(set_back.Entries().front().endMs, 5000);
}

TEST(AlarmHistory, AnAlarmStillOnInTheFileGoesOn) {
  AlarmHistory h({{5, 100, 200}, {73, 300, std::nullopt}});
  EXPECT_FALSE(h.Observe(73, 400));
  EXPECT_TRUE(h.Observe(0, 500));
  EXPECT_EQ(h.Entries().back(), (AlarmEntry{73, 300, 500}));
}

TEST(AlarmHistoryFile, RoundTripsAndRefusesAnythingButAWholeFile) {
  // 73 ended in the millisecond it began: the panel writes such alarms too.
  const std::deque<AlarmEntry> entries = {{5, 1797409142045, 1797409150000},
                                          {73, 1797409150000, 1797409150000},
                                          {255, 1797409160000, std::nullopt}};
  const std::string text = FormatAlarmHistory(entries);
  EXPECT_EQ(text,
            "5 1797409142045 1797409150000\n73 1797409150000 1797409150000\n"
            "255 1797409160000 -\n");
  EXPECT_EQ(ParseAlarmHistory(text), entries);
  EXPECT_EQ(ParseAlarmHistory(""), std::deque<AlarmEntry>{});
  std::string hundredAndOne;
  for (int i = 0; i < 101; ++i)
    hundredAndOne += "5 " + std::to_string(i) + " " + std::to_string(i) + "\n";
  const std::string unusable[] = {
      "5 100 200",             // no line end
      "5 100\n",               // two fields
      "5 100 200 300\n",       // four
      "0 100 200\n",           // code 0 is no alarm
      "256 100 200\n",         // not a byte
      "5 200 100\n",           // ends before it began
      "5 100 -\n6 200 300\n",  // on, yet another came after it
      "5 1e3 2000\n",          // not a whole number
      "5  100 200\n",          // two spaces
      hundredAndOne,
  };
  for (const std::string& t : unusable) EXPECT_EQ(ParseAlarmHistory(t), std::nullopt) << t;
}
