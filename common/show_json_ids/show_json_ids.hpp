// Removal helpers for a show (or session) held as a generic JSON value, shared by the show-state
// transforms and the OSC command layer when something is deleted together with what refers to
// it, and the texts that name a malformed part of a payload.
//
// Items are objects in an array, named by their member "id". Identifiers and list entries are
// compared as strings, byte for byte: a value that is not a string never matches (a cue whose
// "id" is the number 12 survives remove_items_with_id(cues, "12")). Every removal keeps the
// survivors in their order; an empty container stays empty.
//
//   remove_items_with_id(timers, "0190...")            remove_strings(selection, cue_id)
//   remove_items_with_ids(cues, {"a", "b"})             remove_strings_in(selection, ids)
//   remove_stopwatch_widgets_of_timer(widgets, timer)   keep_strings_in(selection, existing)
//   remove_timer_rows_of_timer(cue_extensions, timer)   keep_members_named(standby, existing)
//   remove_equal_values(list, value)                    json_values_equal(a, b)
#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace wrenfold {

using StringList = std::vector<std::string>;

void remove_items_with_id(boost::json::array& items, std::string_view id);
void remove_items_with_ids(boost::json::array& items, const StringList& ids);
// Widgets whose widgetType is an object with "stopwatch" holding that timerId (the plain string
// "stopwatch" is not such a widget).
void remove_stopwatch_widgets_of_timer(boost::json::array& widgets, std::string_view timer_id);
// Extension rows whose member "timer" holds that timerId.
void remove_timer_rows_of_timer(boost::json::array& rows, std::string_view timer_id);
void remove_strings(boost::json::array& list, std::string_view text);
boost::json::array without_strings(const boost::json::array& list, std::string_view text);
void remove_strings_in(boost::json::array& list, const StringList& texts);
boost::json::array without_strings_in(const boost::json::array& list, const StringList& texts);
// Keeps only the strings in `texts`: other strings and every non-string go.
void keep_strings_in(boost::json::array& list, const StringList& texts);
void remove_equal_values(boost::json::array& list, const boost::json::value& value);
// Keeps only the members whose name is in `names`.
void keep_members_named(boost::json::object& object, const StringList& names);

// JSON equality: kinds must match (an integer never equals a fraction; signed and unsigned
// integers compare by value), arrays element by element, objects by members in any order.
bool json_values_equal(const boost::json::value& a, const boost::json::value& b);

// "{member} is invalid: {reason}", and the fixed forms the command layer uses for the members
// that have their own wording.
std::string member_is_invalid(std::string_view member, std::string_view reason);
std::string ignored_warning_types_malformed(std::string_view reason);  // "ignoredWarningTypes is malformed: ..."
std::string disabled_warning_types_invalid(std::string_view reason);   // "disabledWarningTypes is invalid: ..."
std::string view_settings_invalid(std::string_view reason);            // "view settings are invalid: ..."
std::string settings_invalid(std::string_view reason);                 // "settings are invalid: ..."
std::string visibility_invalid(std::string_view reason);               // "visibility is invalid: ..."

}  // namespace wrenfold
