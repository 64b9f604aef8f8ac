// Writes a document's OSC log events out on a thread of its own, at a lowered priority. The events
// carry whole logs (a reply's record holds the whole reply), and making and writing them must never
// hold up an answer: the threads that receive and answer requests win the processor over it. Only
// the newest job of each key waits (the windows replace their list with the newest log), so a
// writer that falls behind on a busy machine skips stale logs instead of piling them up.
//
//   OscLogWriter writer;
//   writer.submit("osc_send_log_message", [entries] { ...emit the log... });
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wrenfold::app {

class OscLogWriter {
 public:
  OscLogWriter();
  // Runs the jobs still waiting, then stops.
  ~OscLogWriter();
  OscLogWriter(const OscLogWriter&) = delete;
  OscLogWriter& operator=(const OscLogWriter&) = delete;

  // Replaces a waiting job of the same key in its place; jobs run in the order of their keys'
  // first submission since the last run.
  void submit(std::string key, std::function<void()> job);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::pair<std::string, std::function<void()>>> waiting_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the rest is in place
};

}  // namespace wrenfold::app
