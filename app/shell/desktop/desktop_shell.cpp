/*
 * Puts the application's pages into GTK windows, each holding a WebKit view fed from the asset
 * table, and carries messages between page and application. Calls that query or change a window
 * hop to the main thread through on_main and wait, while dialogs and deliveries to pages are
 * posted and return at once. GTK signals come back through static handlers, which know their
 * window by its label and tell the owning shell. The state they share is Impl's map of open
 * windows, beside the list of closing ones.
 */
#include "app/shell/desktop/desktop_shell.hpp"

#include "app/shell/about.hpp"
#include "app/shell/app_icon.hpp"
#include "app/shell/desktop/file_drops.hpp"
#include "app/shell/desktop/render_policy.hpp"

#include <algorithm>
#include <future>
#include <initializer_list>
#include <map>
#include <thread>
#include <utility>

#include <boost/json/serialize.hpp>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>
#include <webkit2/webkit2.h>

namespace wrenfold::shell {

namespace json = boost::json;

namespace {

std::string no_window(const std::string& label) { return "No window with label " + label; }

// One native menu entry beside its model: the widget, and for a submenu its GtkMenu and entries.
struct NativeNode {
  // Borrowed from GTK: the pointer is good only until the item or its menu bar is destroyed.
  GtkWidget* widget = nullptr;
  GtkWidget* menu = nullptr;
  // Kept in the same order as the model's items, so that one MenuPath finds both the model entry
  // and its widget.
  std::vector<NativeNode> children;
};

struct NativeWindow {
  std::string label;
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  // Null until install_menu first runs, which append_menu_item tests before adding to a window
  // without a menu.
  GtkWidget* menubar = nullptr;
  WebKitWebView* view = nullptr;
  GtkAccelGroup* accelerators = nullptr;
  // The model that window_menu returns. `nodes` mirrors it entry by entry, so the two must be
  // changed together.
  Menu menu;
  std::vector<NativeNode> nodes;
  bool decorated = true;
  // Follows the focus events; dialog_parent reads it to choose a parent.
  bool focused = false;
  // The last values from a configure event, starting at zero, against which on_configure tells a
  // resize from a move.
  int width = 0, height = 0, x = 0, y = 0;
};

// Closure notifier for g_signal_connect_data: GLib calls it when the handler goes, so the boxed
// data lives as long as the connection.
template <class T>
void destroy_boxed(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

// Walks down one level per index. For the path {1, 0} it takes the second top entry, then that
// entry's first child. An index at or beyond the level's size gives null, and so does an empty
// path, which is why callers treat the top level apart.
NativeNode* node_at(std::vector<NativeNode>& nodes, const MenuPath& path) {
  std::vector<NativeNode>* level = &nodes;
  NativeNode* node = nullptr;
  for (auto index : path) {
    if (!level || index >= level->size()) return nullptr;
    node = &(*level)[index];
    level = &node->children;
  }
  return node;
}

}  // namespace

// Holds everything that needs GTK or WebKit types. Signal handlers and the scheme callback keep
// raw pointers to it, so it must outlive the windows and the web context.
struct DesktopShell::Impl {
  DesktopShell* owner;
  const AssetTable& assets;
  DesktopShellOptions options;
  // The thread that builds the shell counts as the main thread. It must also be the one that runs
  // the GTK loop, or on_main would call GTK from the wrong thread.
  std::thread::id main_thread = std::this_thread::get_id();
  WebKitWebContext* context = nullptr;
  std::map<std::string, std::unique_ptr<NativeWindow>> windows;
  // Windows taken out of use whose widgets the loop has yet to destroy. Their labels are free:
  // a new window of the same label may open while one of them goes.
  std::vector<std::unique_ptr<NativeWindow>> closing_windows;
  int exit_code = 0;
  // The last desktop theme seen. One switch may notify through both the dark setting and the theme
  // name; comparing with this value keeps the second notice from reaching the pages again.
  bool system_dark = false;
  // The theme the application fixed (System: the desktop's), the desktop's own dark-variant
  // setting beneath it, and whether a change of that setting is ours.
  AppTheme app_theme = AppTheme::System;
  // A gboolean and not a bool, because g_object_get writes a whole gboolean through the pointer.
  gboolean desktop_prefers_dark = FALSE;
  bool applying_theme = false;
  // Whether the pages may composite on a GPU (see render_policy.hpp).
  bool gpu = true;

  Impl(DesktopShell* o, const AssetTable& a, DesktopShellOptions opts)
      : owner(o), assets(a), options(std::move(opts)) {}

  // Runs `f` on the main thread and returns its result to the calling thread.
  template <class F>
  auto on_main(F&& f) -> decltype(f()) {
    // On the main thread the call is made directly: posting and then waiting here would block the
    // very loop that has to run the task.
    if (std::this_thread::get_id() == main_thread) return f();
    using R = decltype(f());
    std::packaged_task<R()> task(std::forward<F>(f));
    auto answer = task.get_future();
    owner->post([&task] { task(); });
    // Waits until the loop has run the task, so a call from another thread does not return while
    // the loop stands still. An exception thrown by `f` comes out here too.
    return answer.get();
  }

  // Takes the window out of use at once and destroys it from the loop, so a window can be
  // closed from inside one of its own callbacks (a page asking to close its window). From here on
  // the window is gone for every query, and its label is free for a new window: its page's
  // messages and its widget's events no longer reach the application under that label.
  void destroy_later(const std::string& label) {
    auto it = windows.find(label);
    if (it == windows.end()) return;
    // Moved out before the erase, so that the record survives for closing_windows, where
    // on_destroy finds it by its widget.
    std::unique_ptr<NativeWindow> window = std::move(it->second);
    windows.erase(it);
    webkit_user_content_manager_unregister_script_message_handler(
        webkit_web_view_get_user_content_manager(window->view), kBridgeHandlerName);
    GtkWidget* widget = window->window;
    // The extra reference keeps the widget's memory valid until the posted task runs, even if
    // something else destroys the window first.
    g_object_ref(widget);
    closing_windows.push_back(std::move(window));
    // Reported here and not from on_destroy, which finds the window in closing_windows and stays
    // silent, so the event goes out once.
    owner->notify_window_event(WindowEventKind::Destroyed, label);
    owner->post([widget] {
      gtk_widget_destroy(widget);
      g_object_unref(widget);
    });
  }

