// One actor per open document: its show file's path, saved and save-in-progress flags, script
// PDF, stored window geometry, menu state, backend data and its two shared documents. Every
// other part reaches this state through the messages below, one at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "app/files/show_lock/show_lock.hpp"
#include "app/menus/menu_bars.hpp"
#include "app/files/settings_store/show_user_settings.hpp"
#include "app/state/app_handle.hpp"
#include "app/state/collaboration_messages.hpp"
#include "app/state/crdt_documents.hpp"
#include "app/state/document_osc.hpp"
#include "common/frontend_events/frontend_event.hpp"
#include "app/state/document_window_sync.hpp"
#include "common/show/show_file.hpp"
#include "common/showfile/backend_data.hpp"
#include "common/views/view_settings.hpp"
#include "common/window_labels/window_labels.hpp"

namespace wrenfold::app {

namespace fs = std::filesystem;

using DocumentNumber = std::uint32_t;

// The document windows, in the order a document's windows are focused; the show file keeps the
// place and size of each.
inline constexpr DocumentWindowType kDocumentWindowTypes[] = {DocumentWindowType::Pdf, DocumentWindowType::Widgets,
                                                               DocumentWindowType::OscLog,
                                                               DocumentWindowType::OutgoingOscLog};

std::string document_label(DocumentNumber number, DocumentWindowType type);
// Every window a document may have, in the order they are focused: its document windows, then
// its collaboration window. All of them close with the document.
std::vector<std::string> document_window_labels(DocumentNumber number);

struct DocumentMenuState {
  std::vector<RecentFileEntry> recent_files;  // newest first
  ShowViewMode show_view_mode = ShowViewMode::editMode;
};

// What the script window's menu and the view mode are made from: the show's cue categories and
// the current user's settings. Read from the few containers that hold them, never the cues, so
// its cost does not grow with the show.
struct ShowMenuFacts {
  std::vector<CueCategory> categories;
  std::optional<UserSettings> user;
  friend bool operator==(const ShowMenuFacts&, const ShowMenuFacts&) = default;
};

// Everything a document actor owns.
struct DocumentState {
  std::shared_ptr<App> app;
  DocumentNumber document_number = 0;
  std::optional<fs::path> file_path;
  // The show file as this document last read or wrote it: a plain save refuses to replace a file
  // that another program changed since.
  std::optional<FileStamp> file_stamp;
  // The lock beside the show file that tells other programs it is open here.
  std::shared_ptr<ShowLock> show_lock;
  std::optional<fs::path> source_pdf_path;
  std::string pdf_data;
  bool is_saved = false;
  bool save_in_progress = false;
  bool show_read_failure_reported = false;
  // One close of the document may skip the unsaved-changes question (after a corrupted PDF).
  bool close_without_prompt = false;
  // A close question is open from its start until its answer arrives, or until its task ended
  // without getting the answer through (the task holds what `close_question` watches). Further
  // close requests wait for it, in `waiting_closes` (window labels), and are handled in order
  // once the answer was not to close.
  bool close_question_open = false;
  std::weak_ptr<void> close_question;
  std::deque<std::string> waiting_closes;
  bool close_question_pending() const { return close_question_open && !close_question.expired(); }
  // Counts the edits that reached the document; a save marks saved only when none came after
  // the state it wrote was taken.
  std::uint64_t edit_generation = 0;
  WindowStates window_states;
  DocumentMenuState menu_state;
  BackendData backend_data = default_backend_data();
  std::optional<std::string> effective_collaboration_username;
  std::shared_ptr<CrdtDocument> show_doc;
  std::shared_ptr<CrdtDocument> session_doc;
  std::shared_ptr<DocumentOsc> osc;  // the OSC server, logs and subscriptions (document_osc.hpp)
  WindowSyncState sync;              // the windows' and peers' replicas (document_window_sync.hpp)
  // Collaboration (collaboration_state.hpp): the role, and the presence list as last told to the
  // windows (sorted, no duplicates).
  CollaborationState collaboration_state;
  std::uint64_t hosting_sessions = 0;  // sessions hosted so far, the last one's number
  std::vector<std::string> active_collaboration_usernames;
  // The menu facts as the menus last showed them; an edit that leaves them equal refreshes nothing.
  std::optional<ShowMenuFacts> shown_menu_facts;

