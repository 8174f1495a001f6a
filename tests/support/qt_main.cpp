// Test main for binaries that need widgets: one QApplication per process.
#include <gtest/gtest.h>

#include <QApplication>

#include "util/session_bus.h"

int main(int argc, char** argv) {
  KeepOffSessionBusLaunch();  // a test hung as the panel did
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
