#include "app/state/document_osc_log_writer.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <future>
#include <memory>

#include <gtest/gtest.h>

namespace wrenfold::app {
namespace {

// The writer is held busy by a first job until `release`, so that later jobs wait behind it.
struct BusyWriter {
  std::promise<void> started;
  std::promise<void> release;
  // Held by the last job as well: the writer's thread may still be inside set_value when the test
  // has seen it and goes on.
  std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
  std::vector<std::string> ran;  // touched by the writer's thread; read once `done` is set
  std::unique_ptr<OscLogWriter> writer = std::make_unique<OscLogWriter>();

  BusyWriter() {
    writer->submit("busy", [this, go = release.get_future().share()] {
      started.set_value();
      go.wait();
      ran.push_back("busy");
    });
    started.get_future().wait();
  }
  void submit(const std::string& key, const std::string& name) {
    writer->submit(key, [this, name] { ran.push_back(name); });
  }
};

TEST(OscLogWriter, OnlyTheNewestJobOfAKeyWaitsInItsPlaceAndAllRunAfterTheWriterIsGone) {
  BusyWriter busy;
  busy.submit("osc_log_message", "incoming 1");
  busy.submit("osc_send_log_message", "sent 1");
  busy.submit("osc_log_message", "incoming 2");
  busy.submit("osc_log_message", "incoming 3");
  busy.writer->submit("last", [done = busy.done] { done->set_value(); });
  busy.writer.reset();  // returns at once although a job is still running
  busy.release.set_value();
  busy.done->get_future().wait();
  EXPECT_EQ(busy.ran, (std::vector<std::string>{"busy", "incoming 3", "sent 1"}));
}

TEST(OscLogWriter, JobsRunOnALoweredThreadOfTheirOwn) {
  const pid_t caller = gettid();
  errno = 0;
  const int caller_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(caller));
  auto seen = std::make_shared<std::promise<std::pair<pid_t, int>>>();
  {
    OscLogWriter writer;
    writer.submit("osc_log_message", [seen] {
      errno = 0;
      seen->set_value({gettid(), getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))});
    });
  }
  auto [thread, nice] = seen->get_future().get();
  EXPECT_NE(thread, caller);
  // A caller already at the lowest priority (a run under `nice -n 19`) cannot be gone below.
  if (caller_nice < 19) EXPECT_GT(nice, caller_nice);
  else EXPECT_EQ(nice, 19);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(caller)), caller_nice) << "the caller keeps its priority";
}

}  // namespace
}  // namespace wrenfold::app
