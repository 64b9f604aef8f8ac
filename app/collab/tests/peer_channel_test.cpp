#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "app/collab/peer_channel.hpp"

namespace wrenfold::app::collab::peer_channel_test {
namespace {

std::vector<std::string> drain(PeerQueue& queue) {
  std::vector<std::string> got;
  while (queue.try_receive([&](boost::system::error_code, PeerMessage m) { got.push_back(m.data); })) {
  }
  return got;
}

// A peer that falls behind by more than the queue holds loses its oldest messages, not the
// newest: the last presence list and version vectors still reach it.
TEST(PeerChannel, AFullQueueGivesUpItsOldestMessages) {
  boost::asio::io_context io;
  auto queue = make_peer_queue(io.get_executor());
  PeerBroadcast broadcast;
  auto subscriber = broadcast.subscribe(io.get_executor());
  const PeerSink to_queue = queue_sink(queue);
  for (std::size_t k = 0; k < kPeerQueueCapacity + 2; ++k) {
    EXPECT_TRUE(to_queue({PeerMessage::Kind::Text, std::to_string(k)}));
    EXPECT_TRUE(broadcast.send({PeerMessage::Kind::Text, std::to_string(k)}));
  }
  for (auto* held : {queue.get(), subscriber.get()}) {
    const auto got = drain(*held);
    ASSERT_EQ(got.size(), kPeerQueueCapacity);
    EXPECT_EQ(got.front(), "2");
    EXPECT_EQ(got.back(), std::to_string(kPeerQueueCapacity + 1));
  }
  queue->close();
  EXPECT_FALSE(to_queue({PeerMessage::Kind::Text, "late"}));  // nobody reads a closed queue
}

}  // namespace
}  // namespace wrenfold::app::collab::peer_channel_test
