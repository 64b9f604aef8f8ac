#include "app/commands/blocking_pool.hpp"

#include <algorithm>
#include <thread>

namespace wrenfold::app {

boost::asio::thread_pool& blocking_pool() {
  // Never destroyed: a run still working when the program ends must not hold up its exit.
  static auto* pool = new boost::asio::thread_pool(std::max(2u, std::min(8u, std::thread::hardware_concurrency())));
  return *pool;
}

}  // namespace wrenfold::app
