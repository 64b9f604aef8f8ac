// Request-to-reply latency of the OSC server on loopback, beside a bare UDP echo of the same
// datagrams as the floor, and the cost of one subscription notification round.
//
//   osc_latency_bench --benchmark_filter=CuesGet   counters p50_us, p99_us per cue count
//
// A burst of 1,000 messages in one second is also sent; the counter `dropped` must stay 0.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <boost/asio/ip/udp.hpp>

#include "app/osc/codec/osc_codec.hpp"
#include "app/osc/testing/live_osc_document.hpp"

namespace wrenfold::osc {
namespace {

namespace asio = boost::asio;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;

std::uint16_t free_udp_port() {
  asio::io_context io;
  udp::socket s(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  return s.local_endpoint().port();
}

std::vector<std::uint8_t> cues_get_datagram() { return *encode_osc_message({"/wrenfold/cues/get", {}}); }

class Client {
 public:
  Client() : socket_(io_, udp::endpoint(asio::ip::address_v4::loopback(), 0)) {
  }
  // Sends and waits for one datagram back; its size, or 0 on a time-out.
  std::size_t round_trip(const std::vector<std::uint8_t>& request, std::uint16_t port) {
    socket_.send_to(asio::buffer(request), udp::endpoint(asio::ip::address_v4::loopback(), port));
    // The library's blocking receive waits without end whatever the socket's own time-out.
    pollfd ready{socket_.native_handle(), POLLIN, 0};
    if (::poll(&ready, 1, 2000) != 1) return 0;
    udp::endpoint from;
    boost::system::error_code ec;
    const auto n = socket_.receive_from(asio::buffer(buffer_), from, 0, ec);
    return ec ? 0 : n;
  }
  udp::socket& socket() { return socket_; }

 private:
  asio::io_context io_;
  udp::socket socket_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(65536);
};

void report_percentiles(benchmark::State& state, std::vector<double>& samples_us) {
  if (samples_us.empty()) return;
  std::sort(samples_us.begin(), samples_us.end());
  state.counters["p50_us"] = samples_us[samples_us.size() / 2];
  state.counters["p99_us"] = samples_us[std::min(samples_us.size() - 1, samples_us.size() * 99 / 100)];
}

void BM_CuesGetRoundTrip(benchmark::State& state) {
  const auto port = free_udp_port();
  testing::LiveOscDocument live(testing::make_test_show(static_cast<std::size_t>(state.range(0))), port);
  live.run([&] { return live.doc.keep_log_payloads = false; });
  if (!live.start_and_wait_online()) {
    state.SkipWithError("the OSC server did not start");
    return;
  }
  Client client;
  const auto request = cues_get_datagram();
  std::vector<double> samples;
  std::size_t reply_bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    reply_bytes = client.round_trip(request, port);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (reply_bytes == 0) {
      state.SkipWithError("no reply");
      break;
    }
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
  report_percentiles(state, samples);
}
// Lists that fit one datagram (a list of 1,500 cues does not, and gets no reply at all).
BENCHMARK(BM_CuesGetRoundTrip)->Arg(50)->Arg(500)->Arg(1000)->UseRealTime();

// The same request handled in process, without sockets: reading the show and session texts,
// building the list and its reply.
void BM_CuesGetInProcess(benchmark::State& state) {
  testing::FakeOscDocument doc(testing::make_test_show(static_cast<std::size_t>(state.range(0))));
  testing::RecordingSender sender;
  testing::NoServerLauncher launcher;
  doc.keep_log_payloads = false;
  OscExtension osc(doc, sender, launcher, default_backend_data().networking);
  const OscEndpoint client(asio::ip::address_v4::loopback(), 9000);
  const OscMessage request{"/wrenfold/cues/get", {}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(osc.handle_osc_messages(request, client));
    sender.sent.clear();
    doc.events.clear();
  }
}
BENCHMARK(BM_CuesGetInProcess)->Arg(50)->Arg(500)->Arg(2000);

void BM_UdpEchoFloor(benchmark::State& state) {
  asio::io_context io;
  udp::socket echo(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  const auto port = echo.local_endpoint().port();
  std::atomic<bool> stop{false};
  std::thread echo_thread([&] {
    std::vector<std::uint8_t> buffer(65536);
    udp::endpoint from;
    while (!stop) {
      boost::system::error_code ec;
      const auto n = echo.receive_from(asio::buffer(buffer), from, 0, ec);
      if (ec || stop) break;
      echo.send_to(asio::buffer(buffer.data(), n), from, 0, ec);
    }
  });
  Client client;
  const auto request = cues_get_datagram();
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (client.round_trip(request, port) == 0) {
      state.SkipWithError("no echo");
      break;
    }
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  report_percentiles(state, samples);
  stop = true;
  client.socket().send_to(asio::buffer(request), udp::endpoint(asio::ip::address_v4::loopback(), port));
  echo_thread.join();
}
BENCHMARK(BM_UdpEchoFloor)->UseRealTime();

// One notification round after a change, with N subscriptions to the cue list whose value the
// change alters (so every one of them sends its update), from four client addresses.
void BM_NotificationRound(benchmark::State& state) {
  testing::FakeOscDocument doc(testing::make_test_show(50));
  doc.keep_log_payloads = false;
  UdpOscSender sender;
  testing::NoServerLauncher launcher;
  OscExtension osc(doc, sender, launcher, default_backend_data().networking);
  asio::io_context io;
  udp::socket sink(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  const auto sink_port = sink.local_endpoint().port();
  const auto subscriptions = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < subscriptions; ++i) {
    const OscEndpoint from(asio::ip::make_address_v4(0x7F000001u + static_cast<unsigned>(i % 4)), sink_port);
    osc.handle_packet(OscPacket{OscMessage{"/wrenfold/cues/subscribe", {OscArg{"s" + std::to_string(i)}}}}, from);
  }
  if (osc.subscriptions().size() != subscriptions) {
    state.SkipWithError("subscriptions were refused");
    return;
  }
  int change = 0;
  std::vector<std::uint8_t> drain(65536);
  for (auto _ : state) {
    state.PauseTiming();
    doc.show.as_object()["cues"].as_array()[0].as_object()["cueNumber"] = std::to_string(++change);
    doc.touch();
    state.ResumeTiming();
    osc.notify_subscriptions();
    state.PauseTiming();
    boost::system::error_code ec;
    while (sink.available(ec) > 0) sink.receive(asio::buffer(drain), 0, ec);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NotificationRound)->Arg(0)->Arg(64)->Arg(256);

void BM_Burst1000(benchmark::State& state) {
  const auto port = free_udp_port();
  testing::LiveOscDocument live(testing::make_test_show(50), port);
  live.run([&] { return live.doc.keep_log_payloads = false; });
  if (!live.start_and_wait_online()) {
    state.SkipWithError("the OSC server did not start");
    return;
  }
  Client client;
  const auto datagram = *encode_osc_message({"/wrenfold/test", {OscArg{std::int32_t{1}}}});
  const udp::endpoint server(asio::ip::address_v4::loopback(), port);
  std::size_t sent = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < 1000; ++i) {
      std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
      client.socket().send_to(asio::buffer(datagram), server);
    }
    sent += 1000;
  }
  std::size_t handled = 0;
  for (int i = 0; i < 400; ++i) {
    handled = live.run([&] { return live.doc.events_named("Message").size(); });
    if (handled >= sent) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  state.counters["dropped"] = static_cast<double>(sent - handled);
}
BENCHMARK(BM_Burst1000)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace wrenfold::osc

BENCHMARK_MAIN();