  std::string main_label() const { return document_label(document_number, DocumentWindowType::Pdf); }
  std::string display_name() const;
  // The current show, or the default show (for display only) when it cannot be read; one
  // "FailureMessage" per run of failures.
  ShowFile read_show_state();
  std::optional<std::string> current_username() const;
  const UserSettings* current_user_settings(const ShowFile& show) const;
  ShowViewMode current_user_view_mode();
  ShowMenuFacts read_menu_facts();
  std::string suggest_save_file_name() const;
  // Stores the flag, titles the main window (" - unsaved", " - edited") and the widgets window.
  void set_document_saved_state(bool saved);
  void update_window_titles();
  void capture_document_window_states();
  // The document's open windows, by label.
  std::vector<std::string> open_windows() const;
  void visit_document_windows();
  void emit_to_windows(const std::string& event, const boost::json::value& payload) const;
  void emit_to_windows(FrontendEvent event, const boost::json::value& payload) const {
    emit_to_windows(std::string(frontend_event_name(event)), payload);
  }
  // What the script window's menu shows: the stored menu state, the show's categories and the
  // ones the current user has not hidden.
  menus::DocumentMenuInputs menu_inputs();
  menus::DocumentMenuInputs menu_inputs(const ShowMenuFacts& facts) const;
  // Regenerates what changed in the script window's menu; failures leave it as it was.
  void update_window_menu_in_place();
  // After a change of the show: a new view mode of the current user refreshes enabled states.
  void refresh_view_mode();
  void refresh_view_mode(const ShowMenuFacts& facts);
  // What every applied change of the show runs (from a window, an OSC write or a peer): the view
  // mode first, then the category submenus, each writing only what differs.
  void after_show_update();
};

struct FileToLoad {
  std::string pdf_data;
  std::string file_name;
  std::optional<std::string> file_path;
};

struct SaveDialogSuggestion {
  std::string file_name;
  std::optional<fs::path> directory;
};

struct GetFilePath { using Reply = std::optional<fs::path>; };
struct SaveWfxFile {
  ShowFile show_file;
  std::string pdf_data;
  std::optional<fs::path> path;
  // The edit count when the show was taken; none: now.
  std::optional<std::uint64_t> base_generation;
  // The person chose `path` in a save dialog (which asked before replacing a file there).
  bool chosen_in_dialog = false;
  using Reply = base::Result<fs::path, std::string>;
};
struct SaveAsWfxFile {
  ShowFile show_file;
  std::string pdf_data;
  std::optional<std::uint64_t> base_generation;
  using Reply = void;
};
struct SetRecentFiles { std::vector<RecentFileEntry> recent_files; using Reply = void; };
struct SetSavedStatus { bool saved; using Reply = void; };
// Replaces the script window's bar by a new one built with these recent files (for this bar
// only; the stored menu state is unchanged). Other windows keep the bar they have.
struct SetWindowMenu {
  std::string window_label;
  std::vector<RecentFileEntry> recent_files;
  DocumentWindowType window_type;
  using Reply = base::Result<void, std::string>;
};
struct GetFileToLoadData { using Reply = FileToLoad; };
struct GetSaveInProgress { using Reply = bool; };
struct ClearSaveInProgress { using Reply = void; };
struct GetDocumentMenuState { using Reply = ShowViewMode; };
// Replies the edit count when it set the flag, nothing when a save was already running.
struct TrySetSaveInProgress { using Reply = std::optional<std::uint64_t>; };
struct GetWidgetsWindowTitle { using Reply = std::string; };
struct GetDocumentWindowState { DocumentWindowType window_type; using Reply = std::optional<DocumentWindowState>; };
struct SetDocumentWindowState {
  DocumentWindowType window_type;
  DocumentWindowState window_state;
  using Reply = void;
};
struct GetCueCategoryIdByIndex { std::uint8_t index; using Reply = std::optional<Uuid>; };
struct GetDocumentWindowStates { using Reply = WindowStates; };
struct GetSaveDialogSuggestion { using Reply = SaveDialogSuggestion; };
struct Shutdown { using Reply = void; };
struct GetBackendData { using Reply = BackendData; };
enum class OscNetworkSettingsUpdate { Updated, Unchanged, InvalidAddress };
struct SetBackendDataOscNetworkSettings { std::string interface; std::uint16_t port; using Reply = OscNetworkSettingsUpdate; };
// A question for the person, with its two buttons.
struct Question {
  std::string title;
  std::string text;
  std::string ok;
  std::string cancel;
  // Before it is asked, this document is brought forward unless one of its windows has the focus.
  std::optional<DocumentNumber> bring_forward = std::nullopt;
};
// Focuses the document's first open window (script, widgets, OSC log, outgoing OSC log) unless
// one of its windows has the focus already.
void bring_document_forward(App& app, DocumentNumber number);
// The category a numbered Add Cue shortcut (1 to 9) adds to: by position among the show's
// categories, hidden ones counted, in edit mode only, and only when the user's visibility map
// lists it as not hidden.
std::optional<Uuid> category_for_shortcut(const ShowFile& show, const UserSettings* user, ShowViewMode mode,
                                          std::uint8_t index);
// The one visibility rule of the menus and the shortcuts: a category is visible to the current
// user only when their visibility map lists it with a value other than hidden. A category the
// map does not list, and every category of a show without users, counts as not visible (the
// pages' exports read the map the same way).
bool category_visible_to(const UserSettings* user, const Uuid& id);
// Locks the show file at `path` for this document; when another program holds it, says so.
void adopt_show_lock(App& app, DocumentState& state, const fs::path& path);
// Asks the questions in order on the calling task; true when every one was agreed to.
asio::awaitable<bool> ask_questions(App& app, std::vector<Question> questions);
// What this document needs the person to agree to before the application quits or restarts
// (none: it may close). The document never waits for the answer itself; the exit sequence asks.
struct ConfirmAppExit { bool restart; using Reply = std::vector<Question>; };
// Closes the window, or the document with it, once the person agreed where they must.
struct RequestCloseWindow { std::string window_label; using Reply = void; };
// The person's decision on a close question that RequestCloseWindow started.
struct CloseWindowAnswered {
  std::string window_label;
  bool agreed;
  using Reply = void;
};
struct AllowCloseWithoutPrompt { using Reply = void; };
struct GetIsSaved { using Reply = bool; };
// A further handle of the same shared document, for readers outside the actor (window
// synchronisation, collaboration); the engine's locks make each of its operations atomic.
struct GetCrdtDocument { CrdtDocKind doc_kind; using Reply = std::shared_ptr<CrdtDocument>; };

class DocumentInstanceActor {
 public:
  explicit DocumentInstanceActor(std::shared_ptr<DocumentState> state) : s_(std::move(state)) {}