  NativeWindow* find(const std::string& label) {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  // The window in use under `label` when it is the one `widget` belongs to: a closing window's
  // late events must not be taken for those of a new window with the same label.
  NativeWindow* find(const std::string& label, GtkWidget* widget) {
    NativeWindow* window = find(label);
    return window && window->window == widget ? window : nullptr;
  }

  // Runs `f` on the window under `label`, or returns the no-window error. The lookup happens
  // inside the main-thread call, so no other task can close the window between finding it and
  // using it.
  template <class T, class F>
  ShellResult<T> with_window(const std::string& label, F&& f) {
    return on_main([&]() -> ShellResult<T> {
      NativeWindow* window = find(label);
      if (!window) return base::Err(no_window(label));
      // A void `f` has no value to wrap, so success is an empty result; otherwise the value of `f`
      // becomes the result.
      if constexpr (std::is_void_v<T>) {
        f(*window);
        return {};
      } else {
        return f(*window);
      }
    });
  }

  // Pages.

  static void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto asset = resolve_asset_request(self->assets, path ? path : "");
    if (!asset) {
      // A request has to be finished even when there is no file, or the page's load would stay
      // pending.
      GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path);
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto size = gssize(asset->bytes.size());
    // g_bytes_new copies the decoded file, so WebKit can read the stream after `asset` is gone at
    // the end of this function.
    GBytes* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    // The type goes into the header fields too: a page reads those (a fetched response's
    // "Content-Type", which WebAssembly needs to compile as the bytes arrive), and WebKit gives
    // an answer without them none. With header fields, WebKit also takes the type from them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", asset->content_type.c_str());
    if (asset->content_security_policy)
      soup_message_headers_append(headers, "Content-Security-Policy",
                                  asset->content_security_policy->c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // What a signal handler needs to find its window again. It carries the label and no window
  // pointer, since the record may be gone when a late event arrives.
  struct PageMessageTarget {
    Impl* impl;
    std::string label;
  };

  static void page_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           gpointer data) {
    auto* target = static_cast<PageMessageTarget*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // A page can post any JavaScript value; the bridge takes strings, and other kinds are dropped
    // without an answer.
    if (!jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    // The label comes from the connection and not from the message, so a page speaks under its own
    // window's label whatever it sends.
    target->impl->owner->handle_page_message(target->label, text);
    g_free(text);
  }

  // Serializes the message for the other overload. The temporary string lives until that call
  // returns, which is long enough because its text is copied into the script.
  void run_in_page(NativeWindow& window, const json::value& message) {
    run_in_page(window, {json::serialize(message)});
  }

  // The message's JSON text in pieces, joined into the script only.
  void run_in_page(NativeWindow& window, std::initializer_list<std::string_view> message_json) {
    // The leading test skips the call on a page that has not set up its bridge: a message sent too
    // early is lost without raising a script error.
    std::string script = "window.__wrenfoldBridge && window.__wrenfoldBridge.receive(";
    // Sizes the script for a single allocation; the 2 is for the closing bracket and semicolon.
    // The 59-character opening and a 100-byte message reserve 59 + 2 + 100 = 161.
    std::size_t size = script.size() + 2;
    for (auto piece : message_json) size += piece.size();
    script.reserve(size);
    for (auto piece : message_json) script.append(piece);
    script.append(");");
    webkit_web_view_evaluate_javascript(window.view, script.c_str(), gssize(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  // Windows.

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* target = static_cast<PageMessageTarget*>(data);
    Impl* self = target->impl;
    // TRUE stops the closing. With FALSE the window is destroyed, and on_destroy then does the
    // bookkeeping that destroy_later does for a close asked for in code.
    if (self->owner->keep_open_after_close_request(target->label)) return TRUE;
    return FALSE;  // GTK destroys the window
  }

  // Serves both ways a window can end: one already handed to closing_windows just leaves that
  // list, while one that GTK destroyed directly is removed from the map and reported here.
  static void on_destroy(GtkWidget* widget, gpointer data) {
    auto* target = static_cast<PageMessageTarget*>(data);
    Impl* self = target->impl;
    auto& closing = self->closing_windows;
    // Matched by widget, because a new window may already carry the same label.
    auto gone = std::find_if(closing.begin(), closing.end(),
                             [widget](const auto& window) { return window->window == widget; });
    if (gone != closing.end()) {
      closing.erase(gone);  // reported as destroyed when it was taken out of use
    } else {
      std::string label = target->label;
      // A widget found in neither place is being destroyed by the shell's destructor, which
      // empties both first. Returning here also keeps it from asking to quit.
      if (!self->find(label, widget)) return;
      self->windows.erase(label);
      self->owner->notify_window_event(WindowEventKind::Destroyed, label);
    }
    // A window still waiting to be destroyed counts as open, so when the last two are closed
    // together the loop stops only after the second is gone.
    if (self->windows.empty() && closing.empty() && self->owner->exit_allowed(std::nullopt))
      self->owner->quit(0);
  }

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    auto* target = static_cast<PageMessageTarget*>(data);
    NativeWindow* window = target->impl->find(target->label, widget);
    if (!window) return FALSE;
    // GTK sends one event for size and position alike, so the change is worked out from the stored
    // values. A window stored as 800x600 at 0,0 and now 800x600 at 10,0 counts as moved only.
    bool resized = event->width != window->width || event->height != window->height;
    bool moved = event->x != window->x || event->y != window->y;
    window->width = event->width;
    window->height = event->height;
    window->x = event->x;
    window->y = event->y;
    auto notify = [&](WindowEventKind kind, const char* name) {
      target->impl->owner->notify_window_event(kind, target->label);
      target->impl->run_in_page(
          *window, bridge_event_message(std::string("wrenfold://window/") + name, nullptr,
                                        target->label));
    };
    if (resized) notify(WindowEventKind::Resized, "resized");
    if (moved) notify(WindowEventKind::Moved, "moved");
    // FALSE lets GTK carry on with its own handling of the event.
    return FALSE;
  }

  // The desktop's light or dark preference: GTK's dark-variant setting, or a theme whose name
  // says it is dark.
  static bool system_prefers_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return false;
    gboolean prefer_dark = FALSE;
    gchar* theme_name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &theme_name, nullptr);
    // A substring test: a theme named Adwaita-dark counts as dark even while the dark-variant
    // setting is off.
    bool dark = prefer_dark || (theme_name && g_strrstr(theme_name, "-dark") != nullptr) ||
                (theme_name && g_strrstr(theme_name, ":dark") != nullptr);
    // g_object_get hands over a copy of the name, which has to be freed here; g_free accepts null.
    g_free(theme_name);
    return dark;
  }

  // Tells every page when the desktop switches between light and dark, so that pages following
  // the system theme (and the script PDF following the app theme) switch with it.
  static void on_system_theme(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->applying_theme) return;
    if (self->app_theme != AppTheme::System) {
      // The desktop changed its setting under a fixed theme: keep it for "system", stay fixed.
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &self->desktop_prefers_dark,
                   nullptr);
      self->apply_app_theme();
      return;
    }
    bool dark = system_prefers_dark();
    if (dark == self->system_dark) return;
    self->system_dark = dark;
    self->tell_pages_theme(dark);
  }

