/*
 * Checks that an update goes to the peers only when it came from the backend, for a host and for a
 * client, and what is logged. Each case gives a DocumentState a sink that records messages, calls
 * forward_update_to_peers and compares the frame count and the log text. The capture works through
 * spdlog's global registry, so it has to exist before the call.
 */
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "app/state/crdt_documents.hpp"
#include "app/state/crdt_relay.hpp"

namespace wrenfold::app::crdt_relay_test {
namespace {

// The collaboration target's lines, debug ones included, for as long as it lives.
struct CapturedRelayLog {
  // The sink holds a reference to this stream, so the stream has to outlive the logger's use.
  std::ostringstream out;
  CapturedRelayLog() {
    // Registering a name that is already taken throws, so an existing logger is dropped first.
    spdlog::drop(std::string(kCollabExtTarget));
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    // Level and message only, with no time, so that a whole line can be compared.
    sink->set_pattern("%l %v");
    auto logger = std::make_shared<spdlog::logger>(std::string(kCollabExtTarget), sink);
    logger->set_level(spdlog::level::debug);
    spdlog::register_logger(logger);
  }
  ~CapturedRelayLog() { spdlog::drop(std::string(kCollabExtTarget)); }
};

// Where an update goes, by the document's role and the update's origin, and what is logged.
TEST(CrdtRelay, UpdatesReachThePeersUnlessAPeerSentThem) {
  struct Case {
    bool hosting;
    CrdtUpdateOrigin origin;
    std::size_t frames;
    std::string log;
  };
  const CrdtUpdateOrigin external{ExternalOrigin{"Host"}};
  const CrdtUpdateOrigin backend{BackendOrigin{}};
  const Case cases[] = {
      {true, external, 0, "debug Update originated from external source, not sending to collaboration remotes\n"},
      {true, backend, 1, "debug Sending CRDT update to collaboration remotes\n"},
      {false, external, 0, ""},  // a client says nothing
      {false, backend, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hosting ? "host" : "client");
    // New in each round, so one case's lines cannot appear in the next.
    CapturedRelayLog log;
    DocumentState state;
    state.session_doc = *new_doc_from_state(CrdtDocKind::Session, initial_session_state());
    std::vector<PeerMessage> sent;
    PeerSink sink = [&](PeerMessage m) {
      sent.push_back(std::move(m));
      return true;
    };
    if (c.hosting) {
      HostState host;
      host.broadcast = sink;
      state.collaboration_state = std::move(host);
    } else {
      state.collaboration_state = ClientState{sink, nullptr};
    }
    forward_update_to_peers(state, CrdtDocKind::Session, kelm::Bytes{1, 2, 3}, c.origin);
    EXPECT_EQ(sent.size(), c.frames);
    EXPECT_EQ(log.out.str(), c.log);
  }
}

}  // namespace
}  // namespace wrenfold::app::crdt_relay_test
