#include <gtest/gtest.h>
#include <signal.h>

#include <QTest>
#include <vector>

#include "util/quit_signals.h"

TEST(QuitSignals, EachQuitSignalArrivesOnTheEventLoop) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    QuitSignals quit;
    ASSERT_TRUE(quit.installed());
    std::vector<int> got;
    QObject::connect(&quit, &QuitSignals::received, [&](int n) { got.push_back(n); });
    ::raise(signalNumber);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 5000)) << signalNumber;
    EXPECT_EQ(got, std::vector<int>{signalNumber});
  }
  // Uninstalled again: a second instance could take over.
  QuitSignals again;
  EXPECT_TRUE(again.installed());
}

TEST(QuitSignals, OnlyOneInstanceInstalls) {
  QuitSignals first;
  QuitSignals second;
  EXPECT_TRUE(first.installed());
  EXPECT_FALSE(second.installed());
}

// A stop that hangs: the second signal ends the process by that signal,
// before the event loop ever sees the first.
TEST(QuitSignalsDeathTest, SecondSignalWhileStoppingEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        QuitSignals quit;
        ::raise(SIGTERM);
        ::raise(SIGHUP);
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGHUP), "");
}
