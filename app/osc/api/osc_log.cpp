/*
 * Turns log records into JSON and holds the newest of them. A push wraps the record in a shared
 * const entry, and the entry builds its tree and its text separately on first use, each behind its
 * own once flag. The list functions only join what the entries already hold. The log itself takes
 * no lock, so calls to push, clear and entries must not overlap.
 */
#include "app/osc/api/osc_log.hpp"

#include "app/osc/api/osc_address.hpp"
#include "app/osc/codec/osc_text.hpp"
#include "common/json/json_writer.hpp"

namespace wrenfold::osc {

boost::json::value OscLogStatus::to_json() const {
  switch (kind) {
    case Kind::Success: return "success";
    case Kind::Ignored: return "ignored";
    case Kind::Error: return boost::json::object{{"error", error}};
  }
  // Reached only if kind holds a value outside the enumerators.
  return nullptr;
}

std::string endpoint_text(const OscEndpoint& endpoint) {
  const auto address = endpoint.address();
  const std::string port = std::to_string(endpoint.port());
  // The brackets keep the colons of the address apart from the one before the port.
  if (address.is_v6()) return "[" + address.to_string() + "]:" + port;
  return address.to_string() + ":" + port;
}

std::uint64_t timestamp_ms(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  // A negative count would wrap in the unsigned cast: -1 ms would become 18446744073709551615.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

namespace {

std::string record_text(const OscLogRecord& record) {
  return to_valid_utf8(record.text_override ? *record.text_override : osc_message_text(record.message));
}

}  // namespace

boost::json::object incoming_log_entry(const OscLogRecord& record) {
  return {{"message", record_text(record)},
          {"sourceAddress", endpoint_text(record.peer)},
          {"timestamp", timestamp_ms(record.time)},
          {"status", record.status.to_json()}};
}

boost::json::object send_log_entry(const OscLogRecord& record) {
  boost::json::value error_message = nullptr;
  const auto& m = record.message;
  // errorMessage stays null unless the record is sent to the error address and its first argument
  // is a string.
  if (m.address == kOscErrorAddress && !m.args.empty())
    if (const auto* s = std::get_if<std::string>(&m.args.front().value)) error_message = to_valid_utf8(*s);
  return {{"message", record_text(record)},
          {"destination", endpoint_text(record.peer)},
          {"timestamp", timestamp_ms(record.time)},
          {"status", record.status.to_json()},
          {"errorMessage", std::move(error_message)}};
}

boost::json::object OscLogEntry::make_json() const {
  return kind_ == OscLogKind::Incoming ? incoming_log_entry(record_) : send_log_entry(record_);
}

const boost::json::object& OscLogEntry::json() const {
  // Threads that arrive together wait for the first one; if the build throws, the flag stays unset
  // and the next call tries again.
  std::call_once(made_, [this] { json_ = make_json(); });
  return json_;
}

// The windows' events need the text only: no tree is kept for it.
const std::string& OscLogEntry::json_text() const {
  std::call_once(text_made_, [this] { json_text_ = ::wrenfold::json::to_compact_text(make_json()); });
  return json_text_;
}

std::string log_entries_json_text(const OscLogEntries& entries) {
  // Two brackets plus one byte per entry cover the commas: three texts of 10 bytes reserve 35 and
  // use 34. The loop below also makes every text that is not yet made.
  std::size_t size = 2 + entries.size();
  for (const auto& entry : entries) size += entry->json_text().size();
  std::string text;
  text.reserve(size);
  text.push_back('[');
  for (const auto& entry : entries) {
    if (text.size() > 1) text.push_back(',');
    text.append(entry->json_text());
  }
  text.push_back(']');
  return text;
}

boost::json::array log_entries_json(const OscLogEntries& entries) {
  boost::json::array array;
  array.reserve(entries.size());
  for (const auto& entry : entries) array.push_back(entry->json());
  return array;
}

// The oldest entries go first. Lists handed out earlier share ownership, so a dropped entry lives
// on in them.
void OscLog::push(OscLogRecord record) {
  while (entries_.size() >= kCapacity) entries_.pop_front();
  entries_.push_back(std::make_shared<const OscLogEntry>(kind_, std::move(record)));
}

void OscLog::clear() { entries_.clear(); }

}  // namespace wrenfold::osc
