// Work that blocks (reading files, parsing PDFs, coding images) runs on a pool of its own, so the
// runtime's threads stay free for the actors and the other commands.
//
//   auto read = [path] { return read_file(path); };
//   auto bytes = co_await run_blocking(std::move(read));
//   // base::Result<T, std::string>: the function's value, or the text of what it threw
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/state/app_handle.hpp"

namespace wrenfold::app {

boost::asio::thread_pool& blocking_pool();

// `fn` is taken by reference and moved from: callers in coroutines pass a named function
// (GCC 12 mishandles objects that own memory built inside a co_await expression).
template <class F, class Fn = std::decay_t<F>>
asio::awaitable<base::Result<std::invoke_result_t<Fn&>, std::string>> run_blocking(F&& work) {
  using Outcome = base::Result<std::invoke_result_t<Fn&>, std::string>;
  return await_callback<Outcome>([fn = Fn(std::forward<F>(work))](auto done) mutable {
    asio::post(blocking_pool(), [fn = std::move(fn), done = std::move(done)]() mutable {
      try {
        done(Outcome(fn()));
      } catch (const std::exception& failure) {
        done(Outcome(base::Err(std::string(failure.what()))));
      } catch (...) {
        done(Outcome(base::Err(std::string("unknown failure"))));
      }
    });
  });
}

}  // namespace wrenfold::app
