/*
 * Drives a fake document and its OSC extension on a two-thread pool, with the document's work kept
 * on one strand. Tests reach that state through run, which posts a function there and blocks for
 * its result, so code already on the strand must not call it. Waiting is done by polling in this
 * way, with a limit.
 */
#include "app/osc/testing/live_osc_document.hpp"

#include <chrono>

namespace wrenfold::osc::testing {

namespace {
// The parse result is used unchecked, so address must be a valid IPv4 address.
Networking networking_at(const std::string& address, std::uint16_t port) {
  return Networking{*parse_socket_address_v4(address + ":" + std::to_string(port)), OscServerState::Disabled};
}
}  // namespace

LiveOscDocument::LiveOscDocument(boost::json::value show, std::uint16_t port, std::string address)
    : doc(std::move(show)),
      strand_(boost::asio::make_strand(io_)),
      launcher_(io_.get_executor()),
      osc_(doc, sender_, launcher_, networking_at(address, port)),
      work_(std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(io_.get_executor())) {
  doc.poster = [this](std::function<void()> fn) { boost::asio::post(strand_, std::move(fn)); };
  // Started last, once the members exist and the work guard keeps io_.run() from returning for
  // lack of work.
  for (int i = 0; i < 2; ++i) threads_.emplace_back([this] { io_.run(); });
}

LiveOscDocument::~LiveOscDocument() {
  // Needs the pool still running, so it comes before the guard is released.
  run([&] {
    osc_.shutdown();
    return 0;
  });
  work_.reset();
  // The server's Offline report and its socket close run before the pool ends.
  for (int i = 0; i < 200 && !io_.stopped(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Reached after about a second at most (200 times 5 ms); ends the pool even if work is still
  // pending.
  io_.stop();
  for (auto& t : threads_) t.join();
}

bool LiveOscDocument::start_and_wait_online() {
  // Events before this index are skipped, so a report from an earlier start is not taken for this
  // one.
  const auto before = run([&] { return doc.events.size(); });
  run([&] {
    osc_.start_server();
    return 0;
  });
  // Gives up after some 2 seconds of sleeping (400 times 5 ms).
  for (int i = 0; i < 400; ++i) {
    const bool reported = run([&] {
      for (std::size_t k = before; k < doc.events.size(); ++k)
        if (doc.events[k].name == "ServerStatusUpdate" || doc.events[k].name == "FailureMessage") return true;
      return false;
    });
    if (reported) return status().kind == OscServerStatus::Kind::Online;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Counts all entries in the log, including those there before the call; the limit is about 3
// seconds.
bool LiveOscDocument::wait_for_log_entries(std::size_t count) {
  for (int i = 0; i < 600; ++i) {
    if (run([&] { return osc_.message_log().size(); }) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace wrenfold::osc::testing
