// Settings, the application's own commands, links and global windows. A repair of ours: the
// documentation window opened at a stored geometry is kept at least partly on a connected
// monitor (keep_partly_on_monitors), not put at the stored place as it is: a monitor unplugged
// since the geometry was stored would open the window where nobody can reach it, and a
// frameless window cannot be dragged back from there.
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <vector>

#include "app/commands/command_table.hpp"
#include "app/commands/documentation_window.hpp"
#include "app/logging/log_setup.hpp"
#include "app/files/settings_store/user_settings_keys.hpp"
#include "app/state/global_state_actor.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using asio::awaitable;

namespace {

// The settings accessors' view of the shell, for one call.
class CallSettings final : public SettingsHost {
 public:
  // Keeps a reference to the app but a copy of the window label, so the object must not outlive
  // the call whose shared pointer holds the app; the handlers below build it as a local and drop
  // it on return.
  explicit CallSettings(const CommandCall& call) : app_(*call.app), label_(call.window_label) {}
  base::Result<std::shared_ptr<SettingsStore>, std::string> open_store() override { return app_.open_store(); }
  void store_error(const std::string& error) override { app_.store_error(error); }
  void apply_theme(UserThemePreference theme) override { app_.apply_theme(theme); }
  // Goes to the calling window alone, by the label taken from the call, not to every window as the
  // plain emit does.
  void emit_to_caller(std::string_view event, const json::value& payload) override {
    app_.shell.emit_to(label_, std::string(event), payload);
  }

 private:
  App& app_;
  std::string label_;
};

// Keeps "no value" and "empty text" apart for the page: nullopt becomes null, an empty string
// stays "".
json::value optional_text(const std::optional<std::string>& text) {
  return text ? json::value(*text) : json::value(nullptr);
}

// Groups the system's flat list by interface name. getifaddrs gives one entry per address, so a
// name with an IPv4 and an IPv6 address comes up at least twice and must end as one object holding
// both lists.
CommandResult get_available_hosting_interfaces(CommandCall&) {
  json::array interfaces;
  ifaddrs* list = nullptr;
  // A host whose interfaces cannot be listed offers none to host on; that is no error.
  if (::getifaddrs(&list) != 0) return json::value(std::move(interfaces));
  // The map sorts by name, so this vector alone keeps the order in which the system first listed
  // the interfaces.
  std::vector<std::string> order;
  std::map<std::string, std::pair<json::array, json::array>> addresses;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    std::string name = entry->ifa_name;
    // Must run before the lookup below, which creates the map entry: entries lo, eth0, lo give the
    // order lo, eth0.
    if (!addresses.contains(name)) order.push_back(name);
    auto& [v4, v6] = addresses[name];
    // An entry may carry no address. Its name is already recorded, so such an interface is still
    // reported, with empty lists unless another entry fills them; the same holds for address
    // families other than the two below.
    if (!entry->ifa_addr) continue;
    // Sized for the longer IPv6 text, so it serves both branches.
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
      v4.emplace_back(text);
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr, text, sizeof text);
      v6.emplace_back(text);
    }
  }
  ::freeifaddrs(list);
  // Works after the list is freed because the names and address texts were copied out of it.
  for (const auto& name : order)
    interfaces.push_back(json::object{{"name", name}, {"ipv4Addrs", addresses[name].first}, {"ipv6Addrs", addresses[name].second}});
  return json::value(std::move(interfaces));
}

// The level is read before the message, so a call lacking both is rejected for "level".
CommandResult log_frontend_command(CommandCall& call) {
  Args args(call);
  WF_TRY(auto level, args.required<std::string>("level", decode_text));
  WF_TRY(auto message, args.required<std::string>("message", decode_text));
  logging::log_frontend(level, message);
  return ok_null();
}

awaitable<CommandResult> report_error(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto message, args.required<std::string>("message", decode_text));
  call.app->error_message(message);
  co_return ok_null();
}

