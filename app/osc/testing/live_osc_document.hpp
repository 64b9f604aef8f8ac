// A fake document with its OSC extension on real UDP sockets: the document's task is a strand
// of a small thread pool that also runs the server, as the application's actors do.
//
//   LiveOscDocument live(make_test_show(3), 18006);
//   live.start_and_wait_online();
//   live.run([&] { return live.osc.message_log(); });   // on the document's task
#pragma once

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "app/osc/document/osc_extension.hpp"
#include "app/osc/net/udp_osc.hpp"
#include "app/osc/testing/fake_osc_document.hpp"

namespace wrenfold::osc::testing {

class LiveOscDocument {
 public:
  LiveOscDocument(boost::json::value show, std::uint16_t port, std::string address = "127.0.0.1");
  ~LiveOscDocument();

  template <class F>
  auto run(F fn) {
    using R = decltype(fn());
    std::packaged_task<R()> task(std::move(fn));
    auto result = task.get_future();
    boost::asio::post(strand_, [&task] { task(); });
    return result.get();
  }
  // Starts the server and waits (bounded) until it reports a status; true when it is Online.
  bool start_and_wait_online();
  // Waits (bounded) until the incoming log holds at least `count` entries.
  bool wait_for_log_entries(std::size_t count);
  OscServerStatus status() { return run([&] { return osc_.server_status(); }); }
  OscExtension& osc() { return osc_; }

  FakeOscDocument doc;

 private:
  boost::asio::io_context io_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  UdpOscSender sender_;
  UdpOscServerLauncher launcher_;
  OscExtension osc_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  std::vector<std::thread> threads_;
};

}  // namespace wrenfold::osc::testing
