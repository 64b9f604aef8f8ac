// The records of the two OSC logs of a document (received and sent messages), their JSON
// entries and the bounded log that keeps the last 20.
//
//   OscLog log(OscLog::Kind::Incoming);  log.push({message, OscLogStatus::success(), peer, now});
//   log.json()  -> [{"message":"/wrenfold/go","sourceAddress":"127.0.0.1:9000",
//                    "timestamp":1700000000000,"status":"success"}]
//
// Records never change once pushed. Each is held as one shared `OscLogEntry`, so the log as the
// windows receive it is a list of up to 20 pointers: a reply's record may hold a large datagram,
// and an event carrying the log is built and written out away from the document's task. An
// entry's JSON (tree and text) is made once, on first use, by whichever thread needs it first.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "app/osc/codec/osc_packet.hpp"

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

enum class OscLogKind { Incoming, Outgoing };

// One record of a log with its JSON entry; shared by the log and the events that carry it.
class OscLogEntry {
 public:
  OscLogEntry(OscLogKind kind, OscLogRecord record) : kind_(kind), record_(std::move(record)) {}
  const OscLogRecord& record() const { return record_; }
  // Safe from any thread.
  const boost::json::object& json() const;
  // The entry as JSON text, made once: the many events that carry an entry share it.
  const std::string& json_text() const;

 private:
  boost::json::object make_json() const;

  OscLogKind kind_;
  OscLogRecord record_;
  mutable std::once_flag made_;
  mutable boost::json::object json_;
  mutable std::once_flag text_made_;
  mutable std::string json_text_;
};

// A log as it was at one moment, oldest first.
using OscLogEntries = std::vector<std::shared_ptr<const OscLogEntry>>;
boost::json::array log_entries_json(const OscLogEntries& entries);
// The same as one JSON text, joined from the entries' own texts.
std::string log_entries_json_text(const OscLogEntries& entries);

class OscLog {
 public:
  static constexpr std::size_t kCapacity = 20;
  using Kind = OscLogKind;

  explicit OscLog(Kind kind) : kind_(kind) {}
  void push(OscLogRecord record);
  void clear();
  // The log as it is now: a copy of the pointers only.
  OscLogEntries entries() const { return {entries_.begin(), entries_.end()}; }
  boost::json::array json() const { return log_entries_json(entries()); }

 private:
  Kind kind_;
  std::deque<std::shared_ptr<const OscLogEntry>> entries_;
};

}  // namespace wrenfold::osc
