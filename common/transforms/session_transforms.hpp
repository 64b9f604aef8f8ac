// Named edits of the session document's JSON value: timer runtimes, per-user cue selections,
// cue standby states and pruning.
//
//   auto r = dispatch_session_transform(std::move(session), "stopTimer",
//                                       boost::json::array{timer_id, 4000});
//   // r: the session with the timer's stashedTime grown by 4000 - startTime, or an error text
//   // such as "pauseTime must be a number" or "unknown session transform: StopTimer".
//
// Times are milliseconds given by the caller (nothing here reads a clock); times that come
// from an argument or are computed are written as floating-point numbers, the fixed zeros as
// integers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/transforms/transform_result.hpp"

namespace wrenfold::transforms {

TransformResult dispatch_session_transform(boost::json::value state, std::string_view action,
                                           const Arguments& args);

namespace session_state {

inline constexpr std::string_view kDefaultTimerId = "00000000-0000-4000-8000-000000000001";
inline constexpr std::string_view kDefaultUserKey = "__default__";

boost::json::value default_timer_state();
boost::json::value timers_default_seed();
void ensure_timers_state(boost::json::value& state);
// The timer's record, created with the defaults when missing; nullptr when the session's
// shape leaves no place for it (a `root` or `timers` that is not an object).
boost::json::value* ensure_timer_state(boost::json::value& state, std::string_view timer_id);

void start_timer_transform(boost::json::value& state, std::string_view timer_id, double start_time);
void stop_timer_transform(boost::json::value& state, std::string_view timer_id, double pause_time);
void reset_timer_transform(boost::json::value& state, std::string_view timer_id, double reset_time);
void set_timer_time_transform(boost::json::value& state, std::string_view timer_id, double start_time,
                              double stashed_time);
void set_timer_runtime_transform(boost::json::value& state, std::string_view timer_id,
                                 const boost::json::value& runtime);
void delete_timer_runtime_transform(boost::json::value& state, std::string_view timer_id);
void stop_and_reset_all_timers_transform(boost::json::value& state, double reset_time);

// Which of the two per-user selections an operation works on.
enum class SelectionMode { edit, performance };
using OptionalUser = std::optional<std::string>;
using IdList = std::vector<std::string>;

// "__default__" for an absent, empty or all-white-space name; the name exactly otherwise.
std::string user_key(const OptionalUser& username);
void ensure_selection_maps(boost::json::value& state, const OptionalUser& username);
void set_selected_cues_transform(boost::json::value& state, SelectionMode mode, const IdList& ids,
                                 const OptionalUser& username);
void toggle_select_cue_transform(boost::json::value& state, SelectionMode mode, std::string_view id,
                                 const OptionalUser& username);
void deselect_cues_transform(boost::json::value& state, SelectionMode mode, const IdList& ids,
                             const OptionalUser& username);
void deselect_all_cues_except_transform(boost::json::value& state, SelectionMode mode, const IdList& keep,
                                        const OptionalUser& username);
void clear_all_cue_selections_transform(boost::json::value& state, const OptionalUser& username);
void set_cue_standby_state_transform(boost::json::value& state, const IdList& ids, std::string_view standby);
void delete_cue_standby_states(boost::json::value& state, const IdList& ids);
void prune_cue_references_transform(boost::json::value& state, const IdList& valid_ids);

}  // namespace session_state
// The actions this dispatcher knows, in its order.
std::vector<TransformAction> session_transform_actions();

}  // namespace wrenfold::transforms
