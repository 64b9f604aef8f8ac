// A document's two shared documents, "show" and "session": each one Kelm document, written and
// read as JSON through the mapping of crdt_json_mapping.hpp. The document actor owns them; the
// windows and collaboration peers keep replicas in step through update blobs.
//
//   WF_TRY(auto show, new_doc_from_state(CrdtDocKind::Show, show_file_to_value(show_file)));
//   WF_TRY_VOID(show->write_json(edited));                        // in place, one commit
//   WF_TRY(kelm::Bytes blob, show->export_updates(window_vv));   // what a replica lacks
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "app/state/crdt_json_mapping.hpp"
#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/version/frontiers.hpp"
#include "kelm/version/version_vector.hpp"

// The engine's document header is one of the heaviest of the code base: the units that only pass
// these documents on (commands, menus, start-up) do without it; those that work on the engine
// document include it themselves.
namespace kelm {
class KelmDoc;
struct ImportStatus;
}  // namespace kelm

namespace wrenfold::app {

enum class CrdtDocKind { Show, Session };
std::string_view crdt_doc_kind_name(CrdtDocKind kind);        // "show", "session"
std::string_view crdt_doc_kind_debug_name(CrdtDocKind kind);  // "Show", "Session" (log texts)

class CrdtDocument {
 public:
  // An empty document with its own peer identifier.
  CrdtDocument(CrdtDocKind kind, kelm::PeerID peer);
  ~CrdtDocument();
  CrdtDocument(const CrdtDocument&) = delete;
  CrdtDocument& operator=(const CrdtDocument&) = delete;

  CrdtDocKind kind() const { return kind_; }
  // The engine document; copies of it are handles of the same document.
  const kelm::KelmDoc& doc() const { return *doc_; }
  kelm::KelmDoc& doc() { return *doc_; }
  kelm::PeerID peer_id() const;
  kelm::VersionVector oplog_version_vector() const;

  // The whole document in its state form (a show's "defaultUsername" on the top level).
  base::Result<boost::json::value, std::string> to_json() const { return crdt_doc_to_state(*doc_); }
  // One key per root container, as compact text.
  base::Result<std::string, std::string> layout_text() const { return crdt_doc_to_json(*doc_); }
  // The state form as compact text. OSC reads take it for every request, so one text is kept and
  // shared until the document's state moves on (a write, an import or a checkout).
  base::Result<std::shared_ptr<const std::string>, std::string> to_json_text() const;
  // Brings the document to `state` in one commit; refused whole (nothing changed) for a state
  // that is not an object or holds a number the document must not hold.
  base::Result<void, std::string> write_json(const boost::json::value& state) { return sync_doc_with_json(*doc_, state); }

  // Every change `from` lacks, as one update blob.
  base::Result<kelm::Bytes, std::string> export_updates(const kelm::VersionVector& from) const;
  // The whole document as one snapshot blob.
  base::Result<kelm::Bytes, std::string> export_snapshot() const;
  // Imports an update blob of a replica or peer; all or nothing.
  base::Result<kelm::ImportStatus, std::string> import_updates(kelm::BytesView blob);

 private:
  CrdtDocKind kind_;
  std::unique_ptr<kelm::KelmDoc> doc_;  // never null
  struct CachedText {
    kelm::Frontiers at;
    std::shared_ptr<const std::string> text;
  };
  mutable std::optional<CachedText> cached_text_;
};

// The document read as its kind's record (`ShowFile`, `SessionDocRoot`) and written back as JSON,
// so the reader gets it normalised; "Error details: " and the reader's error when it does not read.
base::Result<boost::json::value, std::string> read_crdt_root_state(const CrdtDocument& doc);

// A peer identifier drawn at random, as every new document gets one.
kelm::PeerID random_peer_id();

// A new document holding `state` (an object), or the write's error.
base::Result<std::shared_ptr<CrdtDocument>, CrdtWriteError> new_doc_from_state(CrdtDocKind kind,
                                                                               const boost::json::value& state);
// A new document holding what an update blob holds.
base::Result<std::shared_ptr<CrdtDocument>, std::string> new_doc_from_blob(CrdtDocKind kind, kelm::BytesView blob);

// The session document every new document starts from.
boost::json::value initial_session_state();

}  // namespace wrenfold::app
