// The application-state actor: the documents by number, the recent files, the exit handshake.
// A repair of ours: a document opened while the others were being asked to agree to an exit is
// asked too before anything closes; finishing at once would close it unasked, unsaved work and
// all.
// A window's document lookup that misses says "Failed to get the document instance actor: " once,
// as the OSC, collaboration and document commands that report it give their texts; the
// application-state error table would write the prefix twice (once per error layer), which reads
// as a fault and tells the person nothing more, so the lookup's own prefixed text is passed on.
#include "app/state/global_state_actor.hpp"

#include "app/menus/menu_refresh.hpp"
#include "app/state/document_windows.hpp"
#include "app/state/file_url.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "common/events/event_payloads.hpp"
#include "common/json/record_codec.hpp"
#include "common/showfile/schema_version.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kLookupPrefix = "Failed to get the document instance actor: ";

}  // namespace

std::vector<RecentFileEntry> outward_recent_files(const std::vector<std::string>& oldest_first) {
  std::vector<RecentFileEntry> entries;
  for (auto it = oldest_first.rbegin(); it != oldest_first.rend(); ++it) {
    std::error_code ec;
    (void)fs::status(*it, ec);
    // status follows links, so a dangling link sets ec and counts as missing. Any other error,
    // such as a directory that may not be read, counts as missing too. ec is tested first because
    // symlink_status writes to it again.
    bool missing = ec || !fs::exists(fs::symlink_status(*it, ec));
    entries.push_back({*it, missing ? RecentFileStatus::missing : RecentFileStatus::exists});
  }
  return entries;
}

base::Result<DocumentRef, std::string> GlobalStateActor::handle(GetDocumentInstanceActor m) {
  auto it = document_instances_.find(m.document_number);
  if (it == document_instances_.end())
    return base::Err("No document instance found for ID " + std::to_string(m.document_number));
  return it->second;
}

std::vector<DocumentNumber> GlobalStateActor::handle(GetAllDocumentInstanceIds) {
  std::vector<DocumentNumber> ids;
  // The map is ordered, so the numbers come out ascending.
  for (const auto& [number, _] : document_instances_) ids.push_back(number);
  return ids;
}

asio::awaitable<void> GlobalStateActor::handle(FinalizeCloseDocumentInstance m) {
  co_await close_document_instance(m.document_number);
}

// Destroys the document's windows, then asks its actor to shut down, and only after a good answer
// stops it and drops it from the registry. A window that cannot be destroyed is reported and does
// not hold up the rest. A number with no entry still has its windows closed.
asio::awaitable<void> GlobalStateActor::close_document_instance(DocumentNumber number) {
  for (const std::string& label : document_window_labels(number)) {
    if (!app_->shell.has_window(label)) continue;
    if (auto destroyed = app_->shell.destroy_window(label); !destroyed)
      app_->error_message("Failed to close document window " + label + ": " + destroyed.error());
  }
  auto it = document_instances_.find(number);
  if (it == document_instances_.end()) co_return;
  // A copy of the reference is held across the await, and the entry is later erased by number, so
  // neither step relies on the iterator after the suspension.
  DocumentRef document = it->second;
  auto shut = co_await document.ask(Shutdown{});
  // A failed shutdown leaves the entry in place: the number stays taken for free_document_number,
  // and later recent-file broadcasts still go to this document.
  if (!shut) {
    app_->error_message("Failed to terminate document actor: " + shut.error().text);
    co_return;
  }
  document.stop();
  document_instances_.erase(number);
}

// Recent files.

asio::awaitable<void> GlobalStateActor::handle(AddRecentFile m) {
  // The list is moved into the reducer and must be put back before run_effects, which reads
  // recent_files_ and not the update.
  auto update = add_recent_file(std::move(recent_files_), m.path);
  recent_files_ = std::move(update.recent_files);
  co_await run_effects(update.effects);
}

asio::awaitable<void> GlobalStateActor::handle(RemoveRecentFile m) {
  auto update = remove_recent_file(std::move(recent_files_), m.path);
  recent_files_ = std::move(update.recent_files);
  co_await run_effects(update.effects);
}

asio::awaitable<void> GlobalStateActor::handle(LoadRecentFiles) {
  auto store = app_->open_store();
  if (!store) co_return;
  auto stored = (*store)->get("recent_files");
  // No store, no saved value or a value of another type leaves the current list as it is and runs
  // no effects. Inside an array, items that are not strings are skipped: ["a", 3, "b"] loads as
  // "a", "b".
  if (!stored || !stored->is_array()) co_return;
  std::vector<std::string> loaded;
  for (const auto& item : stored->get_array())
    if (item.is_string()) loaded.emplace_back(item.get_string());
  auto update = load_recent_files(std::move(loaded));
  recent_files_ = std::move(update.recent_files);
  co_await run_effects(update.effects);
}

