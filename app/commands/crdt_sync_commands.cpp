// The windows' synchronisation commands: a snapshot to start a replica from, a replica's update,
// a replica's version report. Each reaches the calling window's document actor
// (state/document_window_sync.hpp).
//
// A departure for cost: `get_crdt_snapshot_command` reads two optional keys of its own. With
// "encoding": "base64" the snapshot comes as one base64 text, not an array of a number per byte:
// a large show's snapshot crosses the bridge in a third of the characters and decodes without a
// number per byte (10 MiB of bytes: 37.4 million characters that took 628 ms to parse into bytes
// as an array, 14.0 million and 40 ms as base64, measured in Node). With "withTree": true the
// answer also holds the tree of the same state, so that a window draws its first screen before
// its engine is loaded and the snapshot imported. Any other value of either key, like any other
// extra key, changes nothing.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <spdlog/spdlog.h>

#include "app/commands/command_table.hpp"
#include "app/logging/log_setup.hpp"
#include "app/state/document_actor.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/showfile/base64.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using asio::awaitable;

namespace {

kelm::Bytes kelm_bytes(const std::string& raw) { return kelm::Bytes(raw.begin(), raw.end()); }

json::value bytes_array(const kelm::Bytes& bytes) {
  json::array array;
  array.reserve(bytes.size());
  for (std::uint8_t b : bytes) array.emplace_back(b);
  return array;
}

json::value base64_text(const kelm::Bytes& bytes) {
  return json::value(base64_encode(bytes));
}

awaitable<CommandResult> snapshot_with_tree(DocumentRef document, CrdtDocKind kind) {
  auto answer = co_await document.ask(GetCrdtSnapshotWithTree{kind});
  if (!answer) co_return failed("Failed to send message to actor: " + answer.error().text);
  if (!*answer) co_return failed(answer->error());
  co_return std::move(*answer).value();
}

// The snapshot's bytes, by default as a JSON array of byte values; the two keys of the header.
awaitable<CommandResult> get_crdt_snapshot(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto kind, args.required<CrdtDocKind>("docKind", decode_doc_kind));
  const bool base64 = args.asks("encoding", "base64");
  const bool with_tree = args.asks("withTree", true);
  auto document = co_await get_window_document_instance_actor(*call.app, call.window_label);
  if (!document) co_return failed("Failed to get document actor: " + document.error());
  if (with_tree) co_return co_await snapshot_with_tree(*document, kind);
  auto snapshot = co_await document->ask(GetCrdtBinarySnapshot{kind});
  if (!snapshot) co_return failed("Failed to send message to actor: " + snapshot.error().text);
  if (!*snapshot) co_return failed(snapshot->error());
  if (base64) co_return base64_text(snapshot->value());
  co_return bytes_array(snapshot->value());
}

awaitable<CommandResult> process_internal_crdt_event(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto kind, args.required<CrdtDocKind>("docKind", decode_doc_kind));
  WF_CO_TRY(auto update, args.required<std::string>("update", decode_bytes));
  WF_CO_TRY(auto vv, args.optional<std::string>("vv", decode_bytes));
  WF_CO_TRY(auto generation, args.required<std::uint64_t>("generation", decode_u64));
  auto document = co_await get_window_document_instance_actor(*call.app, call.window_label);
  if (!document) co_return failed("Failed to get document actor: " + document.error());
  if (auto label = parse_window_label(call.window_label); !label) co_return failed("Invalid window label: " + label.error());
  ProcessInternalCrdtUpdate message{kelm_bytes(update), vv ? std::optional(kelm_bytes(*vv)) : std::nullopt,
                                    call.window_label, generation, kind};
  auto accepted = co_await document->ask(std::move(message));
  if (!accepted) co_return failed("Failed to send message to actor: " + accepted.error().text);
  // A message of a replica set the window has already discarded is dropped without a trace: the
  // window's newer replicas repair themselves.
  if (!*accepted) co_return ok_null();
  co_return ok_null();
}

awaitable<CommandResult> sync_crdt_vv(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto kind, args.required<CrdtDocKind>("docKind", decode_doc_kind));
  WF_CO_TRY(auto vv, args.required<std::string>("vv", decode_bytes));
  WF_CO_TRY(auto generation, args.required<std::uint64_t>("generation", decode_u64));
  auto document = co_await get_window_document_instance_actor(*call.app, call.window_label);
  if (!document) co_return failed("Failed to get document actor: " + document.error());
  if (auto label = parse_window_label(call.window_label); !label) co_return failed("Invalid window label: " + label.error());
  SyncWindowCrdtVv message{kelm_bytes(vv), call.window_label, generation, kind};
  auto accepted = co_await document->ask(std::move(message));
  if (!accepted) co_return failed("Failed to send message to actor: " + accepted.error().text);
  if (!*accepted) co_return ok_null();  // a discarded replica set's, as above
  co_return ok_null();
}

}  // namespace

void add_crdt_sync_commands(CommandTable& t) {
  t["get_crdt_snapshot_command"] = AsyncBody(get_crdt_snapshot);
  t["process_internal_crdt_event_command"] = AsyncBody(process_internal_crdt_event);
  t["sync_crdt_vv_command"] = AsyncBody(sync_crdt_vv);
}

}  // namespace wrenfold::app