  // Each page gets its own window's label in the message. Closing windows have left the map and
  // are not told.
  void tell_pages_theme(bool dark) {
    for (auto& [label, window] : windows) {
      run_in_page(*window, bridge_event_message("wrenfold://window/theme-changed",
                                                boost::json::string(dark ? "dark" : "light"), label));
    }
  }

  // GTK's dark-variant setting is application-wide: every window, and every later one, takes it.
  void apply_app_theme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    // With System this puts back the setting remembered in desktop_prefers_dark, since a fixed
    // theme has overwritten it.
    gboolean dark = app_theme == AppTheme::Dark || (app_theme == AppTheme::System && desktop_prefers_dark);
    // g_object_set emits the notify signal before it returns, so a flag held around the call is
    // enough for on_system_theme to know the change as ours.
    applying_theme = true;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    applying_theme = false;
  }

  // Reads the desktop's values before any theme is fixed, so that those kept are the desktop's
  // own. The handlers carry this object as their data, and the destructor disconnects them by it.
  void watch_system_theme() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    system_dark = system_prefers_dark();
    g_object_get(settings, "gtk-application-prefer-dark-theme", &desktop_prefers_dark, nullptr);
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(on_system_theme), this);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_system_theme), this);
  }

  // Connected to both focus-in-event and focus-out-event, with event->in telling them apart.
  static gboolean on_focus(GtkWidget* widget, GdkEventFocus* event, gpointer data) {
    auto* target = static_cast<PageMessageTarget*>(data);
    NativeWindow* window = target->impl->find(target->label, widget);
    if (!window) return FALSE;
    window->focused = event->in;
    target->impl->owner->notify_window_event(
        event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused, target->label);
    return FALSE;
  }

  // Gives each connection its own boxed copy of the label, so that a handler does not depend on
  // the caller's string.
  template <class Callback, class Signal>
  void connect(gpointer instance, const char* signal, Signal handler, const std::string& label) {
    g_signal_connect_data(instance, signal, G_CALLBACK(handler),
                          new PageMessageTarget{this, label}, destroy_boxed<PageMessageTarget>,
                          GConnectFlags(0));
  }

  // The order of steps matters: scripts and the message handler go into the content manager before
  // the view exists, the record enters the map before a menu or page is loaded, and the window is
  // shown last.
  ShellResult<void> create(const WindowOptions& options) {
    if (windows.contains(options.label))
      return base::Err("A window with label " + options.label + " already exists");
    auto native = std::make_unique<NativeWindow>();
    // `native` is moved into the map further down, but the record itself stays at the same
    // address, so `w` remains good after that.
    NativeWindow& w = *native;
    w.label = options.label;
    w.decorated = options.decorations;
    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w.window), options.title.c_str());
    gtk_window_set_decorated(GTK_WINDOW(w.window), options.decorations);
    Size size = options.inner_size.value_or(Size{800, 600});
    gtk_window_set_default_size(GTK_WINDOW(w.window), int(size.width), int(size.height));
    if (options.min_inner_size) {
      GdkGeometry hints{};
      hints.min_width = int(options.min_inner_size->width);
      hints.min_height = int(options.min_inner_size->height);
      gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (options.position)
      gtk_window_move(GTK_WINDOW(w.window), int(options.position->x), int(options.position->y));
    w.accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(w.window), w.accelerators);
    w.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w.window), w.box);

    // One content manager per window, because its first script and its message handler carry this
    // window's label.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The JSON serializer quotes the label, so a quotation mark in it cannot break the script.
    // `this->options` reaches the shell's options, which the parameter hides.
    json::object info{{"label", options.label}, {"platform", this->options.platform}};
    std::string init = "window.__wrenfoldWindow = " + json::serialize(info) + ";";
    // Injected at document start, so that the page's first script can already read the label. Only
    // the top frame gets it.
    WebKitUserScript* script = webkit_user_script_new(
        init.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // The list is read once per window, so a script added later reaches only windows created after
    // it. These scripts run in all frames, unlike the one above.
    for (const auto& source : owner->initialization_scripts()) {
      WebKitUserScript* extra = webkit_user_script_new(
          source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, extra);
      webkit_user_script_unref(extra);
    }
    // The signal takes the handler's name as its detail. It is connected before the name is
    // registered, so that no message arrives unheard.
    std::string signal = std::string("script-message-received::") + kBridgeHandlerName;
    connect<void>(content, signal.c_str(), page_message, options.label);
    webkit_user_content_manager_register_script_message_handler(content, kBridgeHandlerName);
    // The context and the content manager can be given only while the view is constructed, hence
    // g_object_new. The context is what answers the asset scheme.
    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                          "user-content-manager", content, nullptr));
    g_object_unref(content);
    if (!gpu) {
      webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(w.view),
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    // Packed at the end, so that a menu bar packed later at the start still lands above the view.
    gtk_box_pack_end(GTK_BOX(w.box), GTK_WIDGET(w.view), TRUE, TRUE, 0);
    // Owner and label are captured by value: the callback stays with the view after `options` is
    // gone.
    catch_file_drops(GTK_WIDGET(w.view), [owner = owner, label = options.label](
                                             FileDragPhase phase, std::vector<std::string> paths, Position at) {
      owner->file_drag(label, phase, paths, at);
    });

    connect<void>(w.window, "delete-event", on_delete, options.label);
    connect<void>(w.window, "destroy", on_destroy, options.label);
    connect<void>(w.window, "configure-event", on_configure, options.label);
    connect<void>(w.window, "focus-in-event", on_focus, options.label);
    connect<void>(w.window, "focus-out-event", on_focus, options.label);

    // Entered before the menu and the page, because handlers find the window through this map, and
    // the failure path below relies on on_destroy to take the entry out again.
    windows.emplace(options.label, std::move(native));
    if (options.menu) {
      auto menu = install_menu(w, *options.menu);
      if (!menu) {
        // This runs on_destroy, which erases the record, so `w` must not be used afterwards.
        gtk_widget_destroy(w.window);
        return menu;
      }
    }
    // Requests are answered by path alone, so the host part is fixed. The page "index.html" is
    // asked for as the path "/index.html".
    std::string uri = std::string(kAssetScheme) + "://localhost/" + options.page;
    webkit_web_view_load_uri(w.view, uri.c_str());
    gtk_widget_show_all(w.window);
    return {};
  }

  // Menus.

  struct MenuActivation {
    Impl* impl;
    std::string label;
    // Either the application's own item id, or a predefined action that the shell carries out
    // itself.
    std::variant<std::string, PredefinedItem> action;
  };

  // The About box with the fields the application registered; the window title alone without.
  static void show_about(GtkWindow* parent, const std::shared_ptr<const AboutMetadata>& about) {
    GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    AboutMetadata fields = about ? *about : AboutMetadata{};
    // Fields that were not given are not passed on, so GTK leaves them out of the box.
    auto set = [dialog](const std::optional<std::string>& value, void (*setter)(GtkAboutDialog*, const gchar*)) {
      if (value) setter(dialog, value->c_str());
    };
    gtk_about_dialog_set_program_name(dialog, fields.name ? fields.name->c_str() : gtk_window_get_title(parent));
    set(fields.version, gtk_about_dialog_set_version);
    set(fields.comments, gtk_about_dialog_set_comments);
    set(fields.copyright, gtk_about_dialog_set_copyright);
    set(fields.license, gtk_about_dialog_set_license);
    set(fields.website, gtk_about_dialog_set_website);
    set(fields.website_label, gtk_about_dialog_set_website_label);
    set(fields.icon, gtk_about_dialog_set_logo_icon_name);
    if (fields.authors) {
      std::vector<const gchar*> names;
      for (const auto& author : *fields.authors) names.push_back(author.c_str());
      // GTK expects the list to end with null. The pointers borrow from `fields`, which outlives
      // the call.
      names.push_back(nullptr);
      gtk_about_dialog_set_authors(dialog, names.data());  // copies the texts
    }
    if (fields.credits) {
      const gchar* credits[] = {fields.credits->c_str(), nullptr};
      gtk_about_dialog_add_credit_section(dialog, "Credits", credits);
    }
    // Nothing waits for the box; its first response destroys it.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(GTK_WIDGET(dialog));
  }

  // An item with an id is passed to the application with its window's label, whether or not the
  // window is still open. A predefined item acts on the window itself and is dropped once that
  // window is gone.
  static void on_menu_activate(GtkMenuItem*, gpointer data) {
    auto* activation = static_cast<MenuActivation*>(data);
    Impl* self = activation->impl;
    if (auto* id = std::get_if<std::string>(&activation->action)) {
      self->owner->notify_menu_event(activation->label, *id);
      return;
    }
    NativeWindow* window = self->find(activation->label);
    if (!window) return;
    switch (std::get<PredefinedItem>(activation->action)) {
      case PredefinedItem::Cut:
        webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_CUT);
        break;
      case PredefinedItem::Copy:
        webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_COPY);
        break;
      case PredefinedItem::Paste:
        webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_PASTE);
        break;
      case PredefinedItem::SelectAll:
        webkit_web_view_execute_editing_command(window->view, WEBKIT_EDITING_COMMAND_SELECT_ALL);
        break;
      case PredefinedItem::Maximize:
        // Works as a toggle: a window already maximized goes back to its former size.
        if (gtk_window_is_maximized(GTK_WINDOW(window->window)))
          gtk_window_unmaximize(GTK_WINDOW(window->window));
        else
          gtk_window_maximize(GTK_WINDOW(window->window));
        break;
      case PredefinedItem::About:
        show_about(GTK_WINDOW(window->window), self->owner->state().state<const AboutMetadata>());
        break;
    }
  }

  // Boxes the action for one menu widget. The label is fixed here, so an item stays tied to the
  // window it was built for.
  void on_activate(GtkWidget* widget, const std::string& label,
                   std::variant<std::string, PredefinedItem> action) {
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_menu_activate),
                          new MenuActivation{this, label, std::move(action)},
                          destroy_boxed<MenuActivation>, GConnectFlags(0));
  }

  // Makes the widgets for one model entry, calling itself for the entries of a submenu. The result
  // is not yet in a menu: the caller appends it, and the container takes over its floating
  // reference.
  NativeNode build(NativeWindow& w, const MenuItem& item) {
    NativeNode node;
    if (const auto* plain = std::get_if<PlainItem>(&item.value)) {
      node.widget = gtk_menu_item_new_with_label(plain->text.c_str());
      gtk_widget_set_sensitive(node.widget, plain->enabled);
      if (plain->accelerator) {
        // An accelerator that cannot be translated or parsed leaves the item in place without a
        // shortcut.
        if (auto accel = gtk_accelerator(*plain->accelerator)) {
          guint key = 0;
          GdkModifierType modifiers{};
          gtk_accelerator_parse(accel->c_str(), &key, &modifiers);
          // Tested first, since gtk_widget_add_accelerator would bind the key to the menu item.
          if (key != 0 && is_page_owned_accelerator(*plain->accelerator)) {
            // Shown for the user, but the key stays with the page, which forwards it.
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(node.widget))), key,
                                      modifiers);
          } else if (key != 0) {
            gtk_widget_add_accelerator(node.widget, "activate", w.accelerators, key, modifiers,
                                       GTK_ACCEL_VISIBLE);
          }
        }
      }
      on_activate(node.widget, w.label, plain->id);
    } else if (const auto* submenu = std::get_if<Submenu>(&item.value)) {
      node.widget = gtk_menu_item_new_with_label(submenu->text.c_str());
      gtk_widget_set_sensitive(node.widget, submenu->enabled);
      node.menu = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(node.menu), w.accelerators);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(node.widget), node.menu);
      // Stored and appended in model order, which keeps the paths and the visible menu in step.
      for (const auto& child : submenu->items) {
        node.children.push_back(build(w, child));
        gtk_menu_shell_append(GTK_MENU_SHELL(node.menu), node.children.back().widget);
      }
    } else if (std::holds_alternative<Separator>(item.value)) {
      node.widget = gtk_separator_menu_item_new();
    } else {
      PredefinedItem kind = std::get<Predefined>(item.value).kind;
      node.widget = gtk_menu_item_new_with_label(predefined_item_name(kind));
      on_activate(node.widget, w.label, kind);
    }
    return node;
  }

  // Replaces the window's whole menu: the old bar is destroyed with its items, then the model copy
  // and the nodes are rebuilt together from `menu`.
  ShellResult<void> install_menu(NativeWindow& w, const Menu& menu) {
    if (w.menubar) gtk_widget_destroy(w.menubar);
    // The pointers in it died with the old bar.
    w.nodes.clear();
    w.menu = menu;
    w.menubar = gtk_menu_bar_new();
    for (const auto& item : menu) {
      w.nodes.push_back(build(w, item));
      gtk_menu_shell_append(GTK_MENU_SHELL(w.menubar), w.nodes.back().widget);
    }
    gtk_box_pack_start(GTK_BOX(w.box), w.menubar, FALSE, FALSE, 0);
    // New widgets start hidden, and the window may be on screen already.
    gtk_widget_show_all(w.menubar);
    return {};
  }

  // The window a dialog names, while it is open; else the focused one.
  GtkWindow* dialog_parent(const std::optional<std::string>& label = std::nullopt) {
    if (label)
      if (auto named = windows.find(*label); named != windows.end()) return GTK_WINDOW(named->second->window);
    for (auto& [_, window] : windows)
      if (window->focused) return GTK_WINDOW(window->window);
    // GTK accepts a null parent; the dialog then stands alone.
    return nullptr;
  }

  static void add_filters(GtkFileChooser* chooser, const FileDialog& dialog) {
    for (const auto& filter : dialog.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const auto& extension : filter.extensions) {
        // Patterns are case-sensitive; accept every letter case of the extension.
        std::string pattern = "*.";
        // Letters become two-letter sets and other characters stay as they are: the extension
        // "mp3" gives the pattern *.[mM][pP]3.
        for (unsigned char c : extension) {
          if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += char(g_ascii_tolower(c));
            pattern += char(g_ascii_toupper(c));
            pattern += ']';
          } else {
            pattern += char(c);
          }
        }
        gtk_file_filter_add_pattern(gtk_filter, pattern.c_str());
      }
      // The chooser takes over the filter's floating reference, so nothing is freed here.
      gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
  }
};

