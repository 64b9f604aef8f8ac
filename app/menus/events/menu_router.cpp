/*
 * Turns a menu identifier text into the action it stands for. handle_app_menu_event parses the
 * text and starts the work: global items and recent files become tasks of their own, document and
 * category items join a queue kept per document, and a documentation search is emitted at once.
 * The shortcut handlers append the caller's label to the identifier before parsing it. Document
 * and category handlers look up the document and its view mode when their turn comes, not when the
 * menu was clicked. install_menu_routing connects all this to the shell and the App.
 */
#include "app/menus/events/menu_router.hpp"

#include <algorithm>
#include <cctype>

#include <boost/json/value.hpp>

#include "app/commands/command_table.hpp"
#include "app/logging/log_setup.hpp"
#include "app/menus/menu_item_id.hpp"
#include "app/menus/menu_item_table.hpp"
#include "app/state/document_windows.hpp"
#include "app/state/event_emitters.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/window_labels/window_labels.hpp"

namespace wrenfold::menus {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using app::App;
using asio::awaitable;

namespace {

// Asks the windows one by one and returns the first that reports focus. A failed query counts as
// not focused, and with no focused window the result is empty.
std::optional<std::string> focused_window(App& app) {
  for (const auto& label : app.shell.window_labels())
    if (app.shell.is_focused(label).value_or(false)) return label;
  return std::nullopt;
}

// Runs a command of the table as a menu would: its failure text goes to the error dialog.
// Awaited coroutines below take what they need by reference: their callers' frames hold it, and
// GCC 12 must not copy objects that own memory into parameters inside a co_await.
awaitable<void> run_window_command(const std::shared_ptr<App>& app, const char* name, const std::string& label) {
  const auto& table = app::command_table();
  auto it = table.find(std::string_view(name));
  // A name missing from the table ends the call without a message.
  if (it == table.end()) co_return;
  // Lives in this frame, so whatever an asynchronous body refers to in it stays valid until the
  // await ends.
  app::CommandCall call{app, label, name, {}};
  // A table entry is either a plain function, called directly, or a coroutine, which has to be
  // awaited.
  app::CommandResult result = std::holds_alternative<app::SyncBody>(it->second)
                                  ? std::get<app::SyncBody>(it->second)(call)
                                  : co_await std::get<app::AsyncBody>(it->second)(call);
  if (!result) app->error_message(result.error());
}


// After a file was chosen or a recent file picked: the document opens; from the welcome window
// the welcome window then closes.
awaitable<void> open_file(const std::shared_ptr<App>& app, const std::string& asking_label, const fs::path& path,
                          const char* failure_prefix,
                          bool close_welcome) {
  auto global = app->global();
  if (!global) {
    app->error_message(std::string(failure_prefix) + "actor not running");
    co_return;
  }
  // Built as a named local and then moved in, following the GCC 12 rule stated above
  // run_window_command, since the request carries a path.
  app::InitializeDocumentInstanceActor request{app::FileToOpen(path)};
  auto opened = co_await global->ask(std::move(request));
  if (!opened) {
    // With the prefix used for recent files this reads "Failed to send initialize message: " and
    // then the actor's text; the global Open item passes an empty prefix.
    app->error_message(failure_prefix + opened.error().text);
    co_return;
  }
  // Runs after the open has succeeded, so a failure leaves the welcome window up for another try.
  // The window is looked up again because it may have been closed during the await.
  if (*opened && close_welcome && app->shell.has_window("Welcome")) (void)app->shell.close_window("Welcome");
}

// Returns without a result; the choice arrives later in the callback, which holds a shared pointer
// so that the App still exists by then. Cancelling, or an empty choice, means then is not called.
void choose_show_file(const std::shared_ptr<App>& app, std::function<void(std::shared_ptr<App>, fs::path)> then) {
  shell::FileDialog dialog{"Open Wrenfold File", {{"wfx_file", {"wfx"}}}, std::nullopt, false, std::nullopt};
  app->shell.show_open_dialog(dialog, [app, then = std::move(then)](std::optional<std::vector<std::string>> chosen) {
    if (!chosen || chosen->empty()) return;
    // One file is opened, so just the first entry is used.
    fs::path path = chosen->front();
    app->remember_chosen_path(path);
    then(app, path);
  });
}

// Brings a show that is already open to the front instead of opening it twice. It asks each
// running document for its file path and skips documents that are gone, do not answer or have no
// file yet. The arguments are taken by value, so the coroutine's frame owns them across its
// awaits.
awaitable<void> open_from_document_menu(std::shared_ptr<App> app, std::string label, fs::path path) {
  auto global = app->global();
  if (!global) co_return;
  auto ids = co_await global->ask(app::GetAllDocumentInstanceIds{});
  // If the list of documents cannot be had, the search is skipped and the file is opened as usual.
  if (ids) {
    for (app::DocumentNumber number : *ids) {
      auto document = co_await app::get_document_instance_actor(*app, number);
      if (!document) continue;
      auto file = co_await document->ask(app::GetFilePath{});
      if (!file || !*file || !same_show_path((*file)->string(), path.string())) continue;
      // The first existing window in the order of kDocumentWindowTypes gets the focus. A matching
      // document without any window does not end the search, so the call can still reach open_file
      // below.
      for (DocumentWindowType type : app::kDocumentWindowTypes) {
        std::string window = app::document_label(number, type);
        if (app->shell.has_window(window)) {
          (void)app->shell.focus(window);
          co_return;
        }
      }
    }
  }
  co_await open_file(app, label, path, "Failed to send initialize message: ", false);
}

// The two window arguments differ when no window is known: requesting is then empty while
// requesting_text holds the fallback "Welcome". Code that must know whether a window really asked
// has to test requesting.
awaitable<void> handle_global(const std::shared_ptr<App>& app, GlobalMenuItemId item,
                              const std::optional<AllWindowLabels>& requesting,
                              const std::string& requesting_text) {
  using G = GlobalMenuItemId;
  switch (item) {
    case G::New:
      // Testing requesting and not the text matters here: with nothing focused the text is
      // "Welcome" too, yet a welcome window must be opened rather than an import sent to one.
      if (requesting && requesting->label == std::variant<GlobalWindowLabels, DocumentWindowLabelStruct>(GlobalWindowLabels::Welcome)) {
        app::emit_open_pdf_import(*app, "Welcome");
      } else if (auto opened = co_await app::open_welcome_window(*app); !opened) {
        app->error_message(opened.error());
      }
      break;
    case G::Open:
      choose_show_file(app, [requesting_text](std::shared_ptr<App> a, fs::path path) {
        // open_file takes its arguments by reference, so this callable and its captured copies
        // must live until the coroutine has finished.
        a->spawn([a, requesting_text, path] { return open_file(a, requesting_text, path, "", true); });
      });
      break;
    case G::Close:
    case G::CloseWindows:
      // Acts on the window focused when the task runs, not on the one that asked:
      // "Global:Close:Welcome" with Documentation focused closes Documentation. Without a focused
      // window nothing happens.
      if (auto focused = focused_window(*app)) (void)app->shell.close_window(*focused);
      break;
    case G::Quit: {
      auto global = app->global();
      if (!global) {
        app->error_message("actor not running");
        break;
      }
      // Nothing is shut down here; the exit is requested from the global actor, and an error is
      // shown if the request fails.
      auto asked = co_await global->ask(app::RequestAppExit{false});
      if (!asked) app->error_message(asked.error().text);
      break;
    }
    case G::Documentation:
      co_await run_window_command(app, "open_documentation_window_command", requesting_text);
      break;
    case G::Website: {
      // A missing link opener is turned into an error result, so it takes the same path as a
      // failed open and ends in the same notice.
      auto opened = app->open_url ? app->open_url(app->config.website)
                                  : base::Result<void, std::string>(base::Err(std::string("No link opener is available")));
      if (!opened) app->error_notice("Error, couldn't open website: " + opened.error());
      break;
    }
    case G::Acknowledgements:
      co_await run_window_command(app, "open_acknowledgements_window_command", requesting_text);
      break;
    case G::Update:
      // The hook may be unset, and the item then does nothing. The argument marks the check as
      // asked for by the user.
      if (app->check_updates) app->check_updates(true);
      break;
  }
}

// The document of a menu's window: a document window's, or 1 for the mobile layout's window.
std::optional<app::DocumentNumber> document_of(const std::string& label) {
  auto number = document_number_of_window(label);
  if (!number) return std::nullopt;
  return static_cast<app::DocumentNumber>(*number);
}

// What a document item needs, gathered in one step: the number for building window labels, the
// document for further questions, and the view mode as it was at that moment.
struct MenuDocument {
  app::DocumentNumber number;
  app::DocumentRef document;
  ShowViewMode mode;
};

// Empty when the label belongs to no document, the document is gone, or it does not answer.
// Callers then drop the event without a message.
awaitable<std::optional<MenuDocument>> document_and_mode(const std::shared_ptr<App>& app, const std::string& label) {
  auto number = document_of(label);
  if (!number) co_return std::nullopt;
  auto document = co_await app::get_document_instance_actor(*app, *number);
  if (!document) co_return std::nullopt;
  auto mode = co_await document->ask(app::GetDocumentMenuState{});
  if (!mode) co_return std::nullopt;
  co_return MenuDocument{*number, *document, *mode};
}

// The document menu's "Open Widgets Window"; failures are shown, since a menu has no caller to
// answer.
awaitable<void> open_widgets_window_from_menu(const std::shared_ptr<App>& app, const MenuDocument& found) {
  auto opened = co_await app::new_document_aux_window(app, found.document, found.number, DocumentWindowType::Widgets);
  if (!opened) app->error_message(opened.error());
}

// Runs as a queued task, so it owns copies of its arguments. The view-mode check comes before any
// action, which makes it hold for every item handled below, including those in the table.
awaitable<void> handle_document(std::shared_ptr<App> app, std::string label, DocumentMenuItemId item) {
  using D = DocumentMenuItemId;
  auto found = co_await document_and_mode(app, label);
  if (!found) co_return;
  if (!lookup_document_menu_item(item).enabled_in.contains(found->mode)) co_return;  // not allowed in this view mode
  if (item == D::OpenWidgetsWindow) co_return co_await open_widgets_window_from_menu(app, *found);
  // "Connect to Collaboration Server": the document's collaboration window, where the show is
  // hosted or another host joined, and a running session is shown and left.
  if (item == D::ConnectColab) {
    if (auto opened = app::open_collaboration_window(*app, found->number); !opened) app->error_message(opened.error());
    co_return;
  }
  using Emit = void (*)(App&, const std::string&);
  // Items that need no more than one event to the page of the window that sent them. A new item of
  // this kind needs just a row here; one that has to wait, show a dialog or handle an error
  // belongs in the switch.
  static const std::pair<D, Emit> kEvents[] = {
      {D::Import, app::emit_open_pdf_import},       {D::Settings, app::emit_open_preferences},
      {D::ExportTable, app::emit_export_table},     {D::ExportPDF, app::emit_export_pdf},
      {D::GoToCue, app::emit_goto_cue},             {D::Find, app::emit_open_find},
      {D::ZoomIn, app::emit_zoom_in},               {D::ZoomOut, app::emit_zoom_out},
      {D::SelectAll, app::emit_select_all},         {D::ClearCueSelection, app::emit_clear_cue_selection},
      {D::Undo, app::emit_undo},                    {D::Redo, app::emit_redo},
      {D::RenumberCues, app::emit_open_renumber_cues}, {D::EditPerformanceLayout, app::emit_edit_performance_layout},
      {D::ToggleEditPerformanceMode, app::emit_toggle_edit_performance_mode},
      {D::AboutShowFile, app::emit_open_about_show_file}, {D::Merge, app::emit_merge_show_file}};
  for (const auto& [event_item, emit] : kEvents)
    if (event_item == item) {
      emit(*app, label);
      co_return;
    }
  switch (item) {
    case D::New:
      if (auto opened = co_await app::open_welcome_window(*app); !opened) app->error_message(opened.error());
      break;
    case D::Open:
      // The user's choice comes back in a callback and the opening is a separate task, so this
      // document's queue does not wait while the dialog is open.
      choose_show_file(app, [label](std::shared_ptr<App> a, fs::path path) {
        a->spawn([a, label, path] { return open_from_document_menu(a, label, path); });
      });
      break;
    case D::Close:
      // The window may have gone while earlier events of this document were still running.
      if (app->shell.has_window(label)) (void)app->shell.close_window(label);
      break;
    case D::Save:
      // Awaited, as is Save As, so the next event queued for this document starts after the save
      // coroutine has ended.
      co_await app::emit_save_show_file(app, label);
      break;
    case D::SaveAs:
      co_await app::emit_save_as_show_file(app, label);
      break;
    // Items without a row in the table or a case above are ignored.
    default:
      break;
  }
}

awaitable<void> handle_category(std::shared_ptr<App> app, std::string label, std::uint8_t number, bool renumber) {
  auto found = co_await document_and_mode(app, label);
  if (!found) co_return;
  // Renumbering within a category follows the view-mode rule of the plain RenumberCues item.
  if (renumber && !lookup_document_menu_item(DocumentMenuItemId::RenumberCues).enabled_in.contains(found->mode)) co_return;
  // The menu carries a category's index, while the page is sent its id. The translation is made
  // now, against the document's present categories; an index without a category sends nothing.
  auto id = co_await found->document.ask(app::GetCueCategoryIdByIndex{number});
  if (!id || !*id) co_return;
  app->shell.emit_to(label, renumber ? FrontendEvent::OpenRenumberCuesInCategory : FrontendEvent::AddCue,
                     boost::json::value((*id)->to_string()));
}

awaitable<void> route_global(std::shared_ptr<App> app, std::string text, GlobalMenuItemId item) {
  // A shortcut appended its window after the item's name.
  std::optional<std::string> requesting_text;
  // Only the first two colons separate parts, because a window label can contain one itself. In
  // "Global:Close:Document:1-Pdf" they stand at 6 and 12, so the window is everything from 13 on,
  // "Document:1-Pdf". "Global:Close" has no second colon, and the focused window is used.
  auto first = text.find(':');
  // A missing first colon is passed on as npos; adding 1 to it would wrap to 0 and search from the
  // start again.
  auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second != std::string::npos) requesting_text = text.substr(second + 1);
  else requesting_text = focused_window(*app);
  std::optional<AllWindowLabels> requesting;
  if (requesting_text) {
    auto parsed = parse_window_label(*requesting_text);
    // A label that does not parse stops the item before it acts, whereas having no label at all is
    // allowed and leaves requesting empty.
    if (!parsed) {
      app->error_message("Error handling menu event: unable to parse window label " + *requesting_text +
                         ". Please report this issue.");
      co_return;
    }
    requesting = *parsed;
  }
  // Stays in this frame during the await below, since handle_global takes it by reference.
  const std::string label = requesting_text.value_or("Welcome");
  co_await handle_global(app, item, requesting, label);
}

// A document's menu events run in the order they came, whichever of its windows sent them.
template <class F>
void spawn_in_document_order(const std::shared_ptr<App>& app, const std::string& label, F make) {
  // The queue's key is the document, not the window: all windows of document 3 share "document 3".
  // A label without a document number is its own key. The callable runs later, so it must own what
  // it captures.
  auto number = document_of(label);
  app->ordered_tasks.queue(app->executor, number ? "document " + std::to_string(*number) : label, std::move(make));
}

}  // namespace

