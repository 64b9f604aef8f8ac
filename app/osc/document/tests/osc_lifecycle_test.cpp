/*
 * Exercises the server lifecycle without a socket: the launcher records each launch with its
 * handle and callbacks, and the tests play the server by reporting statuses through them. The
 * enabled state is what the user asked for and changes at once, while the server status follows
 * the reports, so the two can differ. Further tests cover the queue of incoming packets and the
 * sending and logging of outgoing commands.
 */
#include "app/osc/document/osc_commands.hpp"
#include "app/osc/document/tests/osc_fixture.hpp"

namespace wrenfold::osc {
namespace {

class OscLifecycle : public OscDocumentTest {
 protected:
  // `server` is the launch index, counted from 0 across every extension sharing the launcher; at()
  // throws if there was no such launch. run_posted then runs the work waiting on the document, so
  // callers can check the outcome right away.
  void report(std::size_t server, OscServerStatus status) {
    launcher.events.at(server).status(std::move(status));
    doc.run_posted();
  }
};

TEST_F(OscLifecycle, StartingMarksAChangedStateOnlyAndStartsOnce) {
  osc.start_server();
  EXPECT_EQ(osc.server_enabled(), OscServerState::Enabled);
  EXPECT_EQ(doc.unsaved_marks, 1);
  osc.start_server();
  EXPECT_EQ(launcher.launched.size(), 1u);
  report(0, {OscServerStatus::Kind::Online, ""});
  EXPECT_EQ(json::to_compact_text(doc.events_named("ServerStatusUpdate").back().payload), "true");
  osc.terminate_server();
  EXPECT_TRUE(launcher.handles[0]->cancelled);
  // Disabled already holds here, before the server has reported Offline; the ServerStatusUpdate of
  // false comes only with that report.
  EXPECT_EQ(osc.server_enabled(), OscServerState::Disabled);
  report(0, {OscServerStatus::Kind::Offline, ""});
  EXPECT_EQ(json::to_compact_text(doc.events_named("ServerStatusUpdate").back().payload), "false");
  osc.terminate_server();  // marks unsaved even with nothing running
  // One mark from the first start and one from each terminate; the repeated start added none.
  EXPECT_EQ(doc.unsaved_marks, 3);
}

TEST_F(OscLifecycle, ABindFailureHoldsTheServerUntilItIsTerminated) {
  osc.start_server();
  report(0, {OscServerStatus::Kind::Failed, "Address already in use"});
  EXPECT_EQ(doc.events_named("FailureMessage").back().payload.as_string(), "Failed to bind OSC server: Address already in use");
  // A bind failure shows up as a FailureMessage only, and the wanted state stays Enabled.
  EXPECT_TRUE(doc.events_named("ServerStatusUpdate").empty());
  EXPECT_EQ(osc.server_enabled(), OscServerState::Enabled);
  EXPECT_EQ(osc.server_status(), (OscServerStatus{OscServerStatus::Kind::Failed, "Address already in use"}));
  osc.start_server();  // the failed server still counts as started
  EXPECT_EQ(launcher.launched.size(), 1u);
  osc.terminate_server();
  osc.start_server();
  EXPECT_EQ(launcher.launched.size(), 2u);
  EXPECT_TRUE(launcher.handles[0]->cancelled);
}

TEST_F(OscLifecycle, AChangedAddressRestartsAfterTheOldServerEnded) {
  osc.start_server();
  report(0, {OscServerStatus::Kind::Online, ""});
  // Unchanged because these are the default settings the fixture passes in.
  EXPECT_EQ(osc.set_network_settings("127.0.0.1", 8006), NetworkSettingsChange::Unchanged);
  // 300 is too large for an IPv4 octet. The refused call keeps nothing, not even port 8007, or the
  // next call would not count as a change.
  EXPECT_EQ(osc.set_network_settings("127.0.0.300", 8007), NetworkSettingsChange::InvalidAddress);
  EXPECT_EQ(osc.set_network_settings("127.0.0.1", 8007), NetworkSettingsChange::Changed);
  osc.restart_server();
  // The replacement waits: launching happens only once server 0 has reported Offline.
  EXPECT_EQ(launcher.launched.size(), 1u);
  report(0, {OscServerStatus::Kind::Offline, ""});
  ASSERT_EQ(launcher.launched.size(), 2u);
  EXPECT_EQ(launcher.launched[1].port, 8007);
  EXPECT_EQ(osc.server_enabled(), OscServerState::Enabled);
  // The old server's late reports no longer count.
  report(0, {OscServerStatus::Kind::Offline, ""});
  report(1, {OscServerStatus::Kind::Online, ""});
  // Server 0's late Offline was ignored; had it counted, it could have disturbed the state of the
  // server that replaced it.
  EXPECT_EQ(osc.server_status().kind, OscServerStatus::Kind::Online);

  // A failed server is treated as ended: the restart does not wait for an Offline report.
  report(1, {OscServerStatus::Kind::Failed, "Address already in use"});
  osc.restart_server();
  EXPECT_EQ(launcher.launched.size(), 3u);
}

TEST_F(OscLifecycle, ASavedServerBeyondLoopbackAsksFirst) {
  Networking saved{*parse_socket_address_v4("0.0.0.0:8006"), OscServerState::Enabled};
  // A second extension on the same document and launcher, so launches and questions add up over
  // the whole test.
  OscExtension remote(doc, sender, launcher, saved);
  doc.listen_answer = false;
  remote.restore_saved_server_state(true);
  EXPECT_EQ(doc.listen_questions.size(), 1u);
  // Refusing the question leaves the server unlaunched, and the next restore asks again.
  EXPECT_TRUE(launcher.launched.empty());
  doc.listen_answer = true;
  remote.restore_saved_server_state(true);
  EXPECT_EQ(launcher.launched.size(), 1u);
  EXPECT_EQ(doc.unsaved_marks, 0);  // restoring an enabled server leaves the saved flag alone

  OscExtension loopback(doc, sender, launcher, Networking{*parse_socket_address_v4("127.0.0.1:8010"), OscServerState::Enabled});
  loopback.restore_saved_server_state(true);
  EXPECT_EQ(doc.listen_questions.size(), 2u);
  EXPECT_EQ(launcher.launched.size(), 2u);
}

TEST_F(OscLifecycle, QueuedDatagramsAreHandledInOrderAndAFullQueueDrops) {
  bool was_empty = false;
  const OscEndpoint peer{boost::asio::ip::make_address("127.0.0.1"), 5000};
  const auto test_message = [](int n) { return OscPacket{OscMessage{"/wrenfold/test", {I(n)}}}; };
  for (int i = 0; i < 4; ++i) osc.queue()->push({peer, test_message(i)}, was_empty);
  // With the four above, this makes 1028 pushes into a queue of 1024, so 4 are dropped. The drain
  // reports them in one line, and the message log keeps just its last 20 entries.
  for (std::size_t i = 0; i < kOscQueueCapacity; ++i) osc.queue()->push({peer, test_message(9)}, was_empty);
  osc.drain_queue();
  const auto log = osc.message_log();
  ASSERT_EQ(log.size(), 20u);
  EXPECT_TRUE(doc.logged("Dropped 4 OSC packet(s): the document's queue of 1024 was full"));
  osc.clear_message_log();
  // The queue accepts packets again once drained, and entry 1 being message 2 shows that arrival
  // order is kept.
  osc.queue()->push({peer, test_message(1)}, was_empty);
  osc.queue()->push({peer, test_message(2)}, was_empty);
  osc.drain_queue();
  ASSERT_EQ(osc.message_log().size(), 2u);
  EXPECT_EQ(osc.message_log()[1].as_object().at("message").as_string(), "/wrenfold/test 2");
}

TEST_F(OscLifecycle, SendCommandParsesChecksSendsAndRecords) {
  auto r = send_osc_command(sender, "127.0.0.1", 9000, "/cue/go 1 2.5 hello");
  EXPECT_EQ(r.result, "success");
  ASSERT_TRUE(r.sent);
  // Sending and logging are separate steps: send_osc_command is not given the extension, so its
  // caller passes the outcome on to record_send.
  osc.record_send(*r.sent, r.failure, r.destination);
  EXPECT_EQ(json::to_compact_text(osc.send_log().back()),
            R"({"message":"/cue/go 1, 2.5, hello","destination":"127.0.0.1:9000","timestamp":1700000000000,)"
            R"("status":"success","errorMessage":null})");
  // The blank command is reported although the address is bad too, so the message is checked
  // first.
  EXPECT_EQ(send_osc_command(sender, "nonsense", 9000, "  ").result, "Invalid OSC, message cannot be empty");
  // Only a plain dotted IPv4 address passes: zero-padded octets, host names, IPv6 and an attached
  // port are all refused.
  for (std::string_view ip : {"192.168.001.10", "localhost", "::1", "10.0.0.1:9000"})
    EXPECT_EQ(send_osc_command(sender, ip, 9000, "/a").result, "Could not parse IP Address");
  sender.fail_with = OscSendError{OscSendError::Kind::Socket, std::string(kSocketFailureText)};
  r = send_osc_command(sender, "127.0.0.1", 9000, "/a");
  EXPECT_EQ(r.result, "Failed to bind to socket");
  EXPECT_EQ(r.failure, std::optional<std::string>("Failed to bind to socket"));
  for (int i = 0; i < 21; ++i) osc.record_send(OscMessage{"/n", {I(i)}}, std::nullopt, r.destination);
  // 22 sends were recorded in total, one above and 21 here, and the log stops at 20.
  EXPECT_EQ(osc.send_log().size(), 20u);
  osc.clear_send_log();
  EXPECT_TRUE(osc.send_log().empty());
  EXPECT_TRUE(doc.events_named("osc_send_log_message").back().payload.as_array().empty());
}

}  // namespace
}  // namespace wrenfold::osc
