// The queues between a session's producers (the document actor, the version-vector task, the
// per-connection loops) and its send tasks. A client has one outgoing queue; a host has a
// broadcast whose every subscriber (one per connected client) gets its own queue. A full queue
// gives up its oldest message for the new one, so a slow peer still gets the latest presence
// list and version vectors; the version-vector exchange repairs what it missed.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>

#include "app/state/collaboration_state.hpp"

namespace wrenfold::app::collab {

namespace asio = boost::asio;

using PeerQueue = asio::experimental::concurrent_channel<void(boost::system::error_code, PeerMessage)>;
inline constexpr std::size_t kPeerQueueCapacity = 100;

inline std::shared_ptr<PeerQueue> make_peer_queue(asio::any_io_executor executor) {
  return std::make_shared<PeerQueue>(std::move(executor), kPeerQueueCapacity);
}

// Queues the message, dropping the oldest ones while the queue is full; false once the queue is
// closed (its send task has ended).
inline bool put_newest(PeerQueue& queue, const PeerMessage& message) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (queue.try_send(boost::system::error_code{}, message)) return true;
    if (!queue.is_open() || !queue.try_receive([](boost::system::error_code, PeerMessage) {})) return false;
  }
  return false;
}

inline PeerSink queue_sink(std::shared_ptr<PeerQueue> queue) {
  return [queue = std::move(queue)](PeerMessage message) { return put_newest(*queue, message); };
}

class PeerBroadcast {
 public:
  std::shared_ptr<PeerQueue> subscribe(asio::any_io_executor executor) {
    auto queue = make_peer_queue(std::move(executor));
    std::lock_guard lock(mutex_);
    receivers_.push_back(queue);
    return queue;
  }
  // True when at least one receiver took the message.
  bool send(const PeerMessage& message) {
    std::vector<std::shared_ptr<PeerQueue>> live;
    {
      std::lock_guard lock(mutex_);
      std::erase_if(receivers_, [](const auto& weak) { return weak.expired(); });
      for (const auto& weak : receivers_)
        if (auto queue = weak.lock()) live.push_back(std::move(queue));
    }
    bool any = false;
    for (const auto& queue : live) any = put_newest(*queue, message) || any;
    return any;
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<PeerQueue>> receivers_;
};

inline PeerSink broadcast_sink(std::shared_ptr<PeerBroadcast> broadcast) {
  return [broadcast = std::move(broadcast)](PeerMessage message) { return broadcast->send(message); };
}

}  // namespace wrenfold::app::collab
