#include "app/state/event_emitters.hpp"

#include <boost/json/value.hpp>

#include "app/state/document_actor.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/window_labels/window_labels.hpp"

namespace wrenfold::app {

namespace {

asio::awaitable<void> request_save(std::shared_ptr<App> app, std::string label, FrontendEvent event) {
  // A window that names no document, or whose document cannot be asked, hears the request all
  // the same: only a save known to run holds it back.
  if (auto number = document_number_of_window(label)) {
    auto document = co_await get_document_instance_actor(*app, static_cast<DocumentNumber>(*number));
    if (document) {
      auto running = co_await document->ask(GetSaveInProgress{});
      if (running && *running) co_return;  // the running save answers for both
    }
  }
  app->shell.emit_to(label, event, nullptr);
}

}  // namespace

void emit_menu_event(App& app, const std::string& label, FrontendEvent event) { app.shell.emit_to(label, event, nullptr); }

asio::awaitable<void> emit_save_show_file(std::shared_ptr<App> app, std::string label) {
  return request_save(std::move(app), std::move(label), FrontendEvent::SaveShowFile);
}

asio::awaitable<void> emit_save_as_show_file(std::shared_ptr<App> app, std::string label) {
  return request_save(std::move(app), std::move(label), FrontendEvent::SaveAsShowFile);
}

void emit_success_message(App& app, const std::string& text) {
  app.shell.emit(FrontendEvent::SuccessMessage, boost::json::value(text));
}

void emit_failure_message(App& app, const std::string& text) {
  app.shell.emit(FrontendEvent::FailureMessage, boost::json::value(text));
}

std::string pdf_file_stem_or_default(const std::filesystem::path& path) {
  // No file name: a root, a folder's trailing separator, "." or "..".
  if (const std::filesystem::path name = path.filename(); name.empty() || name == "." || name == "..") return "PDF";
  const std::string stem = path.stem().string();
  return is_valid_text(stem) ? stem : "PDF";
}

void emit_collab_server_socket_change(App& app, const std::string& label, const std::optional<std::string>& address) {
  app.shell.emit_to(label, FrontendEvent::CollabServerSocketChange,
                    address ? boost::json::value(*address) : boost::json::value(nullptr));
}

}  // namespace wrenfold::app
