/*
 * Edits the timer records under root.timers of the session value, in place. A record holds whether
 * the timer runs, the time of its last start and the time stashed by earlier runs; stopping folds
 * the current run into the stash. The start, stop, reset and set edits go through
 * ensure_timer_state, which builds the missing levels from the defaults, so an edit of an unknown
 * timer creates it. Deleting creates nothing. When the session's shape leaves no place for a
 * record, the edits do nothing.
 */
#include <cmath>
#include <vector>

#include <boost/json/object.hpp>

#include "common/transforms/object_helpers.hpp"
#include "common/transforms/session_transforms.hpp"

namespace wrenfold::transforms::session_state {

using boost::json::value;
using helpers::obj_ensure;
using helpers::obj_get;
using helpers::obj_get_mut;
using helpers::obj_set;

namespace {

// The integer zero of fresh and reset records (an unsigned integer, as the reader makes it).
value integer_zero() { return value(std::uint64_t{0}); }

// A computed time; one that is not finite is written as null.
value time_value(double ms) { return std::isfinite(ms) ? value(ms) : value(nullptr); }

// A missing field counts as 0, so a record without stashedTime is treated as one that has stashed
// nothing.
double time_field(const value& record, std::string_view key) {
  double ms = 0;
  if (const auto* field = obj_get(record, key)) helpers::number_as_double(*field, ms);
  return ms;
}

}  // namespace

value default_timer_state() {
  boost::json::object record;
  record["running"] = false;
  record["startTime"] = integer_zero();
  record["stashedTime"] = integer_zero();
  return record;
}

value timers_default_seed() {
  boost::json::object timers;
  timers[kDefaultTimerId] = default_timer_state();
  return timers;
}

// A missing or null root is replaced by one holding the seed. Timers that are already there stay
// as they are, so the default timer is not added to an existing map that lacks it.
void ensure_timers_state(value& state) {
  const auto* root = helpers::non_null_member(state, "root");
  if (root == nullptr) {
    boost::json::object fresh;
    fresh["timers"] = timers_default_seed();
    obj_set(state, "root", std::move(fresh));
    return;
  }
  if (helpers::non_null_member(*root, "timers") != nullptr) return;
  obj_set(*obj_get_mut(state, "root"), "timers", timers_default_seed());
}

value* ensure_timer_state(value& state, std::string_view timer_id) {
  ensure_timers_state(state);
  auto* root = obj_get_mut(state, "root");
  if (root == nullptr) return nullptr;
  auto* timers = obj_ensure(*root, "timers");
  if (timers == nullptr) return nullptr;
  if (helpers::non_null_member(*timers, timer_id) == nullptr) obj_set(*timers, timer_id, default_timer_state());
  // Looked up again because the insertion may have moved the members. The pointer leads into the
  // state itself and must not be kept across later insertions into the timers.
  return obj_get_mut(*timers, timer_id);
}

void start_timer_transform(value& state, std::string_view timer_id, double start_time) {
  if (auto* record = ensure_timer_state(state, timer_id)) {
    obj_set(*record, "running", true);
    obj_set(*record, "startTime", time_value(start_time));
  }
}

void stop_timer_transform(value& state, std::string_view timer_id, double pause_time) {
  auto* record = ensure_timer_state(state, timer_id);
  if (record == nullptr) return;
  const auto* running = obj_get(*record, "running");
  // A timer that is not running stays unchanged, so a second stop does not count the same interval
  // twice.
  if (running == nullptr || !running->is_bool() || !running->get_bool()) return;
  const double stashed = time_field(*record, "stashedTime");
  const double started = time_field(*record, "startTime");
  // With startTime 1000, stashedTime 500 and a pause at 4000 the stash becomes 4000 + 500 - 1000 =
  // 3500. startTime keeps its old value, and the next start overwrites it.
  obj_set(*record, "stashedTime", time_value(pause_time + stashed - started));
  obj_set(*record, "running", false);
}

// The running flag is left alone: a running timer goes on counting from reset_time, and a stopped
// one stays stopped at zero.
void reset_timer_transform(value& state, std::string_view timer_id, double reset_time) {
  if (auto* record = ensure_timer_state(state, timer_id)) {
    obj_set(*record, "stashedTime", integer_zero());
    obj_set(*record, "startTime", time_value(reset_time));
  }
}

void set_timer_time_transform(value& state, std::string_view timer_id, double start_time, double stashed_time) {
  if (auto* record = ensure_timer_state(state, timer_id)) {
    obj_set(*record, "startTime", time_value(start_time));
    obj_set(*record, "stashedTime", time_value(stashed_time));
  }
}

void set_timer_runtime_transform(value& state, std::string_view timer_id, const value& runtime) {
  // Checked before the record is ensured, so a runtime of the wrong type creates no timer.
  if (!runtime.is_object()) return;
  auto* record = ensure_timer_state(state, timer_id);
  if (record == nullptr) return;
  if (const auto* running = obj_get(runtime, "running")) {
    // A running member that is present but not a boolean stops the timer; an absent one leaves the
    // flag as it was.
    obj_set(*record, "running", running->is_bool() && running->get_bool());
  }
  for (const char* key : {"startTime", "stashedTime"}) {
    double ms = 0;
    const auto* field = obj_get(runtime, key);
    if (field != nullptr && helpers::number_as_double(*field, ms)) obj_set(*record, key, time_value(ms));
  }
}

void delete_timer_runtime_transform(value& state, std::string_view timer_id) {
  // The default timer's record cannot be deleted here; the call returns without a change.
  if (timer_id == kDefaultTimerId) return;
  auto* root = obj_get_mut(state, "root");
  auto* timers = root ? obj_get_mut(*root, "timers") : nullptr;
  if (timers != nullptr) helpers::obj_remove(*timers, timer_id);
}

void stop_and_reset_all_timers_transform(value& state, double reset_time) {
  ensure_timers_state(state);
  // The names are copied first because ensure_timer_state may write to the same map, which must
  // not happen while it is being iterated.
  std::vector<std::string> keys;
  const auto* root = obj_get(state, "root");
  const auto* timers = root ? obj_get(*root, "timers") : nullptr;
  if (timers != nullptr && timers->is_object()) {
    for (const auto& member : timers->get_object()) keys.emplace_back(member.key());
  }
  for (const auto& key : keys) {
    if (auto* record = ensure_timer_state(state, key)) {
      obj_set(*record, "running", false);
      obj_set(*record, "stashedTime", integer_zero());
      obj_set(*record, "startTime", time_value(reset_time));
    }
  }
}

}  // namespace wrenfold::transforms::session_state