  std::optional<fs::path> handle(GetFilePath) { return s_->file_path; }
  asio::awaitable<base::Result<fs::path, std::string>> handle(SaveWfxFile m);
  void handle(SaveAsWfxFile m);
  void handle(SetRecentFiles m);
  void handle(SetSavedStatus m);
  base::Result<void, std::string> handle(SetWindowMenu m);
  FileToLoad handle(GetFileToLoadData);
  bool handle(GetSaveInProgress) { return s_->save_in_progress; }
  void handle(ClearSaveInProgress) { s_->save_in_progress = false; }
  ShowViewMode handle(GetDocumentMenuState) { return s_->menu_state.show_view_mode; }
  std::optional<std::uint64_t> handle(TrySetSaveInProgress);
  std::string handle(GetWidgetsWindowTitle) { return s_->display_name() + " - Widgets"; }
  std::optional<DocumentWindowState> handle(GetDocumentWindowState m);
  void handle(SetDocumentWindowState m) { s_->window_states[m.window_type] = m.window_state; }
  std::optional<Uuid> handle(GetCueCategoryIdByIndex m);
  WindowStates handle(GetDocumentWindowStates) { return s_->window_states; }
  SaveDialogSuggestion handle(GetSaveDialogSuggestion);
  void handle(Shutdown) {
    s_->show_lock.reset();
    shutdown_document_osc(*s_);
    s_->collaboration_state = {};  // ends any session's tasks
  }
  BackendData handle(GetBackendData) { return s_->backend_data; }
  OscNetworkSettingsUpdate handle(SetBackendDataOscNetworkSettings m);
  std::vector<Question> handle(ConfirmAppExit m);
  void handle(RequestCloseWindow m);
  void handle(CloseWindowAnswered m);
  void handle(AllowCloseWithoutPrompt) { s_->close_without_prompt = true; }
  bool handle(GetIsSaved) { return s_->is_saved; }
  std::shared_ptr<CrdtDocument> handle(GetCrdtDocument m) {
    return m.doc_kind == CrdtDocKind::Show ? s_->show_doc : s_->session_doc;
  }

