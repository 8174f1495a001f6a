// The program's RecordWriter: one thread that writes the files handed to
// it, in the order handed over, each atomically.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/ports.h"

class WriterThread : public RecordWriter {
 public:
  // `toPanelThread` carries each result back: it must queue the call it is
  // given on the panel's thread and return.
  explicit WriterThread(std::function<void(std::function<void()>)> toPanelThread);
  // Writes what is still queued, then ends the thread.
  ~WriterThread() override;
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  void Write(std::string path, std::string contents,
             std::function<void(const std::string& error)> done) override;
  void Finish() override;

 private:
  struct Job {
    std::string path, contents;
    std::function<void(const std::string&)> done;
  };
  void run();

  std::function<void(std::function<void()>)> m_toPanelThread;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Job> m_jobs;
  bool m_busy = false;
  bool m_ending = false;
  std::thread m_thread;  // last: starts once the rest is set up
};
