// The shortcuts pages forward to the native menus, and the update check a page asks for. The
// router and the update service sit above this layer; the App carries their entries.
#include "app/commands/command_table.hpp"

namespace wrenfold::app {

namespace {

SyncBody shortcut(std::function<void(const std::string&, const std::string&)> App::*entry) {
  return [entry](CommandCall& call) -> CommandResult {
    WF_TRY(auto id, Args(call).required<std::string>("shortcutEventId", decode_text));
    const auto& route = (*call.app).*entry;
    if (route) route(id, call.window_label);
    return ok_null();
  };
}

}  // namespace

void add_menu_commands(CommandTable& t) {
  t["handle_default_menu_bar_shortcut_command"] = shortcut(&App::default_menu_bar_shortcut);
  t["handle_pdf_view_menu_shortcut_command"] = shortcut(&App::document_menu_shortcut);
  t["check_for_updates_command"] = SyncBody([](CommandCall& call) -> CommandResult {
    if (call.app->check_updates) call.app->check_updates(true);
    return ok_null();
  });
}

}  // namespace wrenfold::app
