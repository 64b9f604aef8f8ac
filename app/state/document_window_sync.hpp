// The document actor's side of window synchronisation: the windows' replicas of the show and
// session documents send their edits and versions here; each accepted edit is imported and passed
// to every window of the document, and a window that reports a differing version gets what it
// lacks (window_sync/repair.hpp).
//
// Saved state: an import that changes the show marks a saved document unsaved, where the show
// documents before and after differ in any field but one: the users' window places
// (`documentWindowStates`). Every window page stores its own window's place as it opens and
// after each move, so comparing them too marked every show edited the moment it opened and
// asked to save a show nobody had touched. The places are saved with the show all the same.
//
// An update that does not import (a corrupt blob from a window or a peer) is counted and logged
// and goes no further: it is not emitted to the windows nor passed to the peers, which would
// only fail on it in turn. The sender is brought back to the document's version instead.
//
//   co_await document.ask(ProcessInternalCrdtUpdate{update, vv, "Document:1-Pdf", generation, kind});
//   co_await document.ask(SyncWindowCrdtVv{vv, "Document:1-Widgets", generation, kind});
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "app/state/app_handle.hpp"
#include "app/state/crdt_documents.hpp"
#include "app/window_sync/repair.hpp"
#include "app/window_sync/sync_records.hpp"
#include "common/events/crdt_update_event.hpp"

namespace wrenfold::app {

struct DocumentState;

// A document's snapshot with its tree, made while the script window's page loads (its first
// question), and the version it shows.
struct PreparedSnapshot {
  kelm::Frontiers frontiers;
  boost::json::value answer;
};

// What a document actor keeps for synchronisation with its windows and collaboration peers.
struct WindowSyncState {
  window_sync::DocSyncState show;
  window_sync::DocSyncState session;
  window_sync::CrdtSyncMetrics metrics;
  std::function<window_sync::Clock::time_point()> now = [] { return window_sync::Clock::now(); };
  std::optional<PreparedSnapshot> prepared_show;
  std::optional<PreparedSnapshot> prepared_session;

  window_sync::DocSyncState& of(CrdtDocKind kind) { return kind == CrdtDocKind::Show ? show : session; }
  std::optional<PreparedSnapshot>& prepared(CrdtDocKind kind) { return kind == CrdtDocKind::Show ? prepared_show : prepared_session; }
};

// Whether an import changed the show as the user sees it: the show documents read from the JSON
// before and after differ in a field, the window places aside (see above), and a user entry
// aside that the import adds holding the settings of a user already there or the defaults (the
// page's settings of a user the show did not know yet, written with its window's place as the
// page opens). An unreadable side
// counts as changed. Updates that move the version but not the content (a peer writing a value
// that is there already, a key no reader knows) leave a saved document saved.
bool show_content_changed(const base::Result<boost::json::value, std::string>& before,
                          const base::Result<boost::json::value, std::string>& after);

struct GetCrdtBinarySnapshot { CrdtDocKind doc_kind; using Reply = base::Result<kelm::Bytes, std::string>; };
// A window draws its first screen from the tree (kelm/doc/deep_value_with_ids.hpp) and imports
// the snapshot later: both of one version, taken in one step, and answered as the window gets
// them, {"snapshot": base64 text, "tree": the tree}.
struct GetCrdtSnapshotWithTree { CrdtDocKind doc_kind; using Reply = base::Result<boost::json::value, std::string>; };
// Both reply whether the window's generation was accepted.
struct ProcessInternalCrdtUpdate {
  kelm::Bytes update;
  std::optional<kelm::Bytes> vv;
  std::string window_label;
  std::uint64_t generation = 0;
  CrdtDocKind doc_kind = CrdtDocKind::Show;
  using Reply = bool;
};
struct SyncWindowCrdtVv {
  kelm::Bytes vv;
  std::string window_label;
  std::uint64_t generation = 0;
  CrdtDocKind doc_kind = CrdtDocKind::Show;
  using Reply = bool;
};
// Makes both documents' snapshots with their trees ahead, for the script window's page.
struct PrepareFirstSnapshots { using Reply = void; };
struct LogCrdtSyncMetrics { using Reply = void; };
// The shell created or destroyed a window with this label.
struct ForgetWindowSyncRecords { std::string window_label; using Reply = void; };

base::Result<kelm::Bytes, std::string> crdt_binary_snapshot(const DocumentState& state, CrdtDocKind kind);
// The prepared answer while the document is still at its version (taken once), else a new one.
base::Result<boost::json::value, std::string> crdt_snapshot_with_tree(DocumentState& state, CrdtDocKind kind);
void prepare_first_snapshots(DocumentState& state);
bool process_internal_crdt_update(DocumentState& state, const ProcessInternalCrdtUpdate& m);
bool sync_window_crdt_vv(DocumentState& state, const SyncWindowCrdtVv& m);
void log_document_sync_metrics(const DocumentState& state);
void forget_window_sync_records(DocumentState& state, const std::string& label);

// Imports an update (not for a Backend origin, whose update the core already holds), tells the
// rest of the document about a changed show, and passes the update to the document's windows and
// the peers. An update that does not import is passed to nobody. Returns whether it imported.
bool apply_crdt_update(DocumentState& state, const kelm::Bytes& update, const CrdtUpdateOrigin& origin, CrdtDocKind kind);
// Answers a collaboration peer's version vector with what it lacks, to that peer alone.
void resync_external_peer(DocumentState& state, CrdtDocKind kind, const std::string& peer_id, kelm::BytesView vv);
// The core's own edits (an OSC write) not yet passed on, as an update of origin Backend.
base::Result<void, std::string> distribute_document_updates(DocumentState& state, CrdtDocKind kind);
// Counts what both documents hold of the core's own operations as passed on (windows get it by
// snapshot). Once, when the documents are filled.
void record_local_peer_counters(DocumentState& state);

// For a new document actor: prepares its script window's first snapshots, and logs the
// document's sync metrics at once and every minute for as long as the actor answers.
void start_document_window_sync(App& app, DocumentRef document);

CrdtDocKind event_doc_kind(wrenfold::CrdtDocKind kind);

}  // namespace wrenfold::app
