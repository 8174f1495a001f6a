/*
 * Checks the "HH:MM" text of MyTime() against fixed clocks put in through SetTimeSource, then
 * against the system's local time once the source is emptied. The source outlasts a test, so the
 * fixture empties it after each one.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "util/time_of_day.h"

class MyTimeTest : public ::testing::Test {
 protected:
  void TearDown() override { SetTimeSource({}); }
};

TEST_F(MyTimeTest, FormatsTheInstalledClock) {
  // clang-format off
  const struct { int hour, minute; const char* out; } cases[] = {
    { 7,  3, "07:03"},
    { 9,  5, "09:05"},
    {23, 59, "23:59"},
    { 0,  0, "00:00"},
    {12,  0, "12:00"},
    {10, 10, "10:10"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SetTimeSource([&c] { return TimeOfDay{c.hour, c.minute}; });
    EXPECT_EQ(MyTime(), c.out);
  }
}

TEST_F(MyTimeTest, EmptySourceMeansTheLocalClock) {
  SetTimeSource([] { return TimeOfDay{1, 2}; });
  SetTimeSource({});
  auto now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buf[8];
    std::strftime(buf, sizeof buf, "%H:%M", &local);
    return std::string(buf);
  };
  // A minute may turn over between the samples.
  const std::string before = now();
  const std::string shown = MyTime();
  const std::string after = now();
  // If before is 10:59 and after is 11:00, either is right for the sample taken between them.
  EXPECT_TRUE(shown == before || shown == after)
      << shown << " not in [" << before << ", " << after << "]";
}
