// Writes a document's OSC log events out on a thread of its own, at a lowered priority. The events
// carry whole logs (a reply's record holds the whole reply), and making and writing them must never
// hold up an answer: the threads that receive and answer requests win the processor over it. Only
// the newest job of each key waits (the windows replace their list with the newest log), so a
// writer that falls behind on a busy machine skips stale logs instead of piling them up.
//
//   OscLogWriter writer;
//   writer.submit("osc_send_log_message", [entries] { ...emit the log... });
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace wrenfold::app {

class OscLogWriter {
 public:
  OscLogWriter();
  // Never waits: the jobs still waiting run on the writer's thread, which then ends. A job may be
  // waiting for the main thread (the desktop shell's window list), which may be waiting for this.
  ~OscLogWriter();
  OscLogWriter(const OscLogWriter&) = delete;
  OscLogWriter& operator=(const OscLogWriter&) = delete;

  // Replaces a waiting job of the same key in its place; jobs run in the order of their keys'
  // first submission since the last run. Jobs hold what they need: they may outlive the writer.
  void submit(std::string key, std::function<void()> job);

 private:
  struct Queue;
  std::shared_ptr<Queue> queue_;
};

}  // namespace wrenfold::app
