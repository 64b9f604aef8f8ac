#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include "app/osc/document/osc_extension.hpp"
#include "app/osc/net/udp_osc.hpp"
#include "app/osc/testing/fake_osc_document.hpp"

namespace wrenfold::osc::testing {
namespace {

namespace asio = boost::asio;

// Documents closed while their servers are online: the extension goes with its document, and the
// server's last report (Offline, from the server's own thread) arrives after it. The report must
// touch nothing of the closed document; the windows hear no status after the close.
TEST(OscExtensionLifetime, ClosingADocumentWithItsServerOnline) {
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back([&] { io.run(); });
  auto document_task = asio::make_strand(io);
  const auto on_document = [&](auto fn) {
    std::packaged_task<void()> task(std::move(fn));
    auto done = task.get_future();
    asio::post(document_task, [&task] { task(); });
    done.get();
  };

  FakeOscDocument doc(make_test_show(2));
  doc.poster = [document_task](std::function<void()> fn) { asio::post(document_task, std::move(fn)); };
  UdpOscSender sender;
  UdpOscServerLauncher launcher(io.get_executor());
  const Networking networking{*parse_socket_address_v4("127.0.0.1:0"), OscServerState::Enabled};

  constexpr int kDocuments = 12;
  for (int n = 0; n < kDocuments; ++n) {
    std::unique_ptr<OscExtension> osc;
    on_document([&] {
      osc = std::make_unique<OscExtension>(doc, sender, launcher, networking);
      osc->start_server();
    });
    bool online = false;
    for (int i = 0; i < 400 && !online; ++i) {
      on_document([&] { online = osc->server_status().kind == OscServerStatus::Kind::Online; });
      if (!online) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(online) << "document " << n;
    on_document([&] { osc.reset(); });  // the document closes, its server still online
  }
  // Every server's Offline report has had time to arrive and be posted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  on_document([] {});
  work.reset();
  io.stop();
  for (auto& t : threads) t.join();

  std::size_t online_reports = 0, offline_reports = 0;
  for (const auto& e : doc.events) {
    if (e.name != "ServerStatusUpdate") continue;
    (e.payload == boost::json::value(true) ? online_reports : offline_reports) += 1;
  }
  EXPECT_EQ(online_reports, static_cast<std::size_t>(kDocuments));
  EXPECT_EQ(offline_reports, 0u) << "a closed document's windows heard of its server";
}

}  // namespace
}  // namespace wrenfold::osc::testing
