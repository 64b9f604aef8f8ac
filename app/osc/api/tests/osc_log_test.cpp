#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <boost/json/parse.hpp>

#include "app/osc/api/osc_log.hpp"

namespace wrenfold::osc {
namespace {

OscLogRecord record_of(const std::string& address, std::int32_t value) {
  const OscEndpoint peer(boost::asio::ip::make_address("127.0.0.1"), 9000);
  return {OscMessage{address, {OscArg{value}}}, OscLogStatus::success(), peer,
          std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000000)), std::nullopt};
}

std::string message_at(const boost::json::array& log, std::size_t i) {
  return std::string(log.at(i).as_object().at("message").as_string());
}

// An event holds the log as it was when it was made: later pushes, the cap of 20 and a clear
// leave it alone, while the log itself moves on.
TEST(OscLog, EntriesTakenEarlierStayAsTheyWereWhileTheLogMovesOn) {
  OscLog log(OscLogKind::Incoming);
  for (int i = 0; i < 3; ++i) log.push(record_of("/wrenfold/test", i));
  const OscLogEntries earlier = log.entries();
  for (int i = 3; i < 25; ++i) log.push(record_of("/wrenfold/test", i));

  const auto then = log_entries_json(earlier);
  ASSERT_EQ(then.size(), 3u);
  EXPECT_EQ(message_at(then, 0), "/wrenfold/test 0");
  EXPECT_EQ(message_at(then, 2), "/wrenfold/test 2");

  const auto now = log.json();
  ASSERT_EQ(now.size(), OscLog::kCapacity);
  EXPECT_EQ(message_at(now, 0), "/wrenfold/test 5");
  EXPECT_EQ(message_at(now, 19), "/wrenfold/test 24");
  EXPECT_EQ(now.at(0).as_object().at("sourceAddress"), "127.0.0.1:9000");
  EXPECT_EQ(now.at(0).as_object().at("timestamp"), 1700000000000);

  log.clear();
  EXPECT_TRUE(log.json().empty());
  EXPECT_EQ(log_entries_json(earlier).size(), 3u);
}

// The text the windows receive is the same log as the tree, escapes included, for an empty log too.
TEST(OscLog, TheLogAsTextReadsBackAsTheLog) {
  OscLog log(OscLogKind::Outgoing);
  EXPECT_EQ(log_entries_json_text(log.entries()), "[]");
  const OscEndpoint peer(boost::asio::ip::make_address("::1"), 9000);
  log.push({OscMessage{"/wrenfold/reply/cues/get", {OscArg{std::string("[{\"cueNumber\":\"1\\2\"}] \u00e9\n")}}},
            OscLogStatus::failed("no \"route\""), peer, {}, std::nullopt});
  log.push(record_of("/wrenfold/error", 3));
  const std::string text = log_entries_json_text(log.entries());
  EXPECT_EQ(boost::json::parse(text), log.json());
}

// The log writer and the document's task may both want an entry's JSON first: it is made once
// and every reader sees the same, complete object.
TEST(OscLog, AnEntryIsMadeOnceWhenManyThreadsReadItAtOnce) {
  OscLog log(OscLogKind::Outgoing);
  log.push(record_of("/wrenfold/reply/cues/get", 7));
  const auto entry = log.entries().front();
  std::vector<const boost::json::object*> seen(8);
  std::vector<std::thread> readers;
  for (auto& slot : seen) readers.emplace_back([&entry, &slot] { slot = &entry->json(); });
  for (auto& reader : readers) reader.join();
  for (const auto* object : seen) EXPECT_EQ(object, &entry->json());
  EXPECT_EQ(entry->json().at("destination"), "127.0.0.1:9000");
  EXPECT_EQ(entry->json().at("message"), "/wrenfold/reply/cues/get 7");
  EXPECT_TRUE(entry->json().at("errorMessage").is_null());
}

}  // namespace
}  // namespace wrenfold::osc
