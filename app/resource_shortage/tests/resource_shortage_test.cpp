/*
 * Drives a shortage along three routes: uncaught into std::terminate, caught by the wrapper around
 * a body, and out of a spawned task. Cases that end the process run in a death test's child; the
 * others run in the test program itself. The shortages are thrown by hand, so the system need not
 * really run out.
 */
#include "app/resource_shortage/resource_shortage.hpp"

#include <stdexcept>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace wrenfold::app {
namespace resource_shortage_test {

namespace asio = boost::asio;

// A regular expression: the caret makes the message the first thing on stderr.
constexpr const char* kMessage = "^wrenfold: the system has no memory or threads left: ";

[[noreturn]] void run_short() { throw std::bad_alloc(); }
void run_short_in_noexcept() noexcept { run_short(); }

// Where nothing can catch a shortage it still ends the program with the message and 1; any
// other failure that reaches std::terminate aborts as before.
TEST(ResourceShortageDeathTest, AnUncaughtShortageEndsWithTheMessage) {
  // This style starts the test program afresh for the child instead of only forking, which matters
  // because these statements start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* where;
    void (*run)();
  };
  const Case cases[] = {
      {"a noexcept function", [] { run_short_in_noexcept(); }},
      {"the top of a thread", [] { std::thread([] { throw std::bad_alloc(); }).join(); }},
      {"a refused thread", [] {
         // The same error code a std::thread constructor throws when the system refuses a thread.
         std::thread([] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); })
             .join();
       }},
  };
  for (const auto& c : cases) {
    // The handler is installed inside the statement, so only the child's std::terminate changes.
    EXPECT_EXIT(
        {
          exit_on_uncaught_resource_shortage();
          c.run();
        },
        ::testing::ExitedWithCode(1), std::string(kMessage) + ".+\n$")
        << c.where;
  }
  // The expected text comes from libstdc++'s own handler, which shows that on_terminate passed the
  // failure on.
  EXPECT_DEATH(
      {
        exit_on_uncaught_resource_shortage();
        std::thread([] { throw std::logic_error("a fault"); }).join();
      },
      "terminate called after throwing an instance of 'std::logic_error'");
}

TEST(ResourceShortageDeathTest, ACaughtShortageEndsWithTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exiting_on_resource_shortage([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(1),
              std::string(kMessage) + "std::bad_alloc\n$");
  // Neither this failure nor the plain return value below ends the process, so no child is needed.
  EXPECT_THROW(exiting_on_resource_shortage([] { throw std::system_error(std::make_error_code(std::errc::io_error)); }),
               std::system_error);
  EXPECT_EQ(exiting_on_resource_shortage([] { return 7; }), 7);
}

// The unreachable co_return makes this a coroutine. Without it the exception would leave the call
// itself, before co_spawn had a task to run.
asio::awaitable<void> failing_with(std::exception_ptr error) {
  std::rethrow_exception(error);
  co_return;
}

// A spawned task's shortage reaches the thread running the runtime; other failures end the task
// alone, as `detached` would.
TEST(ResourceShortageTest, ASpawnedTasksShortageReachesTheRuntime) {
  struct Case {
    std::exception_ptr error;
    bool reaches_runtime;
  };
  const Case cases[] = {
      {std::make_exception_ptr(std::bad_alloc()), true},
      {std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::not_enough_memory))), true},
      {std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error))), false},
      {std::make_exception_ptr(std::runtime_error("a task's own failure")), false},
  };
  for (const auto& c : cases) {
    asio::io_context io;
    asio::co_spawn(io, failing_with(c.error), rethrow_resource_shortage_token);
    bool reached = false;
    // What the completion throws comes out of run(); if it swallows the error, run() returns once
    // no work is left.
    try {
      io.run();
    } catch (...) {
      reached = std::current_exception() != nullptr;
    }
    EXPECT_EQ(reached, c.reaches_runtime);
  }
}

}  // namespace resource_shortage_test
}  // namespace wrenfold::app