namespace {

// Every window's default icon: the application's own. A failure leaves windows without one.
void set_default_window_icon() {
  auto icon = default_window_icon();
  if (!icon) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  const bool written = loader && gdk_pixbuf_loader_write(loader, icon->png.data(), icon->png.size(), &error);
  // The loader has to be closed even after a failed write. The error pointer is then left out,
  // because the write's own error is still in it and must not be overwritten.
  const bool closed = loader && gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  // GTK takes its own reference to the picture, so the loader can be released below.
  if (written && closed) gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader));
  else spdlog::warn("{}{}", kIconLoadWarning, error ? error->message : "no PNG loader");
  if (error) g_error_free(error);
  if (loader) g_object_unref(loader);
}

}  // namespace

// gtk_init_check reports a missing display where gtk_init would end the program, so the caller
// gets an error. It must come before the constructor, which uses GTK and WebKit at once.
ShellResult<std::unique_ptr<DesktopShell>> DesktopShell::create(const AssetTable& assets,
                                                                DesktopShellOptions options) {
  if (!gtk_init_check(nullptr, nullptr)) return base::Err(std::string("Cannot open a display"));
  return std::unique_ptr<DesktopShell>(new DesktopShell(assets, std::move(options)));
}

// Sets up what the windows share. The context and the GPU flag must stand before the first window
// is made, since Impl::create reads both.
DesktopShell::DesktopShell(const AssetTable& assets, DesktopShellOptions options)
    : impl_(std::make_unique<Impl>(this, assets, std::move(options))) {
  impl_->context = webkit_web_context_new();
  impl_->gpu = has_gpu_render_node();
  // Overlay scrollbars fade in when a view scrolls and out again two seconds later, repainted
  // with every frame of the fade; drawn without compositing, each of those frames that also holds
  // a typed key's field is sent as one picture spanning the field and both scrollbars, and keys
  // typed then (into an editor opened a moment after the view scrolled to show another) fell
  // behind. Classic scrollbars stand still. With a GPU the fade is composited and cheap.
  if (!impl_->gpu) g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
  // The context keeps a bare pointer to Impl, so Impl must live until the context is released; the
  // destructor keeps that order.
  webkit_web_context_register_uri_scheme(impl_->context, kAssetScheme, Impl::serve_asset,
                                         impl_.get(), nullptr);
  // Secure and CORS-enabled, so module scripts, workers and WebAssembly load from it.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl_->context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
  impl_->watch_system_theme();
  set_default_window_icon();
}

