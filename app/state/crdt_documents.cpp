/*
 * Wraps one engine document per CrdtDocument and turns the engine's errors into text for callers.
 * The two factories build a document under a fresh random peer identifier, from a JSON state or
 * from a blob. After that, exports and imports carry changes between replicas, while the JSON
 * readers go through the mapping functions. Repeated text reads share one cached string, keyed by
 * the state frontiers.
 */
#include "app/state/crdt_documents.hpp"


#include <boost/json/parse.hpp>

#include "common/json/json_writer.hpp"
#include "kelm/core/random_peer.hpp"
#include "common/session/session_doc.hpp"
#include "common/show/show_file.hpp"
#include "kelm/doc/kelm_doc.hpp"

namespace wrenfold::app {

namespace json = boost::json;

std::string_view crdt_doc_kind_name(CrdtDocKind kind) { return kind == CrdtDocKind::Show ? "show" : "session"; }
std::string_view crdt_doc_kind_debug_name(CrdtDocKind kind) { return kind == CrdtDocKind::Show ? "Show" : "Session"; }

CrdtDocument::CrdtDocument(CrdtDocKind kind, kelm::PeerID peer)
    : kind_(kind), doc_(std::make_unique<kelm::KelmDoc>(peer)) {}
// Defined here because the header only forward-declares KelmDoc, and unique_ptr needs the complete
// type to delete it.
CrdtDocument::~CrdtDocument() = default;

kelm::PeerID CrdtDocument::peer_id() const { return doc_->peer(); }
kelm::VersionVector CrdtDocument::oplog_version_vector() const { return doc_->oplog_vv(); }

base::Result<kelm::Bytes, std::string> CrdtDocument::export_updates(const kelm::VersionVector& from) const {
  auto blob = doc_->export_updates(from);
  if (!blob) return base::Err(blob.error().to_string());
  return std::move(blob).value();
}

base::Result<kelm::Bytes, std::string> CrdtDocument::export_snapshot() const {
  auto blob = doc_->export_blob(kelm::ExportSnapshot{});
  if (!blob) return base::Err(blob.error().to_string());
  return std::move(blob).value();
}

base::Result<std::shared_ptr<const std::string>, std::string> CrdtDocument::to_json_text() const {
  auto at = doc_->state_frontiers();
  // Equal frontiers mean the same state, so no invalidation call is needed after a write or
  // import. Readers still holding an older text keep it alive through their own shared_ptr.
  if (cached_text_ && cached_text_->at == at) return cached_text_->text;
  WF_TRY(auto state, to_json());
  auto text = std::make_shared<const std::string>(wrenfold::json::to_compact_text(state));
  cached_text_ = CachedText{std::move(at), std::move(text)};
  return cached_text_->text;
}

base::Result<kelm::ImportStatus, std::string> CrdtDocument::import_updates(kelm::BytesView blob) {
  auto status = doc_->import(blob);
  if (!status) return base::Err(status.error().to_string());
  return std::move(status).value();
}

base::Result<json::value, std::string> read_crdt_root_state(const CrdtDocument& doc) {
  auto failed = [](const std::string& error) { return base::Err("Error details: " + error); };
  if (doc.kind() == CrdtDocKind::Show) {
    auto state = doc.to_json();
    if (!state) return failed(state.error());
    auto show = deserialize_show_file_from_value(*state);
    if (!show) return failed(show.error());
    return show_file_to_value(*show);
  }
  // A session is read in layout form, where scalars in the root map stay under "root"; the state
  // form would lift them to the top level.
  auto text = doc.layout_text();
  if (!text) return failed(text.error());
  auto session = read_session_doc_root(*text);
  if (!session) return failed(session.error());
  return to_json_value(*session);
}

kelm::PeerID random_peer_id() { return kelm::random_peer_id(0, kelm::kPeerIdMax - 1); }

// A failed write drops the half-filled document with the local pointer. A state that is not an
// object gives an empty document, not an error.
base::Result<std::shared_ptr<CrdtDocument>, CrdtWriteError> new_doc_from_state(CrdtDocKind kind, const json::value& state) {
  auto doc = std::make_shared<CrdtDocument>(kind, random_peer_id());
  WF_TRY_VOID(populate_doc_from_json(doc->doc(), state));
  return doc;
}

base::Result<std::shared_ptr<CrdtDocument>, std::string> new_doc_from_blob(CrdtDocKind kind, kelm::BytesView blob) {
  auto doc = std::make_shared<CrdtDocument>(kind, random_peer_id());
  WF_TRY_VOID(doc->import_updates(blob));
  return doc;
}

// Written into an empty document, this makes one edit: the child map "timers" in the root map
// "root". The three empty top-level objects have no keys to insert.
json::value initial_session_state() {
  return json::parse(
      R"({"selectedCuesEditByUsername":{},"selectedCuesPerformanceByUsername":{},"cueStandbyStates":{},"root":{"timers":{}}})");
}

}  // namespace wrenfold::app
