// What the program does when the system runs out of memory or threads: it ends with one message
// and exit code 1, wherever the shortage is met, never with an abort and never by leaving a task
// dead while the rest waits for it.
//
//   app::exit_on_uncaught_resource_shortage();     // first thing in main
//   app::exiting_on_resource_shortage([&] { io.run(); });   // a thread's body, logs flushed
//   asio::co_spawn(strand, task(), app::rethrow_resource_shortage_token);   // not `detached`
//   auto strand = app::new_strand(executor);   // not asio::make_strand
#pragma once

#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/strand.hpp>

namespace wrenfold::app {

// Whether the system refused a thread or memory.
bool is_resource_shortage(const std::system_error& error);
// Rethrows `error` when it is a shortage of memory or threads; does nothing for anything else.
void rethrow_resource_shortage(std::exception_ptr error);

// Writes "wrenfold: the system has no memory or threads left: <what>" and ends the process with 1.
[[noreturn]] void exit_for_resource_shortage(const char* what);

// Runs `body`; a shortage it throws ends the program as above. Any other failure goes on.
template <class F>
decltype(auto) exiting_on_resource_shortage(F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (const std::bad_alloc& error) {
    exit_for_resource_shortage(error.what());
  } catch (const std::system_error& error) {
    if (!is_resource_shortage(error)) throw;
    exit_for_resource_shortage(error.what());
  }
}

// A co_spawn completion in place of `detached`: a task that fails ends alone, but a shortage is
// thrown on to the thread that runs the runtime (whose worker ends the program). Swallowed, it
// left an actor's mailbox, or a command's answer, waiting for ever.
struct RethrowResourceShortage {
  template <class... Results>
  void operator()(std::exception_ptr error, Results&&...) const {
    rethrow_resource_shortage(error);
  }
};
inline constexpr RethrowResourceShortage rethrow_resource_shortage_token{};

// A strand of `executor`. Without the memory for it the program ends as above: Asio 1.81 destroys
// a strand whose making ran short before the strand knows its service, and crashes there.
boost::asio::strand<boost::asio::any_io_executor> new_strand(const boost::asio::any_io_executor& executor);

// Makes a shortage that reaches std::terminate end the program as above: one thrown where no
// handler can be (a destructor, a noexcept function, Asio destroying a coroutine whose resumption
// could not be posted, a thread of a library) or through the top of any thread. Other
// terminations keep the default handler.
void exit_on_uncaught_resource_shortage();

}  // namespace wrenfold::app
