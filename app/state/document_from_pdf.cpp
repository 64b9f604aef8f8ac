// A new document made from an imported script PDF: the default show, owned by the user named in
// the settings, with no show file yet.
#include "app/files/settings_store/user_settings_keys.hpp"
#include "app/state/document_windows.hpp"
#include "app/state/global_state_actor.hpp"

namespace wrenfold::app {

namespace {

// The default show; with a user name in the settings, that user owns the default user's settings.
ShowFile new_show_for_user(const std::optional<std::string>& username) {
  ShowFile show = default_show_file();
  if (!username) return show;
  show.defaultUsername = *username;
  auto& users = show.userSettingsByUsername;
  UserSettings settings = default_user_settings();
  if (auto it = users.find("__default__"); it != users.end()) {
    settings = std::move(it->second);
    users.erase(it);
  }
  users[*username] = std::move(settings);
  return show;
}

}  // namespace

std::optional<std::string> settings_username(const App& app) {
  auto store = app.open_store();
  if (!store) return std::nullopt;
  return stored_username(**store);
}

asio::awaitable<std::optional<DocumentNumber>> GlobalStateActor::handle(InitializeDocumentInstanceActorFromPdf m) {
  const DocumentNumber number = free_document_number();
  std::vector<RecentFileEntry> newest_first = outward_recent_files(recent_files_);
  DocumentInitRecord record{std::move(newest_first), new_show_for_user(settings_username(*app_)), std::move(m.pdf_bytes),
                            std::nullopt,           std::move(m.pdf_path),                       default_backend_data(),
                            number};
  auto state = initialize_document_instance(app_, std::move(record));
  if (!state) {
    report_document_init_error(*app_, state.error());
    co_return std::nullopt;
  }
  DocumentRef document = actor::spawn<DocumentInstanceActor>(app_->executor, *state);
  document_instances_[number] = document;
  attach_document_osc(**state, document);
  start_document_window_sync(*app_, document);
  (void)co_await document.ask(RestoreSavedOscServerState{false});
  co_await reopen_document_aux_windows(app_, document, number);
  const std::vector<GlobalStateEffect> refresh{GlobalStateEffect::RefreshWindowMenus};
  co_await run_effects(refresh);
  co_return number;
}

}  // namespace wrenfold::app
