#include <gtest/gtest.h>

#include <regex>

#include "support/log_capture.h"
#include "util/event_log.h"

TEST(EventLog, OneStampedLineNamedAfterTheProgram) {
  LogCapture log;
  event_log::Write("link lost");
  event_log::Writef("port %d: %s", 9999, "in use");
  ASSERT_EQ(log.lines().size(), 2u);
  const std::regex stamped(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} tarnex: link lost)");
  EXPECT_TRUE(std::regex_match(log.lines()[0], stamped)) << log.lines()[0];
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