std::vector<RecentFileEntry> GlobalStateActor::handle(GetRecentFilePaths) { return outward_recent_files(recent_files_); }

// Runs the effects in the order given, each working from recent_files_ as it stands now. A break
// leaves only the switch, so an effect that gives up early does not stop the ones after it.
asio::awaitable<void> GlobalStateActor::run_effects(const std::vector<GlobalStateEffect>& effects) {
  for (GlobalStateEffect effect : effects) {
    switch (effect) {
      case GlobalStateEffect::PersistRecentFiles: {
        json::array paths;
        for (const auto& path : recent_files_) paths.emplace_back(path);
        // A failure to open or save the settings costs only this write: no message, no line.
        auto store = app_->open_store();
        if (!store) break;
        (*store)->set("recent_files", std::move(paths));
        (void)(*store)->save();
        break;
      }
      case GlobalStateEffect::BroadcastRecentFiles: {
        json::array payload;
        // Built once, so the pages and the documents are told the same list with the same exists
        // or missing marks.
        std::vector<RecentFileEntry> newest_first = outward_recent_files(recent_files_);
        for (const auto& entry : newest_first) payload.push_back(to_json_value(entry));
        app_->shell.emit(FrontendEvent::RecentFilesChange, payload);
        // Told in change order, so every document ends up with the latest list.
        for (const auto& [_, document] : document_instances_) (void)document.tell(SetRecentFiles{newest_first});
        break;
      }
      case GlobalStateEffect::RefreshWindowMenus: {
        std::vector<RecentFileEntry> entries = outward_recent_files(recent_files_);
        // Without a Welcome window there is nothing to refresh: open_welcome_window builds the
        // menu from the list of that moment.
        if (!app_->shell.has_window("Welcome")) break;
        auto menu = app_->shell.window_menu("Welcome");
        // With a menu in place only its Open Recent part is rebuilt. A menu that is absent or
        // empty, or a rebuild that fails or answers false, leads to setting the whole menu bar
        // anew.
        auto refreshed = menu && !menu->empty() ? menus::rebuild_open_recent_submenu(app_->shell, "Welcome", entries)
                                                : shell::ShellResult<bool>(false);
        if (!refreshed || !*refreshed)
          (void)app_->shell.set_window_menu("Welcome", menus::build_global_menu_bar("Welcome", entries));
        break;
      }
    }
  }
  co_return;
}

// Exit handshake.

void GlobalStateActor::handle(RequestAppExit m) {
  if (exit_in_progress_) return;  // dropped, restart flag and all
  exit_in_progress_ = true;
  // A snapshot of the documents open now. Those opened later are found by FinishAppExit, which
  // compares the registry with the confirmed set.
  std::vector<std::pair<DocumentNumber, DocumentRef>> documents(document_instances_.begin(), document_instances_.end());
  start_exit_confirmation(std::move(documents), m.restart, {});
}

// Asks the given documents one after another on a task of its own, so this actor goes on handling
// messages meanwhile. The task captures the app and not this actor, and brings its outcome back as
// a message, so exit_in_progress_ changes only in handlers. The first refusal ends the round: if
// document 2 of 1, 2 and 3 refuses, 3 is not asked and AbortAppExit is sent.
void GlobalStateActor::start_exit_confirmation(std::vector<std::pair<DocumentNumber, DocumentRef>> documents,
                                               bool restart, std::set<DocumentNumber> confirmed) {
  auto app = app_;
  app_->spawn([app, documents = std::move(documents), restart, confirmed = std::move(confirmed)]() mutable
                  -> asio::awaitable<void> {
    auto global = app->global();
    bool refused = false;
    for (std::size_t i = 0; i < documents.size() && !refused; ++i) {
      // The document says what to ask; the person is asked here, on this task, so no actor
      // waits for them.
      auto questions = co_await documents[i].second.ask(ConfirmAppExit{restart});
      if (!questions) app->error_message("Unable to confirm application exit: " + questions.error().text);
      // A document that could not be asked counts as a refusal, so the exit is called off and not
      // carried out over its head. The test order matters too: questions is read only when it
      // holds a value.
      refused = !questions || !co_await ask_questions(*app, std::move(*questions));
      if (!refused) confirmed.insert(documents[i].first);
    }
    if (refused) (void)global->tell(AbortAppExit{});
    else (void)global->tell(FinishAppExit{restart, std::move(confirmed)});
  });
}

void GlobalStateActor::handle(AbortAppExit) {
  // Lets the next RequestAppExit through. FinishAppExit leaves the flag set, so requests that come
  // while documents are closing are dropped.
  exit_in_progress_ = false;
}