// Theme handlers are disconnected and the window lists emptied before any widget goes. Pending
// events are then run while Impl still exists, so that tasks already posted find it alive, and the
// context is released last.
DesktopShell::~DesktopShell() {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_signal_handlers_disconnect_by_data(settings, impl_.get());
  // Taken out first, so that their destroy handlers find nothing left to report.
  auto windows = std::move(impl_->windows);
  impl_->windows.clear();
  impl_->closing_windows.clear();
  for (auto& [_, window] : windows)
    if (window->window) gtk_widget_destroy(window->window);
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  g_object_unref(impl_->context);
}

ShellResult<void> DesktopShell::create_window(const WindowOptions& options) {
  return impl_->on_main([&] { return impl_->create(options); });
}

// False from the moment closing begins, even while the widget still exists.
bool DesktopShell::has_window(const std::string& label) {
  return impl_->on_main([&] { return impl_->find(label) != nullptr; });
}

// Sorted by label, as the map is; windows on their way out are not listed.
std::vector<std::string> DesktopShell::window_labels() {
  return impl_->on_main([&] {
    std::vector<std::string> labels;
    for (const auto& [label, window] : impl_->windows)
      labels.push_back(label);
    return labels;
  });
}

// Asks the application first, as on_delete does for the window's close button. A refusal still
// returns success: the window stays open and no error is given. destroy_window skips the question.
ShellResult<void> DesktopShell::close_window(const std::string& label) {
  return impl_->on_main([&]() -> ShellResult<void> {
    NativeWindow* window = impl_->find(label);
    if (!window) return base::Err(no_window(label));
    if (keep_open_after_close_request(label)) return {};
    impl_->destroy_later(label);
    return {};
  });
}

