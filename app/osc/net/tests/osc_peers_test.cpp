// The OSC server on real loopback sockets against liblo's oscsend and oscdump and a
// python3-liblo client, with the in-process document holding a real show.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include <boost/asio/ip/udp.hpp>
#include <boost/json/parse.hpp>

#include "app/osc/codec/osc_codec.hpp"
#include "app/osc/document/osc_commands.hpp"
#include "app/osc/net/tests/subprocess.hpp"
#include "app/osc/testing/live_osc_document.hpp"
#include "common/json/json_writer.hpp"

namespace wrenfold::osc::testing {
namespace {

namespace asio = boost::asio;
using asio::ip::udp;

// Binding to port 0 lets the kernel pick an unused port. The socket closes on return, which leaves
// the port for the server or tool under test to bind.
std::uint16_t free_udp_port() {
  asio::io_context io;
  udp::socket s(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  return s.local_endpoint().port();
}

std::string client_script() { return std::string(WF_SOURCE_DIR) + "/app/osc/net/tests/osc_client.py"; }

// The python3-liblo client: sends one message and prints up to `replies` answers as JSON lines.
std::vector<boost::json::value> python_request(const std::string& host, std::uint16_t port, int replies,
                                               std::vector<std::string> message) {
  // Order the script expects: host, port, number of replies to wait for, then the OSC address and
  // its arguments.
  std::vector<std::string> argv{"/usr/bin/python3", client_script(), host, std::to_string(port), std::to_string(replies)};
  argv.insert(argv.end(), message.begin(), message.end());
  Subprocess client(argv);
  // EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
  // function that returns one.
  EXPECT_TRUE(client.started());
  std::vector<boost::json::value> out;
  // An empty line ends the loop, and each read is given up to 8 seconds. An empty result therefore
  // means that no answer came, which some tests expect.
  for (std::string line; !(line = client.read_line(std::chrono::milliseconds(8000))).empty();) out.push_back(boost::json::parse(line));
  return out;
}

std::string first_string_arg(const boost::json::value& reply) { return std::string(reply.at("args").at(0).as_string()); }

// Datagrams that do not decode (random bytes, a long run of one byte) leave no trace: no log
// entry, no reply, no log line; the next valid datagram is handled as usual.
TEST(OscPeers, UndecodableDatagramsAreDroppedWithoutATrace) {
  const auto port = free_udp_port();
  LiveOscDocument live(make_test_show(3), port);
  ASSERT_TRUE(live.start_and_wait_online());
  // Taken once the server is online, so that the lines logged while starting do not count.
  const auto logs_before = live.run([&] { return live.doc.logs.size(); });
  asio::io_context io;
  udp::socket peer(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  const udp::endpoint server(asio::ip::address_v4::loopback(), port);
  // A fixed seed gives the same bytes on each run.
  std::mt19937 random(7);
  std::string noise(64, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0x7F);
  noise[0] = 'x';  // no address: never a packet
  peer.send_to(asio::buffer(noise), server);
  peer.send_to(asio::buffer(std::string(3000, 'y')), server);
  // Sent last on purpose: once this message is in the log, the two datagrams sent before it have
  // had their turn, and the counts below can be trusted to cover them.
  Subprocess send({"oscsend", "localhost", std::to_string(port), "/wrenfold/test", "i", "3"});
  EXPECT_EQ(send.wait(), 0);
  ASSERT_TRUE(live.wait_for_log_entries(1));
  live.run([&] {
    EXPECT_EQ(live.osc().message_log().size(), 1u);
    EXPECT_EQ(live.osc().message_log().at(0).as_object().at("message").as_string(), "/wrenfold/test 3");
    // The streamed text is evaluated only when the check fails, so back() is not called on a log
    // that did not grow.
    EXPECT_EQ(live.doc.logs.size(), logs_before) << live.doc.logs.back().text;
    return 0;
  });
  // Makes the receive below return at once. An error of would_block is the wanted result: nothing
  // is waiting on the socket that sent the noise.
  peer.non_blocking(true);
  std::array<char, 64> reply{};
  boost::system::error_code ec;
  udp::endpoint from;
  peer.receive_from(asio::buffer(reply), from, 0, ec);
  EXPECT_EQ(ec, asio::error::would_block) << "an undecodable datagram was answered";
}

TEST(OscPeers, OscsendTestMessageGivesTheEventAndTheLogEntry) {
  const auto port = free_udp_port();
  LiveOscDocument live(make_test_show(3), port);
  ASSERT_TRUE(live.start_and_wait_online());
  EXPECT_TRUE(live.run([&] { return live.doc.logged("Listening on 127.0.0.1:" + std::to_string(port)); }));
  Subprocess send({"oscsend", "localhost", std::to_string(port), "/wrenfold/test", "i", "3"});
  EXPECT_EQ(send.wait(), 0);
  ASSERT_TRUE(live.wait_for_log_entries(1));
  live.run([&] {
    const auto messages = live.doc.events_named("Message");
    EXPECT_EQ(messages.size(), 1u);
    // An ASSERT cannot guard the access here, since the lambda returns a value; hence the explicit
    // test for empty.
    if (!messages.empty()) EXPECT_EQ(messages[0].payload.as_string(), "Test OSC message received: 1 argument(s): Int 3");
    const auto entry = live.osc().message_log().at(0).as_object();
    EXPECT_EQ(entry.at("message").as_string(), "/wrenfold/test 3");
    EXPECT_EQ(json::to_compact_text(entry.at("status")), R"("success")");
    const std::string source(entry.at("sourceAddress").as_string());
    // The sending port is picked by the system, so the check covers the loopback address and
    // leaves the port open.
    EXPECT_TRUE(source.rfind("127.0.0.1:", 0) == 0 || source.rfind("[::1]:", 0) == 0) << source;
    return 0;
  });
}

// The server listens on its configured IPv4 address alone: a request to [::1] goes unheard.
TEST(OscPeers, PythonClientReadsAndHearsErrorsOnTheConfiguredAddressOnly) {
  const auto port = free_udp_port();
  LiveOscDocument live(make_test_show(3), port);
  ASSERT_TRUE(live.start_and_wait_online());
  for (const std::string host : {"127.0.0.1"}) {
    auto replies = python_request(host, port, 1, {"/wrenfold/cues/get"});
    ASSERT_EQ(replies.size(), 1u) << host;
    EXPECT_EQ(replies[0].at("path").as_string(), "/wrenfold/reply/cues/get");
    // The reply has one string argument that itself holds JSON, so the text is parsed a second
    // time after the client's output line.
    EXPECT_EQ(replies[0].at("types").as_string(), "s");
    const auto cues = boost::json::parse(first_string_arg(replies[0]));
    ASSERT_EQ(cues.as_array().size(), 3u);
    EXPECT_EQ(cues.at(1).at("name").as_string(), "SD-2");
    EXPECT_EQ(cues.at(1).at("id").as_string(), test_cue_id(2));

    replies = python_request(host, port, 1, {"/wrenfold/nonsense/get"});
    ASSERT_EQ(replies.size(), 1u) << host;
    EXPECT_EQ(replies[0].at("path").as_string(), "/wrenfold/error");
    EXPECT_EQ(first_string_arg(replies[0]), "Unknown OSC API address: /wrenfold/nonsense/get");
  }
  // Proving silence takes as long as the client is willing to wait for its one reply.
  EXPECT_TRUE(python_request("::1", port, 1, {"/wrenfold/cues/get"}).empty());
  const auto log = live.run([&] { return live.osc().message_log(); });
  EXPECT_EQ(log.size(), 2u);
}

// A reply too large for one datagram cannot be sent: a failed send like any other, logged and
// listed with "Failed to bind to socket", and nothing reaches the requester.
TEST(OscPeers, AReplyTooLargeForOneDatagramFailsAsASend) {
  const auto port = free_udp_port();
  // An IPv4 UDP datagram carries at most 65,507 bytes. Spread over 2000 cues that is under 33
  // bytes each, too little for an entry with its id and name.
  LiveOscDocument live(make_test_show(2000), port);
  ASSERT_TRUE(live.start_and_wait_online());
  EXPECT_TRUE(python_request("127.0.0.1", port, 1, {"/wrenfold/cues/get"}).empty());
  live.run([&] {
    EXPECT_TRUE(live.doc.logged("Failed to send OSC API response: Failed to bind to socket"));
    const auto sent = live.osc().send_log();
    EXPECT_EQ(sent.size(), 1u);
    // Checks the start of the entry, up to the space after the address, since the rest is the
    // oversized list itself.
    EXPECT_EQ(std::string(sent.at(0).as_object().at("message").as_string()).rfind("/wrenfold/reply/cues/get ", 0), 0u);
    EXPECT_EQ(json::to_compact_text(sent.at(0).as_object().at("status")),
              json::to_compact_text(boost::json::object{{"error", "Failed to bind to socket"}}));
    return 0;
  });
  // The server goes on answering.
  auto replies = python_request("127.0.0.1", port, 1, {"/wrenfold/nonsense/get"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].at("path").as_string(), "/wrenfold/error");
}

TEST(OscPeers, OscdumpAsADestinationHearsSubscriptionsUpdatesAndTheEnd) {
  const auto port = free_udp_port();
  const auto desk = free_udp_port();
  // The -L flag makes oscdump flush after each line. Its output goes to a pipe here, where it
  // could otherwise sit in a buffer while read_line waits.
  Subprocess dump({"oscdump", "-L", std::to_string(desk)});
  ASSERT_TRUE(dump.started());
  // The show's "Desk" destination is given oscdump's port, so whatever is sent to Desk ends up in
  // the dump.
  LiveOscDocument live(make_test_show(3, "127.0.0.1", desk), port);
  ASSERT_TRUE(live.start_and_wait_online());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // oscdump binds its port

  // The s: prefix tells the client script to send a string, so "s:s1" arrives as s1. Subscriber
  // and destination both get the first value, one as a reply and the other as a line in the dump.
  auto replies = python_request("127.0.0.1", port, 1, {"/wrenfold/cue/name/LX-1/subscribe", "s:s1", "s:Desk"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].at("path").as_string(), "/wrenfold/reply/cue/name/LX-1/subscribe");
  EXPECT_EQ(first_string_arg(replies[0]), "s1");
  std::string line = dump.read_line();
  EXPECT_NE(line.find("/wrenfold/reply/cue/name/LX-1/subscribe ss \"s1\" \"{"), std::string::npos) << line;

  // No replies are awaited: a write is not answered on success, and the update goes to Desk alone.
  python_request("127.0.0.1", port, 0, {"/wrenfold/cue/index/1/set", "s:{\"cueNumber\":\"1A\"}"});
  // Each read takes the next printed line, so an unexpected extra message would shift the
  // following reads and fail them.
  line = dump.read_line();
  EXPECT_NE(line.find("/wrenfold/reply/cue/name/LX-1/get ss \"s1\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"cueNumber\":\"1A\""), std::string::npos) << line;

  python_request("127.0.0.1", port, 0, {"/wrenfold/cue/index/1/delete"});
  line = dump.read_line();
  // oscdump prints the quotes inside the JSON as they are, hence the quotes nested without a
  // backslash in its output.
  EXPECT_NE(line.find("/wrenfold/reply/cue/name/LX-1/get ss \"s1\" \"{\"deleted\":true,\"subscriptionEnded\":true}\""),
            std::string::npos)
      << line;
}

TEST(OscPeers, SendStringsReachOscdumpWithTheirTypes) {
  const auto desk = free_udp_port();
  Subprocess dump({"oscdump", "-L", std::to_string(desk)});
  // UDP does not hold a message for a port nobody has bound yet, so oscdump gets time to open its
  // socket before the first send.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  UdpOscSender sender;
  struct Case {
    std::string_view send_string;
    std::string_view printed;
  };
  // Types follow from the text: 1 becomes an int, 2.5 a float and hello a string. Curly quotes
  // group words as straight ones do. Quoting does not force a string, since "42" still goes out as
  // an int, while a quoted nothing is an empty string. 2147483648 is one more than a 32-bit int
  // can hold and is sent as a float.
  const Case cases[] = {
      {"/cue/go 1 2.5 hello", "/cue/go ifs 1 2.500000 \"hello\""},
      {"/label \xe2\x80\x9ctwo words\xe2\x80\x9d 3", "/label si \"two words\" 3"},
      {"/a \"42\" \"\"", "/a is 42 \"\""},
      {"/a 2147483648 -7", "/a fi 2147483648.000000 -7"},
  };
  FakeOscDocument doc(make_test_show(0));
  // No server is needed: the extension is here for its outgoing log, and the messages go out
  // through the sender directly.
  NoServerLauncher launcher;
  OscExtension osc(doc, sender, launcher, default_backend_data().networking);
  for (const auto& c : cases) {
    auto r = send_osc_command(sender, "127.0.0.1", desk, c.send_string);
    EXPECT_EQ(r.result, "success");
    // Sending and logging are separate steps; send_osc_command returns what was sent, and the
    // entry appears in the log through this call.
    osc.record_send(*r.sent, r.failure, r.destination);
    const std::string line = dump.read_line();
    EXPECT_NE(line.find(std::string(c.printed)), std::string::npos) << line;
  }
  EXPECT_EQ(osc.send_log().size(), 4u);
  // The log separates arguments by commas and writes 2.5, whereas oscdump shows the same float as
  // 2.500000.
  EXPECT_EQ(osc.send_log()[0].as_object().at("message").as_string(), "/cue/go 1, 2.5, hello");
}

TEST(OscPeers, APortHeldByOscdumpFailsToBindAndAnotherPortStarts) {
  const auto held = free_udp_port();
  Subprocess dump({"oscdump", "-L", std::to_string(held)});
  // oscdump must own the port before the server tries it; the other way round, the server would
  // start and the test would prove nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  LiveOscDocument live(make_test_show(1), held);
  EXPECT_FALSE(live.start_and_wait_online());
  live.run([&] {
    const auto failures = live.doc.events_named("FailureMessage");
    EXPECT_EQ(failures.size(), 1u);
    if (!failures.empty()) EXPECT_EQ(failures[0].payload.as_string(), "Failed to bind OSC server: Address already in use");
    // A failed bind reports a failure message and no status update, because the server was never
    // online.
    EXPECT_TRUE(live.doc.events_named("ServerStatusUpdate").empty());
    return 0;
  });
  const auto other = free_udp_port();
  live.run([&] {
    // Changing the settings and restarting are two calls; the restart is what brings the server up
    // on the new port.
    EXPECT_EQ(live.osc().set_network_settings("127.0.0.1", other), NetworkSettingsChange::Changed);
    live.osc().restart_server();
    return 0;
  });
  // Polls for about two seconds, 400 times 5 ms, and leaves as soon as the server is online. The
  // check after the loop tells success from running out of time.
  for (int i = 0; i < 400 && live.status().kind != OscServerStatus::Kind::Online; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(live.status().kind, OscServerStatus::Kind::Online);
  auto replies = python_request("127.0.0.1", other, 1, {"/wrenfold/version"});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(first_string_arg(replies[0]), WF_APP_VERSION);
}

// A server that failed to bind has ended: terminating it later reports nothing more, so the
// status stays Failed (no Offline, no ServerStatusUpdate false). A server that listened reports
// Offline when it is terminated.
TEST(OscPeers, TerminatingAServerThatFailedToBindReportsNothing) {
  asio::io_context io;
  // Stays bound for the whole test, which makes the first pass fail to bind. The second pass takes
  // a free port instead.
  udp::socket holder(io, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  UdpOscServerLauncher launcher(io.get_executor());
  for (const bool held : {true, false}) {
    std::vector<OscServerStatus::Kind> seen;
    // The callback writes to seen, which is declared before the server in the loop body and so is
    // destroyed after it.
    OscServerEvents events{[&](OscServerStatus status) { seen.push_back(status.kind); }, [] {},
                           [](OscLogLevel, std::string) {}};
    const std::uint16_t port = held ? holder.local_endpoint().port() : free_udp_port();
    auto server = launcher.launch(SocketAddressV4{{127, 0, 0, 1}, port}, std::make_shared<OscPacketQueue>(8), events);
    while (seen.empty()) io.run_one();
    server->cancel();
    // An io_context that has run out of work counts as stopped, and run() would return at once
    // without a restart.
    io.restart();
    io.run();  // every handler of the server has run: the cancel and what it reports
    using Kind = OscServerStatus::Kind;
    // The held port yields Failed and then silence despite the cancel; the free port yields Online
    // followed by Offline.
    const std::vector<Kind> expected = held ? std::vector<Kind>{Kind::Failed} : std::vector<Kind>{Kind::Online, Kind::Offline};
    EXPECT_EQ(seen, expected) << held;
    io.restart();
  }
}

// A process started while the server listens (as the desktop shell's web engine starts its
// helpers, with every descriptor not marked close-on-exec) gets no copy of the server's socket:
// once the server stops, its port is free for the next program while that process still runs.
TEST(OscPeers, AProcessStartedWhileTheServerListensLeavesItsPortFreeOnceItStops) {
  const auto port = free_udp_port();
  LiveOscDocument live(make_test_show(1), port);
  ASSERT_TRUE(live.start_and_wait_online());
  // Started while the socket is open, so it would inherit a descriptor that is not closed on exec.
  // Its 120 seconds outlast the 30-second deadline below, so it is still running during the bind
  // attempts.
  Subprocess helper({"sleep", "120"});
  ASSERT_TRUE(helper.started());
  live.run([&] {
    live.osc().terminate_server();
    return 0;
  });
  asio::io_context io;
  // Starts as an error so that the loop is entered; a successful bind clears it and ends the loop.
  boost::system::error_code bound = asio::error::address_in_use;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (bound && std::chrono::steady_clock::now() < deadline) {
    // A fresh socket for each attempt, closed again at the end of the pass.
    udp::socket next(io);
    next.open(udp::v4(), bound);
    if (!bound) next.bind(udp::endpoint(asio::ip::address_v4::loopback(), port), bound);
    if (bound) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(bound) << "the port stays bound: " << bound.message();
}

TEST(OscPeers, RandomDatagramsThenAValidMessage) {
  const auto port = free_udp_port();
  LiveOscDocument live(make_test_show(3), port);
  ASSERT_TRUE(live.start_and_wait_online());
  asio::io_context io;
  udp::socket socket(io, udp::endpoint(udp::v4(), 0));
  const udp::endpoint server(asio::ip::address_v4::loopback(), port);
  std::mt19937 random(22);
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 10000; ++i) {
    // Lengths run from 0 to 199, so empty datagrams are part of the flood.
    bytes.resize(random() % 200);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    // Every third datagram that is long enough starts with a plausible address, so the decoder
    // gets beyond its first check. Copying 10 bytes into more than 12 leaves at least 3 random
    // bytes behind the prefix.
    if (i % 3 == 0 && bytes.size() > 12) std::copy_n("/wrenfold/", 10, bytes.begin());  // past the address
    socket.send_to(asio::buffer(bytes), server);
    // A short pause after each 500 datagrams gives the server a chance to drain its socket.
    if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Polls the recorded events for one whose text starts with prefix, 5 ms apart: the default 2000
  // polls give about 10 seconds, and 40 give a fifth of a second. Events from earlier in the test
  // count too, so each use needs a text of its own.
  auto message_seen = [&](std::string_view prefix, int polls = 2000) {
    for (int i = 0; i < polls; ++i) {
      const bool seen = live.run([&] {
        for (const auto& e : live.doc.events_named("Message"))
          if (std::string_view(e.payload.as_string()).substr(0, prefix.size()) == prefix) return true;
        return false;
      });
      if (seen) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  auto send = [&](const OscMessage& m) { socket.send_to(asio::buffer(*encode_osc_message(m)), server); };
  // The flood may overflow the kernel's socket buffer; once a marker comes through it is over.
  // A marker lost to the full buffer is sent again after a fifth of a second (any one seen
  // ends the wait), within the same overall bound of 200 s.
  bool flood_over = false;
  for (int i = 0; i < 1000 && !flood_over; ++i) {
    send({"/wrenfold/test", {OscArg{std::string("marker")}}});
    flood_over = message_seen("Test OSC message received: 1 argument(s): String \"marker\"", 40);
  }
  ASSERT_TRUE(flood_over);
  // Every unusual type tag in one message.
  OscMessage unusual{"/wrenfold/test",
                     {OscArg{OscBlob{{1, 2}}}, OscArg{OscTime{1, 2}}, OscArg{std::int64_t{-5}}, OscArg{2.5},
                      OscArg{OscChar{'x'}}, OscArg{OscColor{1, 2, 3, 4}}, OscArg{OscMidi{0, 144, 60, 1}}, OscArg{true},
                      OscArg{OscArray{{OscArg{std::int32_t{1}}}}}, OscArg{OscNil{}}, OscArg{OscInf{}}}};
  send(unusual);
  // Eleven arguments, as the array counts as one whatever it holds. The blob comes first and is
  // described as "unsupported", which is where the compared prefix ends.
  EXPECT_TRUE(message_seen("Test OSC message received: 11 argument(s): unsupported"));
  // A different word from "marker", so that a marker arriving late cannot satisfy this check.
  send({"/wrenfold/test", {OscArg{std::string("after")}}});
  EXPECT_TRUE(message_seen("Test OSC message received: 1 argument(s): String \"after\""));
  const auto log = live.run([&] { return live.osc().message_log(); });
  // Nothing is sent after this message, so it must be the newest entry in the log.
  EXPECT_EQ(log.back().as_object().at("message").as_string(), "/wrenfold/test after");
}

}  // namespace
}  // namespace wrenfold::osc::testing