asio::awaitable<void> GlobalStateActor::handle(FinishAppExit m) {
  // A document opened while the others were being asked is asked too before anything closes.
  std::vector<std::pair<DocumentNumber, DocumentRef>> unasked;
  // With 1 and 2 confirmed and 3 opened meanwhile, only 3 is asked in the next round, which
  // carries {1, 2} along and adds 3 if it agrees. Rounds repeat until no open document is left
  // unasked.
  for (const auto& [number, document] : document_instances_)
    if (!m.confirmed.contains(number)) unasked.emplace_back(number, document);
  if (!unasked.empty()) {
    start_exit_confirmation(std::move(unasked), m.restart, std::move(m.confirmed));
    co_return;
  }
  std::vector<DocumentNumber> numbers;
  // The numbers are copied first because close_document_instance erases from the map, which would
  // invalidate a loop running over it.
  for (const auto& [number, _] : document_instances_) numbers.push_back(number);
  for (DocumentNumber number : numbers) co_await close_document_instance(number);
  // The restart choice is stored before exit_allowed, and both before request_exit, so whatever
  // acts on the exit finds them already set.
  app_->restart_requested.store(m.restart);
  app_->exit_allowed.store(true, std::memory_order_seq_cst);
  app_->shell.request_exit(0);
}

// Opening.

namespace {

// How long a document may take to tell its path. Its handlers never wait for a person, so only
// a document stuck in long work hits this; it is passed over rather than holding up every open.
constexpr auto kFilePathAnswerTime = std::chrono::seconds(2);

// The open document whose show file is `path`; documents that do not answer are passed over.
asio::awaitable<std::optional<DocumentNumber>> find_open_document(std::map<DocumentNumber, DocumentRef> documents,
                                                                  fs::path path) {
  // The documents are asked in turn and the search stops at the first match. The time limit
  // applies to each one, so three that do not answer can delay an open by about six seconds.
  std::optional<DocumentNumber> match;
  for (auto it = documents.begin(); it != documents.end() && !match; ++it) {
    auto open = co_await it->second.ask(GetFilePath{}, kFilePathAnswerTime);
    // Two layers are unwrapped: the ask may have failed, and a document that answered may have no
    // path yet.
    if (open && *open && same_file(**open, path)) match = it->first;
  }
  co_return match;
}

}  // namespace

// Gives the lowest number not in use, from 1: with 1, 2 and 4 open it is 3. Numbers of closed
// documents are therefore used again.
DocumentNumber GlobalStateActor::free_document_number() const {
  DocumentNumber n = 1;
  while (document_instances_.contains(n)) ++n;
  return n;
}

void GlobalStateActor::open_pdf_in_welcome_window(const fs::path& path) {
  std::string text = path_text(path);
  // Stored before the window is focused or created, so the path is already there when a new page
  // starts. The event below carries the same text.
  set_pending_pdf_import(text);
  if (app_->shell.has_window("Welcome")) (void)app_->shell.focus("Welcome");
  else (void)open_welcome_window(*app_, outward_recent_files(recent_files_));
  app_->shell.emit_to("Welcome", FrontendEvent::OpenPdfImport, to_json_value(OpenPdfImportPayload{text}));
}