ShellResult<void> DesktopShell::destroy_window(const std::string& label) {
  return impl_->with_window<void>(label, [&](NativeWindow&) { impl_->destroy_later(label); });
}

ShellResult<void> DesktopShell::set_title(const std::string& label, const std::string& title) {
  return impl_->with_window<void>(
      label, [&](NativeWindow& w) { gtk_window_set_title(GTK_WINDOW(w.window), title.c_str()); });
}

ShellResult<std::string> DesktopShell::title(const std::string& label) {
  return impl_->with_window<std::string>(label, [](NativeWindow& w) {
    const char* title = gtk_window_get_title(GTK_WINDOW(w.window));
    // GTK gives null for a window without a title, and a std::string must not be built from null.
    return std::string(title ? title : "");
  });
}

ShellResult<void> DesktopShell::focus(const std::string& label) {
  return impl_->with_window<void>(label,
                                  [](NativeWindow& w) { gtk_window_present(GTK_WINDOW(w.window)); });
}

ShellResult<bool> DesktopShell::is_focused(const std::string& label) {
  return impl_->with_window<bool>(
      label, [](NativeWindow& w) { return bool(gtk_window_is_active(GTK_WINDOW(w.window))); });
}

ShellResult<void> DesktopShell::set_maximized(const std::string& label, bool maximized) {
  return impl_->with_window<void>(label, [&](NativeWindow& w) {
    if (maximized) gtk_window_maximize(GTK_WINDOW(w.window));
    else gtk_window_unmaximize(GTK_WINDOW(w.window));
  });
}

ShellResult<bool> DesktopShell::is_maximized(const std::string& label) {
  return impl_->with_window<bool>(
      label, [](NativeWindow& w) { return bool(gtk_window_is_maximized(GTK_WINDOW(w.window))); });
}

ShellResult<void> DesktopShell::minimize(const std::string& label) {
  return impl_->with_window<void>(label,
                                  [](NativeWindow& w) { gtk_window_iconify(GTK_WINDOW(w.window)); });
}

void DesktopShell::set_app_theme(AppTheme theme) {
  impl_->on_main([&] {
    impl_->app_theme = theme;
    impl_->apply_app_theme();
    // Must follow apply_app_theme: read earlier, the setting would still be the fixed theme's.
    // Going from Dark to System on a light desktop, the setting first returns to FALSE, and `dark`
    // then comes out false unless the theme's name says otherwise.
    const bool dark = theme == AppTheme::Dark || (theme == AppTheme::System && Impl::system_prefers_dark());
    // Under a fixed theme the desktop's last value is kept and not replaced by the fixed one.
    impl_->system_dark = theme == AppTheme::System ? dark : impl_->system_dark;
    impl_->tell_pages_theme(dark);
  });
}

ShellResult<bool> DesktopShell::is_decorated(const std::string& label) {
  return impl_->with_window<bool>(label, [](NativeWindow& w) { return w.decorated; });
}

ShellResult<WindowState> DesktopShell::window_state(const std::string& label) {
  return impl_->with_window<WindowState>(label, [](NativeWindow& w) {
    GtkWindow* window = GTK_WINDOW(w.window);
    // Null until the widget is realized; the flags, the position and the frame then stay zero.
    GdkWindow* native = gtk_widget_get_window(w.window);
    const GdkWindowState flags = native ? gdk_window_get_state(native) : GdkWindowState(0);
    const double scale = gtk_widget_get_scale_factor(w.window);
    WindowState state;
    state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
    state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
    state.always_on_top = flags & GDK_WINDOW_STATE_ABOVE;
    state.visible = gtk_widget_get_visible(w.window);
    state.resizable = gtk_window_get_resizable(window);
    int x = 0, y = 0;
    if (native) gdk_window_get_origin(native, &x, &y);
    // GDK counts in application pixels, and the scale turns them into device pixels: an origin of
    // 100,50 at scale 2 is reported as 200,100.
    state.inner_position = {x * scale, y * scale};
    GdkRectangle frame{};
    if (native) gdk_window_get_frame_extents(native, &frame);
    state.outer_size = {frame.width * scale, frame.height * scale};
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    state.dark_theme = dark;
    return state;
  });
}

ShellResult<Position> DesktopShell::cursor_position() {
  return impl_->on_main([]() -> ShellResult<Position> {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // The display, the seat or the pointer may be missing; the first gap leads to this error.
    if (!pointer) return base::Err(std::string("The cursor position is not known"));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Position{double(x), double(y)};
  });
}

std::vector<MonitorArea> DesktopShell::monitors() {
  return impl_->on_main([] {
    std::vector<MonitorArea> areas;
    GdkDisplay* display = gdk_display_get_default();
    // Without a display the count is 0 and the list comes back empty.
    for (int i = 0, n = display ? gdk_display_get_n_monitors(display) : 0; i < n; ++i) {
      GdkRectangle r{};
      gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
      areas.push_back(MonitorArea{{double(r.x), double(r.y)}, {double(r.width), double(r.height)}});
    }
    return areas;
  });
}

