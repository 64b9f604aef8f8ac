/*
 * Answers read-only window commands by looking the command key up in a table of small handlers. A
 * handler reads the live shell when it is called, turns what it finds into JSON and resolves the
 * responder, or rejects it with an error text. Handlers about the calling window take its label
 * from the invocation, while those about monitors, the pointer or the window list ignore it. The
 * table itself holds no window state, so answers are not cached between calls.
 */
#include "app/shell/window_queries.hpp"

#include <functional>
#include <map>
#include <string_view>

namespace wrenfold::shell {

namespace json = boost::json;

json::value position_json(const Position& position) {
  return json::object{{"x", position.x}, {"y", position.y}};
}
json::value size_json(const Size& size) { return json::object{{"width", size.width}, {"height", size.height}}; }

namespace {

// The shell knows monitors by their work areas in logical pixels, so these are given at scale 1.
json::value monitor_json(const MonitorArea& area) {
  // Size and work area carry the same numbers because the work area is all that is known of a
  // monitor. The name is sent as null so that the key is still present.
  return json::object{{"name", nullptr},
                      {"position", position_json(area.origin)},
                      {"size", size_json(area.size)},
                      {"workArea", json::object{{"position", position_json(area.origin)}, {"size", size_json(area.size)}}},
                      {"scaleFactor", 1.0}};
}

// The left and top edges belong to the area, the right and bottom ones do not. With areas starting
// at x = 0 and x = 1920, the first 1920 wide, the point x = 1920 falls in the second only, so
// neighbours never both claim a shared edge.
bool contains(const MonitorArea& area, double x, double y) {
  return x >= area.origin.x && y >= area.origin.y && x < area.origin.x + area.size.width &&
         y < area.origin.y + area.size.height;
}

// The first match in list order wins where areas overlap.
json::value monitor_at(const std::vector<MonitorArea>& monitors, double x, double y) {
  for (const auto& area : monitors)
    if (contains(area, x, y)) return monitor_json(area);
  // A point outside all areas is a valid question with the answer null, so the caller resolves it
  // and does not reject.
  return nullptr;
}

// A missing key or a value that is not a number counts as 0, so a call without arguments asks
// about the point (0, 0). Integers are accepted too: 5000 is read as 5000.0.
double number_arg(const json::object& args, std::string_view key) {
  const json::value* v = args.if_contains(key);
  return v && v->is_number() ? v->to_number<double>() : 0;
}

using Query = std::function<void(Shell&, const Invocation&, const CommandResponder&)>;

// A flag of the window's state.
Query state_flag(bool WindowState::*flag) {
  // Captures which member to read, not its value; the state is fetched on each call, so one
  // handler serves all windows and sees later changes.
  return [flag](Shell& shell, const Invocation& call, const CommandResponder& responder) {
    auto state = shell.window_state(call.window_label);
    if (!state) return responder.reject(state.error());
    responder.resolve(state.value().*flag);
  };
}

// True for every live window: no window of this application is ever made unclosable, unable to
// maximise or minimise, or disabled.
Query always_for_live_window() {
  // The label is still checked, so a window that has gone gets an error and not a true.
  return [](Shell& shell, const Invocation& call, const CommandResponder& responder) {
    if (!shell.has_window(call.window_label)) return responder.reject("Window not found: " + call.window_label);
    responder.resolve(true);
  };
}

// Rejects without looking at the shell or the label. The text is captured by value because the
// handler outlives this call.
Query mobile_only(std::string what) {
  return [what](Shell&, const Invocation&, const CommandResponder& responder) {
    responder.reject(what + " exists only on mobile platforms");
  };
}

// Built on the first call and kept until the program ends; the language makes that first
// construction safe across threads. The handlers are shared by all calls, so they must keep no
// state of their own between them.
const std::map<std::string, Query, std::less<>>& queries() {
  static const std::map<std::string, Query, std::less<>> table = {
      {"plugin:window|is_minimized", state_flag(&WindowState::minimized)},
      {"plugin:window|is_fullscreen", state_flag(&WindowState::fullscreen)},
      {"plugin:window|is_visible", state_flag(&WindowState::visible)},
      {"plugin:window|is_resizable", state_flag(&WindowState::resizable)},
      {"plugin:window|is_always_on_top", state_flag(&WindowState::always_on_top)},
      {"plugin:window|is_closable", always_for_live_window()},
      {"plugin:window|is_maximizable", always_for_live_window()},
      {"plugin:window|is_minimizable", always_for_live_window()},
      {"plugin:window|is_enabled", always_for_live_window()},
      {"plugin:window|theme",
       [](Shell& shell, const Invocation& call, const CommandResponder& responder) {
         // An unknown window is rejected here before the state is read; the other handlers that
         // read a window's state follow the same order.
         auto state = shell.window_state(call.window_label);
         if (!state) return responder.reject(state.error());
         responder.resolve(state->dark_theme ? "dark" : "light");
       }},
      {"plugin:window|inner_position",
       [](Shell& shell, const Invocation& call, const CommandResponder& responder) {
         auto state = shell.window_state(call.window_label);
         if (!state) return responder.reject(state.error());
         responder.resolve(position_json(state->inner_position));
       }},
      {"plugin:window|outer_size",
       [](Shell& shell, const Invocation& call, const CommandResponder& responder) {
         auto state = shell.window_state(call.window_label);
         if (!state) return responder.reject(state.error());
         responder.resolve(size_json(state->outer_size));
       }},
      {"plugin:window|get_all_windows",
       [](Shell& shell, const Invocation&, const CommandResponder& responder) {
         json::array labels;
         for (const auto& label : shell.window_labels()) labels.emplace_back(label);
         responder.resolve(std::move(labels));
       }},
      {"plugin:window|available_monitors",
       [](Shell& shell, const Invocation&, const CommandResponder& responder) {
         // With no monitors the answer is an empty array, not null.
         json::array all;
         for (const auto& area : shell.monitors()) all.push_back(monitor_json(area));
         responder.resolve(std::move(all));
       }},
      {"plugin:window|primary_monitor",
       [](Shell& shell, const Invocation&, const CommandResponder& responder) {
         auto monitors = shell.monitors();
         // The primary monitor is by convention the first of the shell's list, so the order of
         // that list matters. An empty list gives null, and testing for it first keeps front()
         // from being called on nothing.
         responder.resolve(monitors.empty() ? json::value(nullptr) : monitor_json(monitors.front()));
       }},
      {"plugin:window|current_monitor",
       [](Shell& shell, const Invocation& call, const CommandResponder& responder) {
         // The monitor under the window's centre, in logical pixels like the work areas.
         auto live = shell.geometry(call.window_label);
         if (!live) return responder.reject(live.error());
         // A scale of zero or less would make the divisions below meaningless, so it is replaced
         // by 1.
         const double scale = live->scale_factor > 0 ? live->scale_factor : 1;
         // Geometry is physical and the areas are logical, so the centre is found first and then
         // divided. At scale 2, a window at x = 3840 that is 800 wide has its centre at (3840 +
         // 400) / 2 = 2120.
         const double x = (live->outer_position.x + live->inner_size.width / 2) / scale;
         const double y = (live->outer_position.y + live->inner_size.height / 2) / scale;
         responder.resolve(monitor_at(shell.monitors(), x, y));
       }},
      {"plugin:window|monitor_from_point",
       [](Shell& shell, const Invocation& call, const CommandResponder& responder) {
         responder.resolve(monitor_at(shell.monitors(), number_arg(call.args, "x"), number_arg(call.args, "y")));
       }},
      {"plugin:window|cursor_position",
       [](Shell& shell, const Invocation&, const CommandResponder& responder) {
         auto at = shell.cursor_position();
         // Unlike a point without a monitor, an unknown pointer position is an error, passed on
         // with the shell's text.
         if (!at) return responder.reject(at.error());
         responder.resolve(position_json(*at));
       }},
      {"plugin:window|activity_name", mobile_only("An activity name")},
      {"plugin:window|scene_identifier", mobile_only("A scene identifier")},
  };
  return table;
}

}  // namespace

// True means the key was found and its handler has run, even if that handler rejected the call. On
// false the responder has not been touched, so the caller can still pass the call to something
// else.
bool answer_window_query(Shell& shell, const Invocation& invocation, const CommandResponder& responder) {
  auto it = queries().find(invocation.command);
  if (it == queries().end()) return false;
  it->second(shell, invocation, responder);
  return true;
}

}  // namespace wrenfold::shell