// Opens a show file: finds the path, focuses the document if it is already open, and otherwise
// reads, builds, registers and shows it. An empty reply does not always mean failure: it also
// stands for a document that was already open and for a PDF handed to the Welcome window.
asio::awaitable<std::optional<DocumentNumber>> GlobalStateActor::handle(InitializeDocumentInstanceActor m) {
  std::optional<fs::path> path;
  std::string url_text;
  if (const auto* given = std::get_if<fs::path>(&m.file)) path = *given;
  else {
    url_text = std::get<FileUrl>(m.file).text;
    auto local = file_url_to_path(url_text);
    // When the URL names no local file, path stays empty and url_text is kept for the error below.
    if (local) path = *local;
  }
  std::optional<DocumentNumber> open_already;
  if (path) open_already = co_await find_open_document(document_instances_, *path);
  if (open_already) {
    (void)app_->shell.focus(document_label(*open_already, DocumentWindowType::Pdf));
    co_return std::nullopt;
  }
  DocumentNumber number = free_document_number();
  std::vector<RecentFileEntry> newest_first = outward_recent_files(recent_files_);
  auto fail = [this](const DocumentInitError& error) { report_document_init_error(*app_, error); };
  if (!path) {
    fail(DocumentInitError::file_open(FileOpenError::url_not_file_path(url_text)));
    co_return std::nullopt;
  }
  std::string extension = three_letter_extension(*path);
  if (extension == "pdf") {
    open_pdf_in_welcome_window(*path);
    co_return std::nullopt;
  }
  if (extension != "wfx") {
    fail(DocumentInitError::file_open(FileOpenError::invalid_extension()));
    co_return std::nullopt;
  }
  const std::optional<FileStamp> stamp = file_stamp(*path);  // taken before reading, so no later change is missed
  auto read = read_wfx_file(path->string());
  if (!read) {
    fail(DocumentInitError::file_read(read.error()));
    co_return std::nullopt;
  }
  // Only the show, the PDF and the backend data are moved out of read; its schema_version is still
  // needed further down.
  DocumentInitRecord record{newest_first, std::move(read->show_file), std::move(read->pdf), *path, std::nullopt,
                            std::move(read->backend_data), number};
  auto state = initialize_document_instance(app_, std::move(record));
  if (!state) {
    fail(state.error());
    co_return std::nullopt;
  }
  app_->remember_chosen_path(*path);
  (*state)->file_stamp = stamp;
  // The file stamp and the show lock go into the state directly, which is done before the actor
  // that works on that state is spawned.
  adopt_show_lock(*app_, **state, *path);
  DocumentRef document = actor::spawn<DocumentInstanceActor>(app_->executor, *state);
  // Registered before the window work below, so the number already belongs to this document when
  // its windows are set up.
  document_instances_[number] = document;
  attach_document_osc(**state, document);
  start_document_window_sync(*app_, document);
  (void)document.tell(RestoreSavedOscServerState{true});
  co_await reopen_document_aux_windows(app_, document, number);
  if (read->schema_version != kCurrentSchemaVersion)
    app_->info_message("File Migration",
                       "This file was created with an older version of Wrenfold. It will be updated to the current "
                       "format when you save.");
  // The list itself has not changed here, so it is neither saved nor broadcast; only the menu is
  // refreshed.
  const std::vector<GlobalStateEffect> refresh{GlobalStateEffect::RefreshWindowMenus};
  co_await run_effects(refresh);
  co_return number;
}

// Lookups.

asio::awaitable<base::Result<DocumentRef, std::string>> get_document_instance_actor(const App& app,
                                                                                     DocumentNumber number) {
  auto global = app.global();
  if (!global) co_return base::Err(std::string(kLookupPrefix) + actor::ActorSendError::not_running().text);
  // flatten joins a failed ask and the handler's own miss into one error, so a single check covers
  // both and the prefix is added once.
  auto found = actor::flatten(co_await global->ask(GetDocumentInstanceActor{number}));
  if (!found) co_return base::Err(std::string(kLookupPrefix) + found.error().text);
  co_return std::move(found).value();
}

asio::awaitable<base::Result<DocumentRef, std::string>> get_window_document_instance_actor(const App& app,
                                                                                            const std::string& label) {
  // The number 1 stands for the MobileMain window, whose label carries no number. Other labels
  // either replace it or end in an error.
  DocumentNumber number = 1;
  if (auto collaboration = collaboration_window_document(label)) {
    number = static_cast<DocumentNumber>(*collaboration);
  } else {
    auto parsed = parse_window_label(label);
    if (!parsed) co_return base::Err(std::string(kLookupPrefix) + parsed.error());
    if (const auto* global = std::get_if<GlobalWindowLabels>(&parsed->label)) {
      if (*global != GlobalWindowLabels::MobileMain)
        co_return base::Err(std::string(kLookupPrefix) + "Parsed window is not a document: " +
                            std::string(global_window_label_text(*global)));
    } else {
      number = static_cast<DocumentNumber>(std::get<DocumentWindowLabelStruct>(parsed->label).document_number);
    }
  }
  co_return co_await get_document_instance_actor(app, number);
}

shell::ShellResult<void> open_welcome_window(App& app, const std::vector<RecentFileEntry>& newest_first) {
  if (app.shell.has_window("Welcome")) return app.shell.focus("Welcome");
  shell::WindowOptions options;
  options.label = "Welcome";
  options.page = "welcome.html";
  options.title = "Wrenfold";
  options.min_inner_size = shell::Size{850, 540};
  options.menu = menus::build_global_menu_bar("Welcome", newest_first);
  return app.shell.create_window(options);
}

asio::awaitable<shell::ShellResult<void>> open_welcome_window(App& app) {
  if (app.shell.has_window("Welcome")) co_return app.shell.focus("Welcome");
  std::vector<RecentFileEntry> newest_first;
  if (auto global = app.global())
    if (auto asked = co_await global->ask(GetRecentFilePaths{})) newest_first = std::move(*asked);
  // The overload checks for the window again, which matters because one may have been opened while
  // this coroutine waited for the list.
  co_return open_welcome_window(app, newest_first);
}

}  // namespace wrenfold::app
