// The local document of a joined collaboration session: both shared documents start from the
// host's snapshots, the show read from them; no show file, and the joining user's name in effect.
#include "app/state/crdt_relay.hpp"
#include "app/state/document_windows.hpp"
#include "app/state/global_state_actor.hpp"

namespace wrenfold::app {

// Builds the state completely, then hands it to a new actor. Each error return comes before the
// spawn, so a failed join leaves no entry in `document_instances_`.
asio::awaitable<base::Result<DocumentNumber, std::string>> GlobalStateActor::handle(InitializeCollaborationDocumentActor m) {
  const DocumentNumber number = free_document_number();
  auto import_failed = [](const std::string& error) { return base::Err("Failed to import collaboration CRDT snapshot: " + error); };
  auto show_doc = new_doc_from_blob(CrdtDocKind::Show, bytes_view(m.show_snapshot));
  if (!show_doc) co_return import_failed(show_doc.error());
  auto session_doc = new_doc_from_blob(CrdtDocKind::Session, bytes_view(m.session_snapshot));
  if (!session_doc) co_return import_failed(session_doc.error());
  // The show is decoded from the imported document itself, so a snapshot that imports but holds no
  // valid show is refused here, before a window opens.
  auto value = (*show_doc)->to_json();
  auto show = value ? deserialize_show_file_from_value(*value) : base::Result<ShowFile, std::string>(base::Err(value.error()));
  if (!show) co_return base::Err("Failed to deserialize show file from CRDT document: " + show.error());

  auto state = std::make_shared<DocumentState>();
  state->app = app_;
  state->document_number = number;
  state->pdf_data = std::move(m.pdf_bytes);
  state->window_states = load_document_user_settings(*show);
  state->show_doc = *show_doc;
  state->session_doc = *session_doc;
  record_local_peer_counters(*state);
  state->effective_collaboration_username = std::move(m.username);
  state->menu_state.recent_files = outward_recent_files(recent_files_);
  state->menu_state.show_view_mode = state->current_user_view_mode();
  if (auto opened = open_script_window(*state); !opened) co_return base::Err(opened.error().text());
  // No `file_path` was set above, so the joined copy starts as unsaved. The call also sets window
  // titles, hence its place after the script window has opened.
  state->set_document_saved_state(false);

  DocumentRef document = actor::spawn<DocumentInstanceActor>(app_->executor, state);
  // Nothing is awaited between choosing `number` and this entry, so the coroutine cannot be
  // suspended while the number is chosen but not yet registered.
  document_instances_[number] = document;
  attach_document_osc(*state, document);
  start_document_window_sync(*app_, document);
  co_await reopen_document_aux_windows(app_, document, number);
  // A named local lives in the coroutine frame, so the list outlasts any suspension inside
  // `run_effects`.
  const std::vector<GlobalStateEffect> refresh{GlobalStateEffect::RefreshWindowMenus};
  co_await run_effects(refresh);
  co_return number;
}

}  // namespace wrenfold::app
