// Where a menu choice goes: every native menu event and every shortcut a page forwards arrives
// as one identifier text, is checked against its window and the document's view mode, and then
// becomes an event to a page, an actor message, a window or a dialog. A document's events run
// one after another in the order they came; the others each as a task of its own.
#pragma once

#include <memory>
#include <string>

#include "app/state/app_handle.hpp"

namespace wrenfold::menus {

// A native menu item or accelerator: the identifier as the item carries it.
void handle_app_menu_event(const std::shared_ptr<app::App>& app, const std::string& id);

// Shortcuts a page caught (its `shortcutEventId` and the calling window): the default menu bar's
// take the text with ":" and the caller's label added as a menu event ("Unknown menu event ID: …"
// when it does not parse); the PDF view's carry out document items for the calling window and
// category items as the text names them, and nothing else.
void handle_default_menu_bar_shortcut(const std::shared_ptr<app::App>& app, const std::string& shortcut_id,
                                      const std::string& caller_label);
void handle_document_menu_shortcut(const std::shared_ptr<app::App>& app, const std::string& shortcut_id,
                                   const std::string& caller_label);

// Whether two show-file paths name one file, compared component by component: "\" and "/"
// both separate, repeated separators count once, and letter case counts except in a drive letter.
bool same_show_path(const std::string& a, const std::string& b);

// Installs the router as the shell's menu listener and the App's shortcut entries.
void install_menu_routing(const std::shared_ptr<app::App>& app);

}  // namespace wrenfold::menus
