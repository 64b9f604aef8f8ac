#include "app/state/document_osc_log_writer.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace wrenfold::app {

namespace {
// Nice steps below the program: low enough that a woken receiving or answering thread takes the
// processor from the writer at once; not idle, so the log still moves on a machine never idle.
constexpr int kWriterNice = 10;

void lower_this_thread() {
  // Per thread on Linux: only this thread is lowered, below whatever the program runs at. Failing
  // leaves it at the program's priority.
  const auto self = static_cast<id_t>(gettid());
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, self, std::min(base + kWriterNice, 19));
}
}  // namespace

struct OscLogWriter::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::pair<std::string, std::function<void()>>> waiting;
  bool stopping = false;

  void run() {
    pthread_setname_np(pthread_self(), "osc-log-writer");
    lower_this_thread();
    for (;;) {
      std::vector<std::pair<std::string, std::function<void()>>> jobs;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty()) return;  // stopping, with nothing left
        jobs.swap(waiting);
      }
      for (auto& [key, job] : jobs) job();
    }
  }
};

OscLogWriter::OscLogWriter() : queue_(std::make_shared<Queue>()) {
  std::thread([queue = queue_] { queue->run(); }).detach();
}

OscLogWriter::~OscLogWriter() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->wake.notify_one();
}

void OscLogWriter::submit(std::string key, std::function<void()> job) {
  {
    std::lock_guard lock(queue_->mutex);
    auto& waiting = queue_->waiting;
    auto same = std::find_if(waiting.begin(), waiting.end(), [&](const auto& w) { return w.first == key; });
    if (same != waiting.end()) {
      same->second = std::move(job);
      return;
    }
    waiting.emplace_back(std::move(key), std::move(job));
  }
  queue_->wake.notify_one();
}

}  // namespace wrenfold::app