// Purely a comparison of text: the disk is not consulted, and "." or ".." are not resolved. For
// example, "C:\Shows\a.wfx" and "c:/Shows//a.wfx" both split into "c:", "Shows" and "a.wfx" and
// are equal.
bool same_show_path(const std::string& a, const std::string& b) {
  auto parts = [](std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    std::vector<std::string> out;
    std::string current;
    // The added separator closes the last component, which would otherwise be left in current.
    for (char c : text + "/") {
      if (c == '/') {
        // Empty pieces come from leading, doubled or trailing separators and are dropped.
        if (!current.empty()) out.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    bool absolute = !text.empty() && text[0] == '/';
    // Dropping empty pieces also loses the leading separator, so it is put back as a component
    // "/", which the loop itself cannot produce. This keeps "/a" and "a" different.
    if (absolute) {
      out.insert(out.begin(), "/");
    } else if (!out.empty() && out[0].size() == 2 && out[0][1] == ':' &&
               std::isalpha(static_cast<unsigned char>(out[0][0]))) {
      // A drive letter names the same drive in either case.
      out[0][0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0][0])));
    }
    return out;
  };
  return parts(a) == parts(b);
}


// Parses in the caller's thread and leaves the longer work to tasks, so it returns without waiting
// for the action to finish.
void handle_app_menu_event(const std::shared_ptr<App>& app, const std::string& text) {
  auto id = parse_menu_item_id(text);
  if (!id) {
    app->error_message("Unknown menu event ID: " + text);
    return;
  }
  // The pointers taken here lead into id, which ends with this call, so the tasks capture copies
  // of the fields.
  if (const auto* global = std::get_if<GlobalItem>(&*id)) {
    // The whole text goes along because route_global reads the requesting window from its tail.
    app->spawn([app, text, item = global->item] { return route_global(app, text, item); });
  } else if (const auto* document = std::get_if<DocumentItem>(&*id)) {
    spawn_in_document_order(app, document->window_label, [app, label = document->window_label, item = document->item] {
      return handle_document(app, label, item);
    });
  } else if (const auto* add = std::get_if<AddCueItem>(&*id)) {
    spawn_in_document_order(app, add->window_label, [app, label = add->window_label, n = add->category] {
      return handle_category(app, label, n, false);
    });
  } else if (const auto* renumber = std::get_if<RenumberCuesInCategoryItem>(&*id)) {
    spawn_in_document_order(app, renumber->window_label, [app, label = renumber->window_label, n = renumber->category] {
      return handle_category(app, label, n, true);
    });
  } else if (const auto* find = std::get_if<DocumentationItem>(&*id)) {
    app::emit_open_find(*app, find->window_label);
  } else if (const auto* recent = std::get_if<RecentFileItem>(&*id)) {
    // A recent file picked in the welcome window closes that window once the document is open;
    // picked elsewhere, it leaves the welcome window alone.
    bool from_welcome = recent->window_label == "Welcome";
    fs::path path = recent->path;
    app->spawn([app, label = recent->window_label, path, from_welcome] {
      return open_file(app, label, path, "Failed to send initialize message: ", from_welcome);
    });
  }
}