// The request to exit is sent from a spawned task, so its failure cannot reach the caller: the
// command answers null either way and a failed send goes to the app's error message.
CommandResult restart_app(CommandCall& call) {
  auto app = call.app;
  app->spawn([app]() -> awaitable<void> {
    auto global = app->global();
    // With no global actor a "not running" error stands in for the send, so both cases share the
    // one check below.
    auto sent = global ? global->tell(RequestAppExit{true})
                       : base::Result<void, actor::ActorSendError>(base::Err(actor::ActorSendError::not_running()));
    if (!sent) app->error_message(sent.error().text);
    co_return;
  });
  return ok_null();
}

// Toggles the window's maximized state. If the state cannot be read it counts as not maximized, so
// the window is then maximized; the outcome of the change is ignored and the page gets null.
CommandResult title_bar_double_click(CommandCall& call) {
  auto& shell = call.app->shell;
  auto maximized = shell.is_maximized(call.window_label);
  (void)shell.set_maximized(call.window_label, !(maximized && *maximized));
  return ok_null();
}

// Keeps at most one documentation window, found by its fixed label. The page is decoded first, so
// an unknown one rejects the call before any window is focused or created.
awaitable<CommandResult> open_documentation_window(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto page, args.optional<DocumentationWindowPages>("documentationType", decode_documentation_page));
  auto& shell = call.app->shell;
  if (shell.has_window("Documentation")) {
    (void)shell.focus("Documentation");
    // An open window has already loaded its address, so the page reaches it as an event instead of
    // a fragment. Without a page the window is only focused and keeps what it shows.
    if (page) shell.emit(FrontendEvent::OpenDocumentation, json::value(json::string_view(documentation_page_name(*page))));
    co_return ok_null();
  }
  shell::WindowOptions options;
  options.label = "Documentation";
  options.page = "documentation.html";
  options.title = "Documentation";
  // Stands only when no stored geometry is read below; the position is then left unset too.
  options.inner_size = shell::Size{500, 500};
  options.min_inner_size = shell::Size{300, 300};
  options.decorations = false;
  std::optional<std::string> topic;
  if (page) topic = std::string(documentation_page_name(*page));
  // The geometry first, then the last topic: an unreadable settings file is reported once for
  // each read that meets it.
  if (auto geometry = read_documentation_window_geometry(*call.app)) {
    // Raises a stored size to the minimum of 300 on each side: 120 by 900 opens as 300 by 900. It
    // has to be set before the position, whose monitor check uses this final size rather than the
    // stored one.
    options.inner_size = shell::Size{std::max(double(geometry->width), 300.0), std::max(double(geometry->height), 300.0)};
    options.position = shell::keep_partly_on_monitors(shell::Position{double(geometry->x), double(geometry->y)},
                                                      *options.inner_size, shell.monitors());
  }
  // A page named by the call wins, and the stored one is then not even read.
  if (!topic) topic = read_documentation_last_page(*call.app);
  // The topic travels as the fragment after "documentation.html#"; with neither a named nor a
  // stored page the address stays bare.
  if (topic) options.page += "#" + *topic;
  if (auto built = shell.create_window(options); !built) co_return failed(built.error());
  co_return ok_null();
}

// Focuses the open window or creates it, as for the documentation, but reads no stored geometry
// and sets only a minimum size.
awaitable<CommandResult> open_acknowledgements_window(CommandCall call) {
  auto& shell = call.app->shell;
  if (shell.has_window("Acknowledgements")) {
    (void)shell.focus("Acknowledgements");
    co_return ok_null();
  }
  shell::WindowOptions options;
  options.label = "Acknowledgements";
  options.page = "acknowledgements.html";
  options.title = "Wrenfold - Acknowledgements & Legal";
  options.min_inner_size = shell::Size{800, 500};
  if (auto built = shell.create_window(options); !built) co_return failed(built.error());
  co_return ok_null();
}

// Shared by the two link commands. It takes references into a coroutine, which holds only because
// both callers await it at once, while their own frames keep the call and the address alive.
awaitable<CommandResult> open_link(App& app, const std::string& url) {
  // The opener is a callable that may be unset; calling it without this test would fail inside the
  // command.
  if (!app.open_url) co_return failed("No link opener is available");
  auto opened = app.open_url(url);
  if (!opened) co_return failed(opened.error());
  co_return ok_null();
}