ShellResult<WindowGeometry> DesktopShell::geometry(const std::string& label) {
  return impl_->with_window<WindowGeometry>(label, [](NativeWindow& w) {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
    double scale = gtk_widget_get_scale_factor(w.window);
    // The scale goes out with the numbers, so a caller can undo it: 800 by 600 at scale 2 gives
    // 1600 by 1200.
    return WindowGeometry{{x * scale, y * scale}, {width * scale, height * scale}, scale};
  });
}

ShellResult<void> DesktopShell::request_user_attention(const std::string& label) {
  return impl_->with_window<void>(
      label, [](NativeWindow& w) { gtk_window_set_urgency_hint(GTK_WINDOW(w.window), TRUE); });
}

ShellResult<void> DesktopShell::start_dragging(const std::string& label) {
  return impl_->with_window<void>(label, [](NativeWindow& w) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w.window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // With no pointer there is nothing to drag with, and the call still succeeds.
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The window manager takes over the move from here, as if button 1 had been pressed at this
    // point.
    gtk_window_begin_move_drag(GTK_WINDOW(w.window), 1, x, y, GDK_CURRENT_TIME);
  });
}

ShellResult<void> DesktopShell::set_window_menu(const std::string& label, const Menu& menu) {
  return impl_->on_main([&]() -> ShellResult<void> {
    NativeWindow* window = impl_->find(label);
    if (!window) return base::Err(no_window(label));
    return impl_->install_menu(*window, menu);
  });
}

ShellResult<Menu> DesktopShell::window_menu(const std::string& label) {
  return impl_->with_window<Menu>(label, [](NativeWindow& w) { return w.menu; });
}

ShellResult<void> DesktopShell::set_menu_item_text(const std::string& label, const MenuPath& path,
                                                   const std::string& text) {
  return impl_->on_main([&]() -> ShellResult<void> {
    NativeWindow* window = impl_->find(label);
    if (!window) return base::Err(no_window(label));
    // The model is changed first and its error returned, so a path it refuses never reaches the
    // widgets. node_at is then used without a null test, which relies on both trees having the
    // same shape.
    WF_TRY_VOID(set_item_text(window->menu, path, text));
    gtk_menu_item_set_label(GTK_MENU_ITEM(node_at(window->nodes, path)->widget), text.c_str());
    return {};
  });
}

ShellResult<void> DesktopShell::set_menu_item_enabled(const std::string& label,
                                                      const MenuPath& path, bool enabled) {
  return impl_->on_main([&]() -> ShellResult<void> {
    NativeWindow* window = impl_->find(label);
    if (!window) return base::Err(no_window(label));
    WF_TRY_VOID(set_item_enabled(window->menu, path, enabled));
    gtk_widget_set_sensitive(node_at(window->nodes, path)->widget, enabled);
    return {};
  });
}

ShellResult<void> DesktopShell::remove_menu_item(const std::string& label, const MenuPath& path) {
  return impl_->on_main([&]() -> ShellResult<void> {
    NativeWindow* window = impl_->find(label);
    if (!window) return base::Err(no_window(label));
    WF_TRY_VOID(remove_item(window->menu, path));
    // Cutting off the last index gives the parent: for {1, 0} that is {1}, whose children hold the
    // entry, and for {2} it is empty, meaning the top level. The path must hold at least one index
    // here.
    MenuPath parent_path(path.begin(), path.end() - 1);
    auto& siblings =
        parent_path.empty() ? window->nodes : node_at(window->nodes, parent_path)->children;
    // Destroyed before the erase, which drops the pointer to it. Later siblings then move down by
    // one, and their paths with them.
    gtk_widget_destroy(siblings[path.back()].widget);
    siblings.erase(siblings.begin() + std::ptrdiff_t(path.back()));
    return {};
  });
}

ShellResult<void> DesktopShell::append_menu_item(const std::string& label, const MenuPath& submenu,
                                                 const MenuItem& item) {
  return impl_->on_main([&]() -> ShellResult<void> {
    NativeWindow* window = impl_->find(label);
    if (!window) return base::Err(no_window(label));
    // A window without a menu gets an empty bar first, so that there is something to append to.
    if (!window->menubar) WF_TRY_VOID(impl_->install_menu(*window, {}));
    WF_TRY_VOID(append_item(window->menu, submenu, item));
    // An empty path means the menu bar itself; otherwise the entry goes to the end of the submenu
    // the path names.
    NativeNode* parent = submenu.empty() ? nullptr : node_at(window->nodes, submenu);
    auto& siblings = parent ? parent->children : window->nodes;
    siblings.push_back(impl_->build(*window, item));
    gtk_menu_shell_append(GTK_MENU_SHELL(parent ? parent->menu : window->menubar),
                          siblings.back().widget);
    gtk_widget_show_all(siblings.back().widget);
    return {};
  });
}

namespace {

// Puts a callback on the heap, so that it can travel through a signal's data pointer;
// destroy_boxed frees it with the connection.
template <class Done>
struct DialogDone {
  Done done;
};

}  // namespace

