#include "app/resource_shortage/resource_shortage.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <spdlog/spdlog.h>

namespace wrenfold::app {

namespace {

// Formatted on the stack and written in one call: the heap is what ran out.
[[noreturn]] void report_and_exit(const char* what) {
  char line[512];
  int length = std::snprintf(line, sizeof line, "wrenfold: the system has no memory or threads left: %s\n", what);
  if (length > 0) (void)!::write(STDERR_FILENO, line, std::min<std::size_t>(std::size_t(length), sizeof line - 1));
  std::_Exit(1);
}

std::terminate_handler default_terminate = nullptr;
thread_local bool terminating = false;

// What the exception being handled says, when std::terminate was entered by the throw of a
// shortage; null otherwise.
const char* shortage_in_flight() {
  std::exception_ptr error = std::current_exception();
  if (!error) return nullptr;
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc& shortage) {
    return shortage.what();
  } catch (const std::system_error& failure) {
    if (is_resource_shortage(failure)) return failure.what();
  } catch (...) {
  }
  return nullptr;
}

// Set while a thread runs library code that cannot unwind from a failed allocation.
thread_local bool shortage_ends_program = false;
std::new_handler default_new_handler = nullptr;

void on_no_memory() {
  if (shortage_ends_program) exit_for_resource_shortage("std::bad_alloc");
  if (default_new_handler) return default_new_handler();
  throw std::bad_alloc();
}

void on_terminate() {
  // This handler running short itself takes the default way.
  if (!std::exchange(terminating, true))
    // The logs are not flushed here: the thread that threw may hold a sink's lock.
    if (const char* what = shortage_in_flight()) report_and_exit(what);
  (default_terminate ? default_terminate : std::abort)();
}

}  // namespace

bool is_resource_shortage(const std::system_error& error) {
  return error.code() == std::errc::resource_unavailable_try_again || error.code() == std::errc::not_enough_memory;
}

void rethrow_resource_shortage(std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::system_error& failure) {
    if (is_resource_shortage(failure)) throw;
  } catch (...) {
  }
}

void exit_for_resource_shortage(const char* what) {
  if (auto logger = spdlog::default_logger()) logger->flush();
  report_and_exit(what);
}

boost::asio::strand<boost::asio::any_io_executor> new_strand(const boost::asio::any_io_executor& executor) {
  // Installed once; outside a marked stretch it throws as operator new does without a handler.
  static const bool installed = [] {
    default_new_handler = std::set_new_handler(on_no_memory);
    return true;
  }();
  (void)installed;
  struct Marked {
    Marked() { shortage_ends_program = true; }
    ~Marked() { shortage_ends_program = false; }
  } marked;
  return boost::asio::make_strand(executor);
}

void exit_on_uncaught_resource_shortage() {
  std::terminate_handler previous = std::set_terminate(on_terminate);
  if (previous != on_terminate) default_terminate = previous;
}

}  // namespace wrenfold::app
