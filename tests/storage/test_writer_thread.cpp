// The writer thread: files written in the order handed over, away from
// the caller's thread, every result queued back, nothing handed over lost.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "storage/safe_files.h"
#include "storage/writer_thread.h"

namespace {

// Six writes go to a writer whose callback only stores the result closures, so the test itself
// decides when they run. It checks the file and the stored closures after Finish(), runs them by
// hand, then leaves three more writes to the writer's destructor.
TEST(WriterThread, WritesInOrderOffTheCallersThreadAndQueuesEveryResult) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string file = dir.filePath("hour-meters.txt").toStdString();
  // Guards queued and queuedFrom, which the callback fills from another thread; declared before
  // the writer so they outlive it.
  std::mutex mutex;
  std::vector<std::function<void()>> queued;
  std::vector<std::thread::id> queuedFrom;
  std::vector<std::string> results;
  {
    WriterThread writer([&](std::function<void()> result) {
      const std::lock_guard lock(mutex);
      queued.push_back(std::move(result));
      queuedFrom.push_back(std::this_thread::get_id());
    });
    for (int i = 0; i < 5; ++i)
      writer.Write(file, "v" + std::to_string(i), [&results, i](const std::string& error) {
        results.push_back(std::to_string(i) + ":" + error);
      });
    // Nothing creates the "missing" folder, so this write fails; only whether the error is empty
    // is compared, not its wording.
    writer.Write(dir.filePath("missing/alarm-history.txt").toStdString(), "x",
                 [&results](const std::string& error) {
                   results.push_back(error.empty() ? "missing written" : "missing failed");
                 });
    writer.Finish();
    std::string text;
    ReadWholeFile(file, text);
    EXPECT_EQ(text, "v4") << "Finish() returns once every write was tried";
    {
      const std::lock_guard lock(mutex);
      // Five numbered writes plus the failing one.
      ASSERT_EQ(queued.size(), 6u);
      EXPECT_TRUE(results.empty()) << "results run only where the queue runs them";
      for (const auto& from : queuedFrom) EXPECT_NE(from, std::this_thread::get_id());
    }
    // Needs no lock: no write is outstanding after Finish().
    for (const auto& result : queued) result();
    EXPECT_EQ(results, (std::vector<std::string>{"0:", "1:", "2:", "3:", "4:", "missing failed"}));

    // Still queued when the writer goes: written before its thread ends.
    for (const char* last : {"a", "b", "c"}) writer.Write(file, last, {});
  }
  std::string text;
  // Read only after the block closes, when the destructor has run.
  ReadWholeFile(file, text);
  EXPECT_EQ(text, "c");
}

}  // namespace
