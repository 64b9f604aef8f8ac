// The session dispatcher: reads and checks each action's positional arguments, then applies it.
#include <array>
#include <functional>

#include "common/transforms/argument_readers.hpp"
#include "common/transforms/object_helpers.hpp"
#include "common/transforms/session_transforms.hpp"

namespace wrenfold::transforms {

using boost::json::value;
// The table's own names, and the session transforms it calls, stay out of the files compiled
// beside this one.
namespace session_dispatch {
namespace {

using namespace session_state;

// A missing argument and one of the wrong kind give the same message, built from name, such as
// "timerId must be a string".
base::Result<std::string, std::string> string_arg(const Arguments& args, std::size_t index, std::string_view name) {
  const auto* arg = argument_at(args, index);
  if (arg == nullptr || !arg->is_string()) return fail(std::string(name) + " must be a string");
  return std::string(arg->get_string());
}

// Any JSON number kind is accepted, integers included, and becomes a double; numeric text such as
// "12" is refused.
base::Result<double, std::string> number_arg(const Arguments& args, std::size_t index, std::string_view name) {
  double number = 0;
  const auto* arg = argument_at(args, index);
  if (arg == nullptr || !helpers::number_as_double(*arg, number)) return fail(std::string(name) + " must be a number");
  return number;
}

base::Result<StringList, std::string> list_arg(const Arguments& args, std::size_t index, std::string_view name) {
  auto list = string_list_arg(args, index);
  // The message is made here because string_list_arg is not told the argument's name.
  if (!list) return fail(std::string(name) + " must be a string list");
  return std::move(*list);
}

// Never reports an error: a missing, null or non-string username counts as no username, which the
// selection transforms map to the default user's entry.
OptionalUser optional_username_arg(const Arguments& args, std::size_t index) {
  const auto* arg = argument_at(args, index);
  if (arg == nullptr || !arg->is_string()) return std::nullopt;
  return std::string(arg->get_string());
}

using Action = std::function<Status(value&, const Arguments&)>;

// Shared by the three timer actions that take an id and one time. time_name only feeds the error
// text, and apply makes the change. With arguments "t1" and 1200, startTimer ends in
// start_timer_transform(state, "t1", 1200).
Status timer_with_time(value& state, const Arguments& args, std::string_view time_name,
                       void (*apply)(value&, std::string_view, double)) {
  WF_TRY(auto timer_id, string_arg(args, 0, "timerId"));
  // Both arguments are read before apply runs, so a bad time leaves the state unchanged.
  WF_TRY(double time, number_arg(args, 1, time_name));
  apply(state, timer_id, time);
  return {};
}

// Builds a table entry's function from a mode and a transform, so the edit and performance actions
// share one argument reader.
Action selection_list_action(SelectionMode mode,
                             void (*apply)(value&, SelectionMode, const IdList&, const OptionalUser&)) {
  // mode and apply are captured by value because the returned action outlives this call.
  return [mode, apply](value& state, const Arguments& args) -> Status {
    WF_TRY(auto ids, list_arg(args, 0, "cueIds"));
    apply(state, mode, ids, optional_username_arg(args, 1));
    return {};
  };
}

// Takes a single id string where the list actions take a list, so a one-element list is refused.
Action toggle_action(SelectionMode mode) {
  return [mode](value& state, const Arguments& args) -> Status {
    WF_TRY(auto id, string_arg(args, 0, "cueId"));
    toggle_select_cue_transform(state, mode, id, optional_username_arg(args, 1));
    return {};
  };
}

// name and arguments are views and need text that outlives the table, as string literals do.
struct NamedAction {
  std::string_view name;
  std::string_view arguments;  // as help lists them
  Action run;
};

const std::vector<NamedAction>& session_actions() {
  // Built on the first call and reused from then on; C++ guarantees that the initialisation
  // happens once even with several threads. Names must be unique, since the dispatcher stops at
  // the first match.
  static const std::vector<NamedAction> actions = {
      {"startTimer", "timerId, startTime", [](value& s, const Arguments& a) { return timer_with_time(s, a, "startTime", start_timer_transform); }},
      {"stopTimer", "timerId, pauseTime", [](value& s, const Arguments& a) { return timer_with_time(s, a, "pauseTime", stop_timer_transform); }},
      {"resetTimer", "timerId, resetTime", [](value& s, const Arguments& a) { return timer_with_time(s, a, "resetTime", reset_timer_transform); }},
      {"setTimerTime", "timerId, startTime, stashedTime",
       [](value& s, const Arguments& a) -> Status {
         WF_TRY(auto timer_id, string_arg(a, 0, "timerId"));
         WF_TRY(double start, number_arg(a, 1, "startTime"));
         WF_TRY(double stashed, number_arg(a, 2, "stashedTime"));
         set_timer_time_transform(s, timer_id, start, stashed);
         return {};
       }},
      {"setTimerRuntime", "timerId, runtime",
       [](value& s, const Arguments& a) -> Status {
         WF_TRY(auto timer_id, string_arg(a, 0, "timerId"));
         const auto* runtime = argument_at(a, 1);
         if (runtime == nullptr) return fail("runtime must be an object");
         set_timer_runtime_transform(s, timer_id, *runtime);
         return {};
       }},
      {"deleteTimerRuntime", "timerId",
       [](value& s, const Arguments& a) -> Status {
         WF_TRY(auto timer_id, string_arg(a, 0, "timerId"));
         delete_timer_runtime_transform(s, timer_id);
         return {};
       }},
      {"stopAndResetAllTimers", "resetTime",
       [](value& s, const Arguments& a) -> Status {
         WF_TRY(double time, number_arg(a, 0, "resetTime"));
         stop_and_reset_all_timers_transform(s, time);
         return {};
       }},
      {"setCueStandbyState", "cueIds, standbyState (ready, standby or complete)",
       [](value& s, const Arguments& a) -> Status {
         WF_TRY(auto ids, list_arg(a, 0, "cueIds"));
         const auto* arg = argument_at(a, 1);
         // A missing or non-string state is turned away by the same test as an unlisted word. The
         // view borrows from the arguments, which stay alive through the call below.
         const std::string_view standby = arg && arg->is_string() ? std::string_view(arg->get_string()) : "";
         // set_cue_standby_state_transform stores the word without checking it, so this is where
         // other words, "Ready" with a capital included, are stopped.
         if (standby != "ready" && standby != "standby" && standby != "complete") {
           return fail("invalid cue standby state: " + std::string(standby));
         }
         set_cue_standby_state_transform(s, ids, standby);
         return {};
       }},
      {"deleteCueStandbyStates", "cueIds",
       [](value& s, const Arguments& a) -> Status {
         WF_TRY(auto ids, list_arg(a, 0, "cueIds"));
         delete_cue_standby_states(s, ids);
         return {};
       }},
      {"pruneCueReferences", "validCueIds",
       [](value& s, const Arguments& a) -> Status {
         // The ids are those to keep, not those to remove.
         WF_TRY(auto ids, list_arg(a, 0, "validCueIds"));
         prune_cue_references_transform(s, ids);
         return {};
       }},
      {"setSelectedCuesEdit", "cueIds, [username]", selection_list_action(SelectionMode::edit, set_selected_cues_transform)},
      {"setSelectedCuesPerformance", "cueIds, [username]", selection_list_action(SelectionMode::performance, set_selected_cues_transform)},
      {"deselectCuesEdit", "cueIds, [username]", selection_list_action(SelectionMode::edit, deselect_cues_transform)},
      {"deselectCuesPerformance", "cueIds, [username]", selection_list_action(SelectionMode::performance, deselect_cues_transform)},
      {"deselectAllCuesExceptEdit", "cueIds, [username]", selection_list_action(SelectionMode::edit, deselect_all_cues_except_transform)},
      {"deselectAllCuesExceptPerformance", "cueIds, [username]",
       selection_list_action(SelectionMode::performance, deselect_all_cues_except_transform)},
      {"toggleSelectCueEdit", "cueId, [username]", toggle_action(SelectionMode::edit)},
      {"toggleSelectCuePerformance", "cueId, [username]", toggle_action(SelectionMode::performance)},
      {"clearAllCueSelections", "[username]",
       [](value& s, const Arguments& a) -> Status {
         // The one argument is optional, so this action has no argument error to report.
         clear_all_cue_selections_transform(s, optional_username_arg(a, 0));
         return {};
       }},
      {"ensureActiveSessionSelections", "[username]",
       [](value& s, const Arguments& a) -> Status {
         ensure_selection_maps(s, optional_username_arg(a, 0));
         return {};
       }},
  };
  return actions;
}

}  // namespace
}  // namespace session_dispatch

// state is taken by value, changed in place by the chosen action and then returned. On failure
// only the error goes back, and this value is dropped with whatever was done to it.
TransformResult dispatch_session_transform(value state, std::string_view action, const Arguments& args) {
  for (const auto& named : session_dispatch::session_actions()) {
    if (named.name != action) continue;
    WF_TRY_VOID(named.run(state, args));
    return state;
  }
  // Reached only when no name matched exactly, as a match returns from inside the loop.
  return fail("unknown session transform: " + std::string(action));
}

std::vector<TransformAction> session_transform_actions() {
  std::vector<TransformAction> listed;
  // Taken from the same table the dispatcher searches, so a new entry there is listed without
  // further change.
  for (const auto& named : session_dispatch::session_actions()) listed.push_back({named.name, named.arguments});
  return listed;
}

}  // namespace wrenfold::transforms
