#include <gtest/gtest.h>

#include <cctype>

#include "support/log_capture.h"
#include "util/event_log.h"

TEST(EventLog, OneStampedLineNamedAfterTheProgram) {
  LogCapture log;
  event_log::Write("link lost");
  event_log::Writef("port %d: %s", 9999, "in use");
  ASSERT_EQ(log.lines().size(), 2u);
  // "YYYY-MM-DD HH:MM:SS tarnex: link lost": digits where the stamp has them.
  const std::string shape = "dddd-dd-dd dd:dd:dd tarnex: link lost";
  const std::string& line = log.lines()[0];
  ASSERT_EQ(line.size(), shape.size()) << line;
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == 'd')
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(line[i]))) << line;
    else
      EXPECT_EQ(line[i], shape[i]) << line;
  }
  EXPECT_NE(log.lines()[1].find("tarnex: port 9999: in use"), std::string::npos);
}

TEST(EventLog, CaptureRestoresThePreviousSink) {
  LogCapture outer;
  {
    LogCapture inner;
    event_log::Write("inner");
    EXPECT_EQ(inner.lines().size(), 1u);
  }
  event_log::Write("outer");
  ASSERT_EQ(outer.lines().size(), 1u);
  EXPECT_NE(outer.lines()[0].find("outer"), std::string::npos);
}
