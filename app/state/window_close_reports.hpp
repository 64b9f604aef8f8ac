// The last geometry report of a document window's page before the window goes. A page whose
// window-state tracker has reported once reports again, as closed, when it hears that its window
// is asked to close; the close waits for that report (for a while at most), so that the window
// is remembered as closed and a later opening of the show does not bring it back.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

namespace wrenfold::app {

class WindowCloseReports {
 public:
  // A tracker in `label` reported its window, open or closed.
  void report(const std::string& label, bool is_open);
  // Returns once the tracker of `label` has reported it closed, or after `limit`; at once when
  // no tracker ever reported from there (a page without one, or not loaded yet).
  boost::asio::awaitable<void> wait_for_closed_report(const std::string& label, std::chrono::milliseconds limit);
  // The window is gone.
  void forget(const std::string& label);

 private:
  struct Entry {
    bool closed = false;
    std::vector<std::shared_ptr<boost::asio::steady_timer>> waiting;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace wrenfold::app
