// The set-up task and the shell's handlers. Two choices of ours in the set-up:
// - The welcome window opens whenever the set-up ends with no window open, not only when no file
//   was given: a start whose every file failed to open (or was a PDF handed on) would otherwise
//   leave a process with no window at all.
// - The command line takes a local path as it is (made absolute), and a "file:" URL as the path
//   it names: this platform's paths are not URLs, as a Windows path with its drive letter is.
//   "Opening File" is logged with the file URL of the path ("file:///shows/a.wfx"), the form the
//   drive-letter path takes there.
// - A document window that is destroyed takes its synchronisation records with it (each
//   document keeps one per window label and document kind, with the highest replica generation
//   it accepted). Kept, a window opened again under the same label would meet its predecessor's
//   generation while its new page counts from the start again, and every edit it sent would be
//   dropped without a word until its count passed the old one.
#include "app/startup/startup.hpp"

#include <spdlog/spdlog.h>

#include "app/commands/dispatcher.hpp"
#include "app/logging/log_setup.hpp"
#include "app/startup/documentation_geometry.hpp"
#include "app/startup/shared_state.hpp"
#include "app/pdf/jobs/pdf_import_jobs.hpp"
#include "app/state/file_url.hpp"
#include "app/state/global_state_actor.hpp"

namespace wrenfold::app {

namespace fs = std::filesystem;

std::optional<fs::path> startup_file(std::string_view argument) {
  if (argument.empty()) return std::nullopt;
  std::string text(argument);
  std::error_code ec;
  // A path is taken as it is, never through URL text, so "#", "?" and "%" stay what they are.
  if (!has_url_scheme(text) || fs::exists(fs::symlink_status(text, ec))) return fs::absolute(text, ec);
  return file_url_to_path(text);
}

shell::AboutMetadata default_about_metadata(const App& app, const shell::AppConfiguration& config) {
  shell::AboutMetadata about;
  about.name = config.product_name;
  about.version = app.config.app_version;
  if (config.publisher) about.authors = std::vector<std::string>{*config.publisher};
  about.copyright = config.copyright;
  return about;
}

namespace {

// How long a close waits for the page's last geometry report: a page that is stuck or gone must
// not keep its window from closing.
constexpr std::chrono::milliseconds kClosingReportTime{1500};

// A page loaded anew under the label counts its replica generations from the start again.
void forget_window_sync_records_of(const std::shared_ptr<App>& app, const std::string& label) {
  auto number = document_number_of_any_window(label);
  if (!app || !number) return;
  app->spawn([app, label, n = static_cast<DocumentNumber>(*number)]() -> asio::awaitable<void> {
    auto document = co_await get_document_instance_actor(*app, n);
    if (document) (void)document->tell(ForgetWindowSyncRecords{label});
  });
}

}  // namespace

void install_shell_handlers(const std::shared_ptr<App>& app) {
  app->shell.add_initialization_script(kDisableReloadScript);
  app->shell.state().manage(std::make_shared<OpenedUrls>());
  app->shell.state().manage(std::make_shared<SetupCompleteState>());
  app->shell.set_command_handler(command_handler(app));
  app->shell.set_arrival_commands(arrival_commands());
  app->shell.state().manage(std::make_shared<const shell::AboutMetadata>(default_about_metadata(*app, shell::app_configuration())));

  // A page writes an export to a path the user picked in its save dialog.
  app->shell.set_chosen_path_handler([weak = std::weak_ptr<App>(app)](const std::string& path) {
    if (auto app = weak.lock()) app->remember_chosen_path(path);
  });

  auto documentation = std::make_shared<DocumentationGeometrySaver>(app);
  app->shell.set_window_event_handler([weak = std::weak_ptr<App>(app), documentation](const shell::WindowEvent& event) {
    documentation->on_window_event(event);
    // PDF import jobs of a window that is gone can never be finished or cleared by it.
    if (event.kind == shell::WindowEventKind::Destroyed) {
      pdf_import_jobs().expire_window(event.label);
      auto app = weak.lock();
      forget_window_sync_records_of(app, event.label);
      if (app) app->close_reports.forget(event.label);
    }
    if (event.kind != shell::WindowEventKind::CloseRequested) return false;
    auto app = weak.lock();
    if (!app) return false;
    auto number = document_number_of_any_window(event.label);
    if (!number) return false;  // global windows close as they are asked to
    // A document window closes only once its document has decided.
    app->spawn([app, label = event.label, n = static_cast<DocumentNumber>(*number)]() -> asio::awaitable<void> {
      // The page reports its window as closed first (it heard "close-requested" from the shell).
      co_await app->close_reports.wait_for_closed_report(label, kClosingReportTime);
      auto document = co_await get_document_instance_actor(*app, n);
      if (!document) {
        app->error_message("Unable to verify whether this document can close: " + document.error());
        co_return;
      }
      // The message is a named copy: built inside the co_await from the captured label, GCC 12
      // handed the handler a bitwise copy of it whose text pointed into this frame.
      RequestCloseWindow request{label};
      auto asked = co_await document->ask(std::move(request));
      if (!asked) app->error_message("Unable to verify whether this document can close: " + asked.error().text);
    });
    return true;
  });

  app->shell.set_exit_request_handler([weak = std::weak_ptr<App>(app)](std::optional<int>) {
    auto app = weak.lock();
    if (!app) return shell::ExitDecision::Allow;
    if (app->exit_allowed.exchange(false, std::memory_order_seq_cst)) return shell::ExitDecision::Allow;
    app->spawn([app]() -> asio::awaitable<void> {
      auto global = app->global();
      if (!global) {
        app->error_message("Unable to confirm that all documents can close.");
        co_return;
      }
      if (auto sent = global->tell(RequestAppExit{false}); !sent) app->error_message(sent.error().text);
    });
    return shell::ExitDecision::Prevent;
  });
}

void start_setup(const std::shared_ptr<App>& app, std::vector<fs::path> files, std::function<void(bool)> on_done) {
  auto opened_urls = app->shell.state().state<OpenedUrls>();
  if (opened_urls && !files.empty()) {
    std::vector<std::string> texts;
    for (const auto& path : files) texts.push_back(path_text(path));
    opened_urls->replace(std::move(texts));
  }
  app->spawn([app, files = std::move(files), on_done = std::move(on_done)]() -> asio::awaitable<void> {
    GlobalRef global = actor::spawn<GlobalStateActor>(app->executor, app);
    app->set_global(global);
    (void)co_await global.ask(LoadRecentFiles{});
    bool all_opened = true;
    for (const auto& path : files) {
      logging::target("app_lib")->info("Opening File {}", path_to_file_url(path));
      InitializeDocumentInstanceActor request{path};
      auto opened = co_await global.ask(std::move(request));
      if (!opened) {
        logging::target("app_lib")->error("{}", opened.error().text);
        app->error_notice("Failed to send initialize message: " + opened.error().text);
        all_opened = false;
        break;
      }
    }
    // When no argument gave a window, the welcome window opens; without it the process has no face.
    bool ok = true;
    if (app->shell.window_labels().empty()) {
      if (auto welcome = co_await open_welcome_window(*app); !welcome) {
        const std::string text = "Open window error: " + welcome.error();
        co_await app->error_message_until_closed(text);
        ok = false;
      }
    }
    if (all_opened)
      if (auto complete = app->shell.state().state<SetupCompleteState>()) complete->set_complete();
    on_done(ok);
  });
}

}  // namespace wrenfold::app
