// The document actor's own handlers. Departures, each for a fault of the plain road:
// - A close or exit question is asked on a task of its own, not inside the handler: while the
//   person decides, the document goes on taking its windows' updates, its peers' and OSC (its
//   mailbox of 64 would otherwise fill, and everything sent after refused). So that close
//   requests are still decided one after another, one that comes while a question is open
//   waits for its answer, and is asked anew after a "Cancel"; the answer waits for room in a
//   full mailbox for as long as it takes.
// - A save marks the document saved only when no edit reached it after the page took the show it
//   sent: edits made while the file was written are not in it, and marking them saved would let
//   them go without the question every close asks.
// - A save over the file the document was read from is refused when another program changed that
//   file since (app/files/show_lock), and "Save As" is offered instead: replacing the file would
//   lose the other program's work unasked.
// Where two descriptions differ: the recent files a document holds are entries with their missing
// flag, as its menu shows them (a missing file's item is disabled), not paths alone; so a list
// whose only change is a file gone missing, or back, counts as changed and rebuilds the menu.
#include "app/state/document_actor.hpp"

#include <chrono>
#include <cmath>
#include <limits>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <spdlog/spdlog.h>

#include "app/logging/log_setup.hpp"
#include "app/menus/menu_refresh.hpp"
#include "app/state/file_url.hpp"
#include "app/state/global_state_actor.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "common/events/event_payloads.hpp"
#include "common/json/record_codec.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/json/value_json.hpp"

