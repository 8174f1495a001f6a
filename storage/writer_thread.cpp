/*
 * One worker thread takes jobs from the front of a mutex-guarded queue, and a single condition
 * variable wakes both the worker and whoever waits in Finish().
 */
#include "storage/writer_thread.h"

#include <utility>

#include "storage/safe_files.h"

WriterThread::WriterThread(std::function<void(std::function<void()>)> toPanelThread)
    : m_toPanelThread(std::move(toPanelThread)), m_thread([this] { run(); }) {}

WriterThread::~WriterThread() {
  {
    const std::lock_guard lock(m_mutex);
    m_ending = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void WriterThread::Write(std::string path, std::string contents,
                         std::function<void(const std::string& error)> done) {
  {
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back({std::move(path), std::move(contents), std::move(done)});
  }
  m_changed.notify_all();
}

void WriterThread::Finish() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void WriterThread::run() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return !m_jobs.empty() || m_ending; });
    // The queue can only be empty here once m_ending is set, so jobs still queued are written
    // before the thread ends.
    if (m_jobs.empty()) return;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_busy = true;
    // The write runs unlocked so that Write() need not wait for the disk; m_busy keeps Finish()
    // waiting meanwhile.
    lock.unlock();
    const std::string error = WriteFileAtomically(job.path, job.contents);
    if (job.done) m_toPanelThread([done = std::move(job.done), error] { done(error); });
    lock.lock();
    m_busy = false;
    m_changed.notify_all();
  }
}
