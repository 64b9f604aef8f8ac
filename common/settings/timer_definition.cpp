/*
 * Binds the timer definition and its direction to JSON through a name table and a field table, and
 * builds the default timer. The checking function reads a JSON value with the same tables and
 * returns only success or a labelled error.
 */
#include "common/settings/timer_definition.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<TimerDirection> {
  // Names pair with enumerators by position, so this order must follow TimerDirection.
  static constexpr std::string_view names[] = {"countUp", "countDown"};
};
template <>
struct RecordTraits<TimerDefinition> {
  static constexpr std::string_view name = "TimerDefinition";
  // Also the element order of the array form; the optional fields come last so that they can be
  // left off.
  static constexpr auto fields = std::make_tuple(
      required("id", &TimerDefinition::id), required("name", &TimerDefinition::name),
      required("color", &TimerDefinition::color), defaulted("direction", &TimerDefinition::direction),
      defaulted("startingAt", &TimerDefinition::startingAt), defaulted("allowNegative", &TimerDefinition::allowNegative));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(TimerDirection)
WF_JSON_RECORD(TimerDefinition)

Uuid default_timer_id() { return Uuid::from_literal("00000000-0000-4000-8000-000000000001"); }

TimerDefinition default_timer_definition() {
  // Direction, start value and allowNegative keep their member initialisers: counting up from 0,
  // never below it.
  TimerDefinition t;
  t.id = default_timer_id();
  t.name = "Show";
  t.color = "#7033FF";
  return t;
}

base::Result<void, std::string> deserialize_timer_definition(const boost::json::value& value, std::string_view kind,
                                                             std::string_view id) {
  return json::check_json_value<TimerDefinition>(kind, id, value);
}

}  // namespace wrenfold