namespace wrenfold::app {

namespace json = boost::json;

std::string document_label(DocumentNumber number, DocumentWindowType type) {
  return document_window_label_text({static_cast<std::int32_t>(number), type});
}

std::vector<std::string> document_window_labels(DocumentNumber number) {
  std::vector<std::string> labels;
  for (DocumentWindowType type : kDocumentWindowTypes) labels.push_back(document_label(number, type));
  labels.push_back(collaboration_window_label(static_cast<std::int32_t>(number)));
  return labels;
}

namespace {

std::string path_text_or(const fs::path& path, const std::string& fallback) {
  return is_valid_text(path.string()) ? path.string() : fallback;
}

// Halves away from zero, saturated to the target type; NaN gives 0.
template <class Int>
Int round_saturated(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);
  if (rounded <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (rounded >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(rounded);
}

std::string without_wfx_suffix(std::string name) {
  if (name.size() >= 4) {
    std::string tail = name.substr(name.size() - 4);
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".wfx") name.resize(name.size() - 4);
  }
  return name;
}

}  // namespace

std::string DocumentState::display_name() const {
  if (file_path) return default_script_name(*file_path);
  if (source_pdf_path) {
    std::string stem = source_pdf_path->stem().string();
    if (!stem.empty() && default_script_name(fs::path(stem)) == stem) return stem;
    return default_script_name(*source_pdf_path);
  }
  return "New File";
}

ShowFile DocumentState::read_show_state() {
  auto state = show_doc->to_json();
  auto show = state ? deserialize_show_file_from_value(*state) : base::Result<ShowFile, std::string>(base::Err(state.error()));
  if (show) {
    show_read_failure_reported = false;
    return std::move(show).value();
  }
  if (!show_read_failure_reported) {
    show_read_failure_reported = true;
    emit_to_windows(FrontendEvent::FailureMessage, json::value("Could not read the show file: " + show.error()));
  }
  return default_show_file();
}

std::optional<std::string> DocumentState::current_username() const {
  if (effective_collaboration_username) return effective_collaboration_username;
  auto store = app->open_store();
  if (!store) return std::nullopt;
  auto stored = (*store)->get("username");
  if (!stored || !stored->is_string()) return std::nullopt;
  return std::string(stored->get_string());
}

const UserSettings* DocumentState::current_user_settings(const ShowFile& show) const {
  const auto& users = show.userSettingsByUsername;
  if (auto name = current_username(); name && users.contains(*name)) return &users.at(*name);
  if (show.defaultUsername && users.contains(*show.defaultUsername)) return &users.at(*show.defaultUsername);
  if (!users.empty()) return &users.begin()->second;
  return nullptr;
}

ShowViewMode DocumentState::current_user_view_mode() {
  const ShowMenuFacts facts = read_menu_facts();
  return facts.user ? facts.user->viewSettings.showViewMode : ShowViewMode::editMode;
}

ShowMenuFacts DocumentState::read_menu_facts() {
  // The layout of the show document: "cueCategories" a root list, "userSettingsByUsername" a
  // root map, the scalar "defaultUsername" in the root map "root".
  const kelm::KelmDoc& doc = show_doc->doc();
  ShowFile partial;
  auto categories = wrenfold::json::read_json_value<std::vector<CueCategory>>(kelm::to_json_value(doc.get_list("cueCategories").get_deep_value()));
  auto users = wrenfold::json::read_json_value<std::map<std::string, UserSettings>>(
      kelm::to_json_value(doc.get_map("userSettingsByUsername").get_deep_value()));
  const boost::json::value root = kelm::to_json_value(doc.get_map("root").get_value());
  const boost::json::value* default_name = root.is_object() ? root.get_object().if_contains("defaultUsername") : nullptr;
  if (!categories || !users || (default_name && !default_name->is_string() && !default_name->is_null())) {
    partial = read_show_state();  // reports what cannot be read, once
  } else {
    partial.cueCategories = std::move(*categories);
    partial.userSettingsByUsername = std::move(*users);
    if (default_name && default_name->is_string()) partial.defaultUsername = std::string(default_name->get_string());
  }
  ShowMenuFacts facts;
  facts.categories = std::move(partial.cueCategories);
  if (const UserSettings* user = current_user_settings(partial)) facts.user = *user;
  return facts;
}

std::string DocumentState::suggest_save_file_name() const {
  if (file_path) return default_script_name(*file_path);
  return with_wfx_suffix(fs::path(display_name())).string();
}

void DocumentState::set_document_saved_state(bool saved) {
  is_saved = saved;
  const std::string label = main_label();
  if (!app->shell.has_window(label)) return;
  std::string title = display_name();
  if (!saved) title += file_path ? " - edited" : " - unsaved";
  (void)app->shell.set_title(label, title);
  app->shell.emit_to(label, FrontendEvent::WindowTitleChange, json::value(title));
  update_window_titles();
}

void DocumentState::update_window_titles() {
  const std::string label = document_label(document_number, DocumentWindowType::Widgets);
  if (!app->shell.has_window(label)) return;
  std::string title = display_name() + " - Widgets";
  (void)app->shell.set_title(label, title);
  app->shell.emit_to(label, FrontendEvent::WindowTitleChange, json::value(title));
}

menus::DocumentMenuInputs DocumentState::menu_inputs() { return menu_inputs(read_menu_facts()); }

menus::DocumentMenuInputs DocumentState::menu_inputs(const ShowMenuFacts& facts) const {
  menus::DocumentMenuInputs inputs;
  inputs.recent_files = menu_state.recent_files;
  inputs.view_mode = menu_state.show_view_mode;
  inputs.categories = facts.categories;
  const UserSettings* user = facts.user ? &*facts.user : nullptr;
  for (const auto& category : inputs.categories)
    if (category_visible_to(user, category.id)) inputs.visible_category_ids.push_back(category.id);
  return inputs;
}

namespace {

// The script window's label when it is open and has a menu bar.
std::optional<std::string> script_window_with_menu(const DocumentState& state) {
  std::string label = state.main_label();
  if (!state.app->shell.has_window(label)) return std::nullopt;
  auto menu = state.app->shell.window_menu(label);
  if (!menu || menu->empty()) return std::nullopt;
  return label;
}

}  // namespace

void DocumentState::update_window_menu_in_place() {
  if (auto label = script_window_with_menu(*this))
    (void)menus::refresh_script_window_menu(app->shell, *label, menu_inputs());
}

void DocumentState::refresh_view_mode() { refresh_view_mode(read_menu_facts()); }

void DocumentState::refresh_view_mode(const ShowMenuFacts& facts) {
  ShowViewMode mode = facts.user ? facts.user->viewSettings.showViewMode : ShowViewMode::editMode;
  if (mode == menu_state.show_view_mode) return;
  menu_state.show_view_mode = mode;
  if (auto label = script_window_with_menu(*this))
    (void)menus::refresh_menu_enabled_state(app->shell, *label, menu_inputs(facts));
}

void DocumentState::after_show_update() {
  ShowMenuFacts facts = read_menu_facts();
  // Most edits (a cue's text, its position) touch nothing the menus show.
  if (shown_menu_facts == facts) return;
  refresh_view_mode(facts);
  if (auto label = script_window_with_menu(*this))
    (void)menus::refresh_script_window_menu(app->shell, *label, menu_inputs(facts));
  shown_menu_facts = std::move(facts);
}

void DocumentState::capture_document_window_states() {
  for (DocumentWindowType type : kDocumentWindowTypes) {
    const std::string label = document_label(document_number, type);
    auto stored = window_states.find(type);
    if (!app->shell.has_window(label)) {
      if (stored != window_states.end()) stored->second.isOpen = false;
      continue;
    }
    auto live = app->shell.geometry(label);
    if (!live || !(live->scale_factor > 0)) {
      if (stored != window_states.end()) stored->second.isOpen = true;
      continue;
    }
    const double scale = live->scale_factor;
    window_states[type] = DocumentWindowState{round_saturated<std::int32_t>(live->outer_position.x / scale),
                                              round_saturated<std::int32_t>(live->outer_position.y / scale),
                                              round_saturated<std::uint32_t>(live->inner_size.width / scale),
                                              round_saturated<std::uint32_t>(live->inner_size.height / scale), true};
  }
}

std::vector<std::string> DocumentState::open_windows() const {
  std::vector<std::string> labels;
  for (const auto& label : app->shell.window_labels()) {
    auto number = document_number_of_any_window(label);
    if (number && static_cast<DocumentNumber>(*number) == document_number) labels.push_back(label);
  }
  return labels;
}

namespace {

// The first of the document's windows that is open takes the focus.
void focus_first_document_window(App& app, DocumentNumber number) {
  for (const std::string& label : document_window_labels(number)) {
    if (app.shell.has_window(label)) {
      (void)app.shell.focus(label);
      return;
    }
  }
}

}  // namespace

void DocumentState::visit_document_windows() { focus_first_document_window(*app, document_number); }

void DocumentState::emit_to_windows(const std::string& event, const json::value& payload) const {
  for (const auto& label : open_windows()) app->shell.emit_to(label, event, payload);
}

asio::awaitable<base::Result<fs::path, std::string>> DocumentInstanceActor::handle(SaveWfxFile m) {
  std::uint64_t base_generation = m.base_generation.value_or(s_->edit_generation);
  std::optional<fs::path> location = m.path ? m.path : s_->file_path;
  if (!location) {
    open_save_dialog(std::move(m.show_file), std::move(m.pdf_data), base_generation);
    co_return base::Err(std::string("A save location is required"));
  }
  const bool same_file_as_read = s_->file_path && same_file(*location, *s_->file_path);
  if (same_file_as_read && !m.chosen_in_dialog && s_->file_stamp) {
    auto now = file_stamp(*location);
    if (now && *now != *s_->file_stamp) co_return refuse_changed_file(m, base_generation);
  }
  s_->capture_document_window_states();
  load_saving_user_settings(m.show_file, s_->window_states);
  const std::string main = s_->main_label();
  auto written = write_wfx_file(location->string(),
                                DecodedWfxFile{std::move(m.show_file), std::move(m.pdf_data), s_->backend_data},
                                s_->app->config.app_version);
  if (!written) {
    const auto& error = written.error();
    std::string message = (error.kind == WriteWfxFileError::Kind::Serialize ? "Failed to serialize WFX file: "
                                                                             : "Failed to create or write to file: ") +
                          error.detail;
    if (s_->app->shell.has_window(main)) s_->app->shell.emit_to(main, FrontendEvent::FailureMessage, json::value("Error: " + message));
    s_->save_in_progress = false;
    co_return base::Err(std::move(message));
  }
  if (!same_file_as_read) adopt_show_lock(*s_->app, *s_, *location);
  s_->file_path = location;
  s_->file_stamp = file_stamp(*location);
  s_->app->remember_chosen_path(*location);
  s_->update_window_titles();
  // Edits that reached the document after the written show was taken stay unsaved.
  s_->set_document_saved_state(base_generation == s_->edit_generation);
  if (s_->app->shell.has_window(main)) {
    SaveSuccessPayload payload{path_text_or(*location, "untitled"), default_script_name(*location)};
    s_->app->shell.emit_to(main, FrontendEvent::SaveSuccess, to_json_value(payload));
  }
  s_->save_in_progress = false;
  if (auto global = s_->app->global()) (void)global->tell(AddRecentFile{path_text(*location)});
  co_return *location;
}

base::Result<fs::path, std::string> DocumentInstanceActor::refuse_changed_file(SaveWfxFile& m, std::uint64_t base) {
  const std::string name = s_->display_name();
  std::string message = name + " was changed by another program since Wrenfold opened or last saved it, and was "
                               "not saved over. Save it under another name to keep both versions.";
  const std::string main = s_->main_label();
  if (s_->app->shell.has_window(main))
    s_->app->shell.emit_to(main, FrontendEvent::FailureMessage, json::value("Error: " + message));
  s_->save_in_progress = false;
  // Asked on a task of its own: the document goes on answering while the person decides.
  auto app = s_->app;
  DocumentNumber number = s_->document_number;
  auto held = std::make_shared<std::pair<ShowFile, std::string>>(std::move(m.show_file), std::move(m.pdf_data));
  // Built here, not as a braced list inside the co_await: GCC 12 rejects an initializer list there.
  std::vector<Question> questions{{"File Changed",
                                   name + " was changed by another program since Wrenfold opened or last saved it. "
                                          "Saving here would replace those changes. Save this show under another name?",
                                   "Save As\u2026", "Cancel"}};
  app->spawn([app, number, held, base, questions = std::move(questions)]() -> asio::awaitable<void> {
    if (!co_await ask_questions(*app, questions)) co_return;
    auto document = co_await get_document_instance_actor(*app, number);
    if (!document) co_return;
    auto started = co_await document->ask(TrySetSaveInProgress{});
    if (!started || !*started) co_return;  // a save of this document is running
    SaveAsWfxFile save_as{std::move(held->first), std::move(held->second), base};
    if (!co_await document->ask(std::move(save_as))) (void)co_await document->ask(ClearSaveInProgress{});
  });
  return base::Err(std::move(message));
}

void adopt_show_lock(App& app, DocumentState& state, const fs::path& path) {
  std::vector<LockHolder> others;
  state.show_lock = ShowLock::acquire(path, others);
  if (others.empty()) return;
  std::string where;
  for (const auto& other : others)
    where += (where.empty() ? "process " : ", process ") + std::to_string(other.pid) +
             (other.host.empty() ? "" : " on " + other.host);
  const std::string copies = others.size() == 1 ? "another copy" : std::to_string(others.size()) + " other copies";
  app.info_message("Show Open Elsewhere",
                   default_script_name(path) + " is also open in " + copies + " of Wrenfold (" + where +
                       "). If both save it, one would replace the other's changes: Wrenfold will not save over a "
                       "file changed since it opened it, and offers Save As instead.");
}

void DocumentInstanceActor::handle(SaveAsWfxFile m) {
  open_save_dialog(std::move(m.show_file), std::move(m.pdf_data), m.base_generation.value_or(s_->edit_generation));
}

namespace {

asio::awaitable<void> release_save_in_progress(std::shared_ptr<App> app, DocumentNumber number) {
  auto document = co_await get_document_instance_actor(*app, number);
  if (document) (void)co_await document->ask(ClearSaveInProgress{});
}

asio::awaitable<void> save_to_chosen_path(std::shared_ptr<App> app, std::string main_label, DocumentNumber number,
                                          ShowFile show, std::string pdf, fs::path path, std::uint64_t base) {
  auto document = co_await get_document_instance_actor(*app, number);
  if (!document) {
    app->shell.emit_to(main_label, FrontendEvent::FailureMessage, json::value("Error: " + document.error()));
    co_await release_save_in_progress(app, number);
    co_return;
  }
  SaveWfxFile request{std::move(show), std::move(pdf), std::move(path), base, true};
  (void)co_await document->ask(std::move(request));
}

}  // namespace

void DocumentInstanceActor::open_save_dialog(ShowFile show_file, std::string pdf_data, std::uint64_t base) {
  const std::string main = s_->main_label();
  if (!s_->app->shell.has_window(main)) {
    s_->save_in_progress = false;  // nobody can answer a dialog: the save ends here
    return;
  }
  SaveDialogSuggestion suggestion = handle(GetSaveDialogSuggestion{});
  shell::FileDialog dialog;
  dialog.default_path = (suggestion.directory ? *suggestion.directory / suggestion.file_name
                                              : fs::path(suggestion.file_name))
                            .string();
  auto app = s_->app;
  DocumentNumber number = s_->document_number;
  auto held = std::make_shared<std::pair<ShowFile, std::string>>(std::move(show_file), std::move(pdf_data));
  app->shell.show_save_dialog(dialog, [app, main, number, held, base](std::optional<std::string> chosen) {
    if (!chosen) {
      app->spawn([app, number] { return release_save_in_progress(app, number); });
      return;
    }
    fs::path path = ensure_wfx_extension(fs::path(*chosen));
    app->remember_chosen_path(path);
    app->spawn([app, main, number, held, path, base] {
      return save_to_chosen_path(app, main, number, std::move(held->first), std::move(held->second), path, base);
    });
  });
}

void DocumentInstanceActor::handle(SetRecentFiles m) {
  // Equal lists (same paths, same missing flags, same order) leave the menu alone.
  if (m.recent_files == s_->menu_state.recent_files) return;
  s_->menu_state.recent_files = std::move(m.recent_files);
  s_->update_window_menu_in_place();
}

base::Result<void, std::string> DocumentInstanceActor::handle(SetWindowMenu m) {
  menus::DocumentMenuInputs inputs = s_->menu_inputs();
  inputs.recent_files = std::move(m.recent_files);
  // Only the script window carries a document bar; the other windows of a document keep theirs
  // (their generic bar, menus::build_generic_menu_bar, is not attached on this shell).
  if (m.window_type != DocumentWindowType::Pdf) return {};
  shell::Menu menu = menus::build_document_menu_bar(m.window_label, inputs);
  if (!s_->app->shell.has_window(m.window_label)) return {};
  if (auto set = s_->app->shell.set_window_menu(m.window_label, menu); !set)
    return base::Err("Failed to set menu: " + set.error());
  return {};
}

void DocumentInstanceActor::handle(SetSavedStatus m) {
  if (!m.saved) ++s_->edit_generation;
  s_->set_document_saved_state(m.saved);
}

FileToLoad DocumentInstanceActor::handle(GetFileToLoadData) {
  return {s_->pdf_data, s_->file_path ? default_script_name(*s_->file_path) : "Script 1", std::nullopt};
}

std::optional<std::uint64_t> DocumentInstanceActor::handle(TrySetSaveInProgress) {
  if (s_->save_in_progress) return std::nullopt;
  s_->save_in_progress = true;
  return s_->edit_generation;
}

std::optional<DocumentWindowState> DocumentInstanceActor::handle(GetDocumentWindowState m) {
  auto it = s_->window_states.find(m.window_type);
  if (it == s_->window_states.end()) return std::nullopt;
  return it->second;
}

std::optional<Uuid> category_for_shortcut(const ShowFile& show, const UserSettings* user, ShowViewMode mode,
                                          std::uint8_t index) {
  if (mode != ShowViewMode::editMode || index < 1 || index > 9) return std::nullopt;
  if (show.cueCategories.size() < index) return std::nullopt;
  const Uuid& id = show.cueCategories[index - 1].id;
  if (!category_visible_to(user, id)) return std::nullopt;
  return id;
}

bool category_visible_to(const UserSettings* user, const Uuid& id) {
  if (!user) return false;
  auto visibility = user->viewSettings.cueCategoryVisibility.find(id);
  return visibility != user->viewSettings.cueCategoryVisibility.end() && visibility->second != CueCategoryVisibility::hidden;
}

std::optional<Uuid> DocumentInstanceActor::handle(GetCueCategoryIdByIndex m) {
  if (s_->menu_state.show_view_mode != ShowViewMode::editMode || m.index < 1 || m.index > 9) return std::nullopt;
  ShowFile show = s_->read_show_state();
  return category_for_shortcut(show, s_->current_user_settings(show), s_->menu_state.show_view_mode, m.index);
}

SaveDialogSuggestion DocumentInstanceActor::handle(GetSaveDialogSuggestion) {
  SaveDialogSuggestion suggestion{s_->suggest_save_file_name(), std::nullopt};
  if (s_->file_path && s_->file_path->has_parent_path()) suggestion.directory = s_->file_path->parent_path();
  else if (s_->source_pdf_path && s_->source_pdf_path->has_parent_path())
    suggestion.directory = s_->source_pdf_path->parent_path();
  return suggestion;
}

OscNetworkSettingsUpdate DocumentInstanceActor::handle(SetBackendDataOscNetworkSettings m) {
  auto& socket = s_->backend_data.networking.osc_server_socket;
  std::string stored = socket_address_text(socket);
  stored = stored.substr(0, stored.rfind(':'));
  if (stored == m.interface && socket.port == m.port) return OscNetworkSettingsUpdate::Unchanged;
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address_v4(m.interface, ec);
  if (ec) {
    logging::target("app_lib::state::document_instance_actor_backend_data_ext")
        ->warn("Invalid IP address '{}': {}", m.interface, ec.message());
    return OscNetworkSettingsUpdate::InvalidAddress;
  }
  socket.octets = address.to_bytes();
  socket.port = m.port;
  ++s_->edit_generation;
  s_->set_document_saved_state(false);
  adopt_osc_network_settings(*s_);
  return OscNetworkSettingsUpdate::Updated;
}

std::vector<Question> DocumentInstanceActor::handle(ConfirmAppExit m) {
  const std::string verb = m.restart ? "restart" : "quit";
  std::vector<Question> questions;
  if (s_->current_user_view_mode() == ShowViewMode::performanceMode) {
    s_->visit_document_windows();
    questions.push_back({"Performance Mode",
                         without_wfx_suffix(s_->display_name()) +
                             " is currently in Performance Mode. Are you sure you want to " + verb + "?",
                         m.restart ? "Restart" : "Quit", "Cancel"});
  }
  if (!s_->is_saved)
    questions.push_back({"Wrenfold", std::string(m.restart ? "Restart" : "Quit") + " Wrenfold without saving?",
                         "Close without saving", "Cancel", s_->document_number});
  return questions;
}

void bring_document_forward(App& app, DocumentNumber number) {
  for (const auto& label : app.shell.window_labels()) {
    auto owner = document_number_of_any_window(label);
    if (owner && static_cast<DocumentNumber>(*owner) == number && app.shell.is_focused(label).value_or(false)) return;
  }
  focus_first_document_window(app, number);
}

asio::awaitable<bool> ask_questions(App& app, std::vector<Question> questions) {
  for (const auto& question : questions) {
    if (question.bring_forward) bring_document_forward(app, *question.bring_forward);
    if (!co_await app.confirm(question.title, question.text, question.ok, question.cancel)) co_return false;
  }
  co_return true;
}

void DocumentInstanceActor::handle(RequestCloseWindow m) {
  // A close while the person still decides on another waits for that answer.
  if (s_->close_question_pending()) return s_->waiting_closes.push_back(std::move(m.window_label));
  handle_waiting_closes();  // those of a question that ended without an answer come first
  if (s_->close_question_pending()) return s_->waiting_closes.push_back(std::move(m.window_label));
  request_close(m.window_label);
}

void DocumentInstanceActor::handle_waiting_closes() {
  while (!s_->close_question_pending() && !s_->waiting_closes.empty()) {
    std::string label = std::move(s_->waiting_closes.front());
    s_->waiting_closes.pop_front();
    // A window that went meanwhile (with another close) has nothing left to ask about.
    if (s_->app->shell.has_window(label)) request_close(label);
  }
}

void DocumentInstanceActor::request_close(const std::string& window_label) {
  auto parsed = parse_document_window_label(window_label);
  bool is_main = parsed && parsed->window_type == DocumentWindowType::Pdf;
  bool ends_document = is_main || s_->open_windows().size() < 2;
  if (!ends_document) return close_window_now(window_label, false);
  std::vector<Question> questions;
  if (s_->current_user_view_mode() == ShowViewMode::performanceMode)
    questions.push_back({"Performance Mode",
                         without_wfx_suffix(s_->display_name()) +
                             " is currently in Performance Mode. Are you sure you want to close this window?",
                         "Close", "Cancel"});
  bool skip_question = std::exchange(s_->close_without_prompt, false);
  if (!s_->is_saved && !skip_question)
    questions.push_back({"Close File", "Are you sure you want to close this file without saving your changes?",
                         "Close without saving", "Cancel"});
  if (questions.empty()) return close_window_now(window_label, true);
  // The person is asked on a task of its own: this document, and every actor that asks it
  // something meanwhile, goes on answering until they decide.
  auto question = std::make_shared<int>(0);
  s_->close_question_open = true;
  s_->close_question = question;
  auto app = s_->app;
  DocumentNumber number = s_->document_number;
  app->spawn([app, number, label = window_label, questions = std::move(questions),
              question = std::move(question)]() mutable -> asio::awaitable<void> {
    const bool agreed = co_await ask_questions(*app, questions);
    // A full mailbox is a moment's congestion: the answer waits for room for as long as it
    // takes, since an agreed close that never arrived would leave its window open. A document
    // that cannot be found is looked for a little while (its registry may be changing hands)
    // before the question ends without its answer.
    using Kind = actor::ActorSendError::Kind;
    auto congested = [](const actor::ActorSendError& e) { return e.kind == Kind::MailboxFull || e.kind == Kind::Restarting; };
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (int missing = 0; missing < 20;) {
      actor::AskResult<base::Result<DocumentRef, std::string>> found = base::Err(actor::ActorSendError::not_running());
      if (auto global = app->global()) found = co_await global->ask(GetDocumentInstanceActor{number});
      if (found && *found) {
        auto sent = (**found).tell(CloseWindowAnswered{label, agreed});
        if (sent || !congested(sent.error())) co_return;
      } else if (found || !congested(found.error())) {
        ++missing;
      }
      pause.expires_after(std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::use_awaitable);
    }
    logging::target("app_lib::state")->warn("The answer to closing {} could not reach its document", label);
  });
}

void DocumentInstanceActor::handle(CloseWindowAnswered m) {
  s_->close_question_open = false;
  if (m.agreed) return close_window_now(m.window_label, true);
  handle_waiting_closes();
}

void DocumentInstanceActor::close_window_now(const std::string& label, bool ends_document) {
  auto& app = *s_->app;
  if (!ends_document) {
    if (auto destroyed = app.shell.destroy_window(label); !destroyed) app.error_message(destroyed.error());
    return;
  }
  // The application-state actor destroys every window of the document; it asks this actor to
  // shut down, so the request is told, never awaited.
  auto global = app.global();
  auto sent = global ? global->tell(FinalizeCloseDocumentInstance{s_->document_number})
                     : base::Result<void, actor::ActorSendError>(base::Err(actor::ActorSendError::not_running()));
  if (!sent) app.error_message(sent.error().text);
}

}  // namespace wrenfold::app