// Returns at once; the answer comes later, on the main thread, and `done` is called at most once.
// The dialog is copied into the task because the caller's may be gone by then.
void DesktopShell::show_choice(const MessageDialog& dialog, std::function<void(MessageAnswer)> done) {
  post([this, dialog, done = std::move(done)]() mutable {
    GtkMessageType type = dialog.kind == MessageKind::Error     ? GTK_MESSAGE_ERROR
                          : dialog.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                                                                : GTK_MESSAGE_INFO;
    // The message goes in through "%s", so that a percent sign in it is shown and not read as a
    // format.
    GtkWidget* box = gtk_message_dialog_new(impl_->dialog_parent(), GTK_DIALOG_DESTROY_WITH_PARENT,
                                            type, GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), dialog.title.c_str());
    if (dialog.buttons == MessageButtons::OkCancel)
      gtk_dialog_add_button(GTK_DIALOG(box), dialog.cancel_label.value_or("Cancel").c_str(),
                            GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), dialog.ok_label.value_or("OK").c_str(), GTK_RESPONSE_OK);
    using Holder = DialogDone<std::function<void(MessageAnswer)>>;
    g_signal_connect_data(
        box, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto& callback = static_cast<Holder*>(data)->done;
          // Closing the window or pressing Escape answers GTK_RESPONSE_DELETE_EVENT.
          const MessageAnswer answer = response == GTK_RESPONSE_OK       ? MessageAnswer::Ok
                                       : response == GTK_RESPONSE_CANCEL ? MessageAnswer::Cancel
                                                                         : MessageAnswer::Closed;
          // Taking the callback out before calling it leaves the holder empty, so a second
          // response finds nothing to call.
          if (callback) std::exchange(callback, nullptr)(answer);
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        new Holder{std::move(done)}, destroy_boxed<Holder>, GConnectFlags(0));
    gtk_widget_show_all(box);
  });
}

namespace {

GtkWidget* file_chooser(GtkWindow* parent, const FileDialog& dialog, GtkFileChooserAction action,
                        const char* accept) {
  GtkWidget* chooser = gtk_file_chooser_dialog_new(dialog.title.c_str(), parent, action, "Cancel",
                                                   GTK_RESPONSE_CANCEL, accept,
                                                   GTK_RESPONSE_ACCEPT, nullptr);
  return chooser;
}

// GTK hands over both the list and the names in it, so each is freed after copying. Nothing chosen
// gives an empty vector.
std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* f = files; f; f = f->next) {
    paths.emplace_back(static_cast<char*>(f->data));
    g_free(f->data);
  }
  g_slist_free(files);
  return paths;
}

}  // namespace

void DesktopShell::show_open_dialog(
    const FileDialog& dialog, std::function<void(std::optional<std::vector<std::string>>)> done) {
  post([this, dialog, done = std::move(done)]() mutable {
    GtkWidget* chooser =
        file_chooser(impl_->dialog_parent(dialog.parent), dialog, GTK_FILE_CHOOSER_ACTION_OPEN, "Open");
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), dialog.multiple);
    if (dialog.default_path)
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), dialog.default_path->c_str());
    Impl::add_filters(GTK_FILE_CHOOSER(chooser), dialog);
    using Holder = DialogDone<std::function<void(std::optional<std::vector<std::string>>)>>;
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto& callback = static_cast<Holder*>(data)->done;
          std::optional<std::vector<std::string>> paths;
          // Any response but ACCEPT, such as Cancel or closing the dialog, leaves `paths` unset,
          // which tells the caller that nothing was chosen.
          if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(d));
          if (callback) std::exchange(callback, nullptr)(std::move(paths));
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        new Holder{std::move(done)}, destroy_boxed<Holder>, GConnectFlags(0));
    gtk_widget_show_all(chooser);
  });
}

void DesktopShell::show_save_dialog(const FileDialog& dialog,
                                    std::function<void(std::optional<std::string>)> done) {
  post([this, dialog, done = std::move(done)]() mutable {
    GtkWidget* chooser =
        file_chooser(impl_->dialog_parent(dialog.parent), dialog, GTK_FILE_CHOOSER_ACTION_SAVE, "Save");
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    if (dialog.default_path) {
      gchar* folder = g_path_get_dirname(dialog.default_path->c_str());
      gchar* name = g_path_get_basename(dialog.default_path->c_str());
      // An existing folder is opened as it is, with no name filled in. Any other path is split:
      // "/shows/act1.txt" opens "/shows" and suggests "act1.txt".
      if (g_file_test(dialog.default_path->c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), dialog.default_path->c_str());
      } else {
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder);
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name);
      }
      g_free(folder);
      g_free(name);
    }
    Impl::add_filters(GTK_FILE_CHOOSER(chooser), dialog);
    using Holder = DialogDone<std::function<void(std::optional<std::string>)>>;
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
          auto& callback = static_cast<Holder*>(data)->done;
          std::optional<std::string> path;
          if (response == GTK_RESPONSE_ACCEPT) {
            auto paths = chosen_paths(GTK_FILE_CHOOSER(d));
            // An accepted dialog that yields no path answers the same as a cancelled one.
            if (!paths.empty()) path = paths.front();
          }
          if (callback) std::exchange(callback, nullptr)(std::move(path));
          gtk_widget_destroy(GTK_WIDGET(d));
        }),
        new Holder{std::move(done)}, destroy_boxed<Holder>, GConnectFlags(0));
    gtk_widget_show_all(chooser);
  });
}

int DesktopShell::run() {
  gtk_main();
  return impl_->exit_code;
}

// Queues the task and does not run it in place, even when called on the main thread. Default
// priority puts it ahead of ordinary idle work, and tasks run in the order they were posted.
void DesktopShell::post(std::function<void()> task) {
  // g_idle_add is the one GLib entry that any thread may call to reach the main loop.
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source makes the task run once; GLib then calls the notifier below, which
        // deletes it.
        return G_SOURCE_REMOVE;
      },
      boxed, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The window is looked up when the task runs, so a message to a window closed in the meantime is
// dropped.
void DesktopShell::deliver_to_page(const std::string& label, const json::value& message) {
  post([this, label, message] {
    if (NativeWindow* window = impl_->find(label)) impl_->run_in_page(*window, message);
  });
}

// The payload's text is shared with every other window it goes to; the page's message is made
// around it once, on the main thread.
void DesktopShell::deliver_event_text_to_page(const std::string& label, const std::string& event,
                                              const std::shared_ptr<const std::string>& payload_json) {
  post([this, label, event, payload_json] {
    NativeWindow* window = impl_->find(label);
    if (!window) return;
    const auto message = bridge_event_message_text(event, label);
    // The pieces are views into strings that live through this call, which joins them once.
    impl_->run_in_page(*window, {message.head, *payload_json, message.tail});
  });
}

void DesktopShell::quit(int code) {
  // Stored before the loop is stopped, because run returns it once gtk_main ends. The level test
  // is there because gtk_main_quit may be called only inside a running loop.
  impl_->exit_code = code;
  if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace wrenfold::shell
