#include "app/state/document_osc_log_writer.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace wrenfold::app {

namespace {
// Nice steps below the program: low enough that a woken receiving or answering thread takes the
// processor from the writer at once; not idle, so the log still moves on a machine never idle.
constexpr int kWriterNice = 10;
}  // namespace

OscLogWriter::OscLogWriter() : thread_([this] { run(); }) {}

OscLogWriter::~OscLogWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void OscLogWriter::submit(std::string key, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    auto same = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == key; });
    if (same != waiting_.end()) {
      same->second = std::move(job);
      return;
    }
    waiting_.emplace_back(std::move(key), std::move(job));
  }
  wake_.notify_one();
}

void OscLogWriter::run() {
  pthread_setname_np(pthread_self(), "osc-log-writer");
  // Per thread on Linux: only this thread is lowered, below whatever the program runs at. Failing
  // leaves it at the program's priority.
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, self, std::min(base + kWriterNice, 19));
  for (;;) {
    std::vector<std::pair<std::string, std::function<void()>>> jobs;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping, with nothing left
      jobs.swap(waiting_);
    }
    for (auto& [key, job] : jobs) job();
  }
}

}  // namespace wrenfold::app