awaitable<CommandResult> open_external_url(CommandCall call) {
  Args args(call);
  WF_CO_TRY(auto url, args.required<std::string>("url", decode_text));
  if (!url.starts_with("http://") && !url.starts_with("https://") && !url.starts_with("mailto:"))
    co_return failed("Only http, https, and mailto links can be opened");
  co_return co_await open_link(*call.app, url);
}

}  // namespace

// Enters each body under the name pages call it by. The SyncBody or AsyncBody wrapper selects the
// variant's alternative, and assigning to a name already in the table replaces its body.
void add_app_commands(CommandTable& t) {
  t["is_debug"] = SyncBody([](CommandCall&) -> CommandResult { return json::value(false); });
  t["get_available_hosting_interfaces"] = SyncBody(get_available_hosting_interfaces);
  t["log_frontend"] = SyncBody(log_frontend_command);
  t["report_error"] = AsyncBody(report_error);
  t["restart_app"] = SyncBody(restart_app);
  t["title_bar_double_click"] = SyncBody(title_bar_double_click);
  t["open_documentation_window_command"] = AsyncBody(open_documentation_window);
  t["open_acknowledgements_window_command"] = AsyncBody(open_acknowledgements_window);
  t["open_external_url_command"] = AsyncBody(open_external_url);
  // Skips the prefix check, since the address comes from the app's configuration and not from the
  // page.
  t["open_website_command"] = AsyncBody([](CommandCall c) -> awaitable<CommandResult> {
    co_return co_await open_link(*c.app, c.app->config.website);
  });

  t["get_theme_value"] = SyncBody([](CommandCall& c) -> CommandResult {
    CallSettings host(c);
    return json::value(json::string_view(theme_preference_name(get_theme_value(host))));
  });
  // The argument is decoded before the setter runs, so a bad theme changes nothing. The answer is
  // the theme the setter returns, not an echo of the argument; the other setters that return a
  // value do the same.
  t["set_theme_value"] = SyncBody([](CommandCall& c) -> CommandResult {
    WF_TRY(auto theme, Args(c).required<UserThemePreference>("systemTheme", decode_theme));
    CallSettings host(c);
    return json::value(json::string_view(theme_preference_name(set_theme_value(host, theme))));
  });
  t["get_pdf_content_theme_value"] = SyncBody([](CommandCall& c) -> CommandResult {
    CallSettings host(c);
    return json::value(json::string_view(theme_preference_name(get_pdf_content_theme_value(host))));
  });
  t["set_pdf_content_theme_value"] = SyncBody([](CommandCall& c) -> CommandResult {
    WF_TRY(auto theme, Args(c).required<PdfContentThemePreference>("pdfContentTheme", decode_pdf_theme));
    CallSettings host(c);
    return json::value(json::string_view(theme_preference_name(set_pdf_content_theme_value(host, theme))));
  });
  t["get_username_command"] = SyncBody([](CommandCall& c) -> CommandResult {
    CallSettings host(c);
    return optional_text(get_username_command(host));
  });
  // The argument is optional: null and an absent key both reach the setter as nullopt, while a
  // value that is not text rejects the call.
  t["set_username_command"] = SyncBody([](CommandCall& c) -> CommandResult {
    WF_TRY(auto name, Args(c).optional<std::string>("username", decode_text));
    CallSettings host(c);
    return optional_text(set_username_command(host, name));
  });
  t["get_autoupdate"] = SyncBody([](CommandCall& c) -> CommandResult {
    CallSettings host(c);
    return json::value(get_autoupdate(host));
  });
  t["set_autoupdate"] = SyncBody([](CommandCall& c) -> CommandResult {
    WF_TRY(auto on, Args(c).required<bool>("autoUpdate", decode_bool));
    CallSettings host(c);
    return json::value(set_autoupdate(host, on));
  });
  // Stores the page that open_documentation_window falls back on when a call names none. Unlike
  // the setters above it answers null.
  t["set_documentation_last_page_command"] = SyncBody([](CommandCall& c) -> CommandResult {
    WF_TRY(auto page, Args(c).required<DocumentationWindowPages>("page", decode_documentation_page));
    CallSettings host(c);
    set_documentation_last_page_command(host, page);
    return ok_null();
  });
}

}  // namespace wrenfold::app