void handle_default_menu_bar_shortcut(const std::shared_ptr<App>& app, const std::string& shortcut_id,
                                      const std::string& caller_label) {
  // "Global:New" from "Welcome" becomes "Global:New:Welcome", the form in which route_global finds
  // the requesting window.
  handle_app_menu_event(app, shortcut_id + ":" + caller_label);
}

void handle_document_menu_shortcut(const std::shared_ptr<App>& app, const std::string& shortcut_id,
                                   const std::string& caller_label) {
  const std::string text = shortcut_id + ":" + caller_label;
  auto id = parse_menu_item_id(text);
  // Unlike the default menu bar's path, an identifier that does not parse is dropped without a
  // dialog.
  if (!id) return;
  if (std::holds_alternative<AddCueItem>(*id) || std::holds_alternative<RenumberCuesInCategoryItem>(*id)) {
    // The joined text is passed on, so "AddCue:3" from "Document:1-Pdf" travels as
    // "AddCue:3:Document:1-Pdf". Kinds matched by neither branch, such as global items and recent
    // files, end here without effect.
    handle_app_menu_event(app, text);
  } else if (const auto* document = std::get_if<DocumentItem>(&*id)) {
    // The calling window's own label, whatever window the identifier named.
    spawn_in_document_order(app, caller_label, [app, label = caller_label, item = document->item] {
      return handle_document(app, label, item);
    });
  }
}

void install_menu_routing(const std::shared_ptr<App>& app) {
  // Two of these callbacks are stored in the App itself, and a shared pointer in them would make
  // it own itself and stay alive forever. Once the App is gone, a late event finds nothing to lock
  // and is dropped.
  std::weak_ptr<App> weak = app;
  // The first argument is not needed, since the window is taken from the identifier or, failing
  // that, from the focus.
  app->shell.set_menu_event_handler([weak](const std::string&, const std::string& id) {
    if (auto app = weak.lock()) handle_app_menu_event(app, id);
  });
  app->default_menu_bar_shortcut = [weak](const std::string& id, const std::string& caller) {
    if (auto app = weak.lock()) handle_default_menu_bar_shortcut(app, id, caller);
  };
  app->document_menu_shortcut = [weak](const std::string& id, const std::string& caller) {
    if (auto app = weak.lock()) handle_document_menu_shortcut(app, id, caller);
  };
}

}  // namespace wrenfold::menus
