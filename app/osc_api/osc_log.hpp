// The records of the two OSC logs of a document (received and sent messages), their JSON
// entries and the bounded log that keeps the last 20.
//
//   OscLog log(OscLog::Kind::Incoming);  log.push({message, OscLogStatus::success(), peer, now});
//   log.entries()  -> [{"message":"/wrenfold/go","sourceAddress":"127.0.0.1:9000",
//                       "timestamp":1700000000000,"status":"success"}]
//
// Records never change once pushed, so each one's entry is made once, when it is pushed: the
// whole log goes to the windows after every message, and a reply may be a large datagram.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include <boost/asio/ip/udp.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "app/osc_codec/osc_packet.hpp"

namespace wrenfold::osc {

using OscEndpoint = boost::asio::ip::udp::endpoint;

struct OscLogStatus {
  enum class Kind { Success, Error, Ignored };
  Kind kind = Kind::Success;
  std::string error;

  static OscLogStatus success() { return {Kind::Success, {}}; }
  static OscLogStatus ignored() { return {Kind::Ignored, {}}; }
  static OscLogStatus failed(std::string text) { return {Kind::Error, std::move(text)}; }
  boost::json::value to_json() const;
};

struct OscLogRecord {
  OscMessage message;
  OscLogStatus status;
  OscEndpoint peer;
  std::chrono::system_clock::time_point time;
  // For a datagram that could not be read as a message: what is shown in place of its text.
  std::optional<std::string> text_override;
};

// "127.0.0.1:9000", "[::1]:9000".
std::string endpoint_text(const OscEndpoint& endpoint);
std::uint64_t timestamp_ms(std::chrono::system_clock::time_point time);
boost::json::object incoming_log_entry(const OscLogRecord& record);
boost::json::object send_log_entry(const OscLogRecord& record);

class OscLog {
 public:
  static constexpr std::size_t kCapacity = 20;
  enum class Kind { Incoming, Outgoing };

  explicit OscLog(Kind kind) : kind_(kind) {}
  void push(OscLogRecord record);
  void clear();
  const std::deque<OscLogRecord>& records() const { return records_; }
  // The JSON entries of the records, oldest first.
  // (Held as a value, so it goes to the windows without a copy.)
  const boost::json::value& entries() const { return entries_; }

 private:
  Kind kind_;
  std::deque<OscLogRecord> records_;
  boost::json::value entries_ = boost::json::array();
};

}  // namespace wrenfold::osc
