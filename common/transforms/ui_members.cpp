// The argument readers and member operations every show-state UI action uses.
#include <cmath>

#include "common/transforms/object_helpers.hpp"
#include "common/transforms/show_state_ui.hpp"
#include "common/transforms/uuid_fields.hpp"

namespace wrenfold::transforms::show_state_ui {

using boost::json::array;
using boost::json::object;
using boost::json::value;

namespace {

// Returns a pointer to the argument, not a copy, so the readers below can test its kind first and
// copy only what they need.
base::Result<const value*, std::string> required(const Arguments& args, std::size_t index, std::string_view name) {
  const auto* arg = argument_at(args, index);
  if (arg == nullptr) return fail(std::string(name) + " argument is required");
  return arg;
}

// Keeps the wording of kind errors the same in the readers, for example "zoomLevel must be a
// number".
base::Err<std::string> wrong_type(std::string_view name, std::string_view what) {
  return fail(std::string(name) + " must be " + std::string(what));
}

}  // namespace

base::Result<std::string, std::string> ui_string_arg(const Arguments& args, std::size_t index, std::string_view name) {
  WF_TRY(const auto* arg, required(args, index, name));
  if (!arg->is_string()) return wrong_type(name, "a string");
  return std::string(arg->get_string());
}

// List indexes are read through here too, so a caller may get a negative or fractional number and
// has to deal with it, as move_list_item does.
base::Result<double, std::string> ui_number_arg(const Arguments& args, std::size_t index, std::string_view name) {
  WF_TRY(const auto* arg, required(args, index, name));
  double number = 0;
  if (!helpers::number_as_double(*arg, number)) return wrong_type(name, "a number");
  return number;
}

base::Result<bool, std::string> ui_bool_arg(const Arguments& args, std::size_t index, std::string_view name) {
  WF_TRY(const auto* arg, required(args, index, name));
  if (!arg->is_bool()) return wrong_type(name, "a boolean");
  return arg->get_bool();
}

// The pointer leads into the arguments, not into a copy, so it must not be used after they are
// gone.
base::Result<const object*, std::string> ui_object_arg(const Arguments& args, std::size_t index, std::string_view name) {
  WF_TRY(const auto* arg, required(args, index, name));
  if (!arg->is_object()) return wrong_type(name, "an object");
  return &arg->get_object();
}

// The text is normalized before anyone searches with it, and a failure there is returned as the
// error.
base::Result<std::string, std::string> ui_uuid_arg(const Arguments& args, std::size_t index, std::string_view name) {
  WF_TRY(auto text, ui_string_arg(args, index, name));
  return normalize_uuid_field(text, name);
}

// Accepts a value of whatever kind; callers that need a certain shape check it themselves, often
// with check_value.
base::Result<value, std::string> ui_value_arg(const Arguments& args, std::size_t index, std::string_view name) {
  WF_TRY(const auto* arg, required(args, index, name));
  return *arg;
}

// A missing or wrongly typed list is an error here and is not created, unlike in
// ensure_array_member.
base::Result<array*, std::string> state_array_member(value& state, std::string_view key) {
  auto* member = helpers::obj_get_mut(state, key);
  if (member == nullptr || !member->is_array()) return fail("show state field '" + std::string(key) + "' must be an array");
  return &member->get_array();
}

base::Result<array*, std::string> settings_array_member(value& state, std::string_view key) {
  auto* settings = helpers::obj_get_mut(state, "settings");
  auto* member = settings ? helpers::obj_get_mut(*settings, key) : nullptr;
  if (member == nullptr || !member->is_array()) return fail("settings." + std::string(key) + " must be an array");
  return &member->get_array();
}

// Replaces a missing member, and also one of another kind, whose old value is lost. The reference
// points into the parent object, so adding further members to that parent can invalidate it.
object& ensure_object_member(object& object, std::string_view key, value default_value) {
  auto& member = object[key];
  if (!member.is_object()) member = std::move(default_value);
  if (!member.is_object()) member.emplace_object();  // a default that is no object: an empty one
  return member.get_object();
}

array& ensure_array_member(object& object, std::string_view key) {
  auto& member = object[key];
  if (!member.is_array()) member.emplace_array();
  return member.get_array();
}

// The target is the item's index in the finished list. With [a, b, c, d], moving 1 to 3 removes b
// and inserts it at 3, giving [a, c, d, b]; moving 1 to 4 is cut back to 3 and gives the same.
// Indexes out of range leave the list as it is.
void move_list_item(array& list, double from, double to) {
  const auto n = static_cast<double>(list.size());
  // An empty list stops here too, since no index is below 0, so the size minus one further down
  // cannot wrap around. Fractions pass and are cut off: 1.9 becomes 1.
  if (!(from >= 0 && from < n && to >= 0 && to <= n)) return;  // NaN fails every comparison
  const auto source = static_cast<std::size_t>(from);
  const auto target = std::min(static_cast<std::size_t>(to), list.size() - 1);
  value moved = std::move(list[source]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(source));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
}

// Runs a reader only for its verdict and puts the argument's name before its message; the value
// itself is not changed.
Status check_value(const value& v, Status (*reader)(const value&), std::string_view prefix) {
  auto verdict = reader(v);
  if (!verdict) return fail(std::string(prefix) + " is invalid: " + verdict.error());
  return {};
}

}  // namespace wrenfold::transforms::show_state_ui