  // Window synchronisation (document_window_sync.cpp).
  base::Result<kelm::Bytes, std::string> handle(GetCrdtBinarySnapshot m) { return crdt_binary_snapshot(*s_, m.doc_kind); }
  base::Result<boost::json::value, std::string> handle(GetCrdtSnapshotWithTree m) {
    return crdt_snapshot_with_tree(*s_, m.doc_kind);
  }
  bool handle(ProcessInternalCrdtUpdate m) { return process_internal_crdt_update(*s_, m); }
  bool handle(SyncWindowCrdtVv m) { return sync_window_crdt_vv(*s_, m); }
  void handle(PrepareFirstSnapshots) { prepare_first_snapshots(*s_); }
  void handle(LogCrdtSyncMetrics) { log_document_sync_metrics(*s_); }
  void handle(ForgetWindowSyncRecords m) { forget_window_sync_records(*s_, m.window_label); }
  // Collaboration: state and presence (app/state/document_collaboration.cpp), hosting
  // (app/collab/host_start.cpp).
  CollaborationRole handle(GetCollaborationRole);
  std::uint64_t handle(GetCollaborationClientCount);
  std::optional<fs::path> handle(GetCollaborationWfxFilePath);
  std::optional<std::string> handle(GetCollaborationServerSocketAddress);
  std::vector<std::string> handle(GetActiveCollaborationUsernames) { return s_->active_collaboration_usernames; }
  void handle(SetActiveCollaborationUsernames m);
  std::optional<std::string> handle(GetEffectiveCollaborationUsername) { return s_->effective_collaboration_username; }
  void handle(AddClientHandlerToServerHost m);
  void handle(RemoveClientHandlerFromServerHost m);
  asio::awaitable<base::Result<std::string, CollaborationHostingError>> handle(StartCollaborationServer m);
  asio::awaitable<base::Result<std::string, std::string>> handle(SaveAndStartCollaborationServer m);
  void handle(StopCollaborationServer);
  void handle(BecomeCollaborationClient m);
  void handle(EndCollaborationClient);
  void handle(ProcessExternalCrdtUpdate m);
  void handle(ProcessExternalCrdtVv m);
  window_sync::CrdtSyncMetrics handle(GetCrdtSyncMetrics) { return s_->sync.metrics; }

  // OSC (document_osc.cpp).
  void handle(RestoreSavedOscServerState m);
  void handle(StartOscServerThread);
  void handle(TerminateOscServer);
  bool handle(GetOscServerEnabled);
  osc::OscServerStatus handle(GetOscServerActiveStatus);
  boost::json::array handle(GetOscMessageLog);
  void handle(ClearOscMessageLog);
  boost::json::array handle(GetOscSendLog);
  void handle(ClearOscSendLog);
  void handle(RecordOscSend m);
  void handle(OscServerEvent m);

 private:
  void open_save_dialog(ShowFile show_file, std::string pdf_data, std::uint64_t base_generation);
  void close_window_now(const std::string& label, bool ends_document);
  // Decides one close request: closes at once, or starts the question.
  void request_close(const std::string& window_label);
  // The close requests that waited for a question, in order, until one asks again.
  void handle_waiting_closes();
  // A plain save found the file changed by another program: says so and offers Save As.
  base::Result<fs::path, std::string> refuse_changed_file(SaveWfxFile& m, std::uint64_t base_generation);

  std::shared_ptr<DocumentState> s_;
};

}  // namespace wrenfold::app
