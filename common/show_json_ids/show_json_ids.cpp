/*
 * Filters and compares generic boost::json values, so that references to a deleted item can be
 * taken out along with it. Each array removal is a small predicate handed to one of two templates:
 * one rebuilds the caller's array from its moved survivors, the other copies the survivors and
 * leaves the source as it was. The predicates check a value's kind before looking inside, so an
 * element of an unexpected shape counts as no match instead of raising an error. The closing
 * functions only assemble message texts.
 */
#include "common/show_json_ids/show_json_ids.hpp"

#include <algorithm>

namespace wrenfold {

namespace json = boost::json;

namespace {

bool is_string_equal(const json::value& v, std::string_view text) { return v.is_string() && v.get_string() == text; }

bool is_string_in(const json::value& v, const StringList& texts) {
  return v.is_string() &&
         std::find(texts.begin(), texts.end(), std::string_view(v.get_string().data(), v.get_string().size())) !=
             texts.end();
}

// The member path outer.inner of a value, when both are objects.
const json::value* nested(const json::value& v, std::string_view outer, std::string_view inner) {
  // if_contains gives null for a missing key, and the kind is checked before each get, so a
  // missing or non-object step yields null.
  const auto* first = v.is_object() ? v.get_object().if_contains(outer) : nullptr;
  return first != nullptr && first->is_object() ? first->get_object().if_contains(inner) : nullptr;
}

template <class Drop>
void remove_where(json::array& list, Drop drop) {
  // Survivors go into a new array in one pass, however many elements are dropped. Erasing in place
  // would shift the tail for each removal.
  json::array kept;
  kept.reserve(list.size());
  for (auto& element : list) {
    // The predicate has to see the element before it is moved from, and sees it as const so that
    // it cannot change it.
    if (!drop(static_cast<const json::value&>(element))) kept.push_back(std::move(element));
  }
  // kept uses the default storage. If list has another memory resource, this assignment copies the
  // elements into it, so list keeps its own resource.
  list = std::move(kept);
}

template <class Drop>
json::array copy_without(const json::array& list, Drop drop) {
  json::array kept;
  for (const auto& element : list) {
    if (!drop(element)) kept.push_back(element);
  }
  return kept;
}

bool is_integer(const json::value& v) { return v.is_int64() || v.is_uint64(); }

// Both arguments must be integers. Mixed kinds do meet: Boost's parser stores 5 as int64, while a
// value built from an unsigned number holds uint64.
bool integers_equal(const json::value& a, const json::value& b) {
  if (a.is_int64() && b.is_int64()) return a.get_int64() == b.get_int64();
  if (a.is_uint64() && b.is_uint64()) return a.get_uint64() == b.get_uint64();
  const auto& signed_one = a.is_int64() ? a : b;
  const auto& unsigned_one = a.is_int64() ? b : a;
  // The sign test comes first because the cast would turn -1 into 18446744073709551615 and make
  // the two look equal.
  return signed_one.get_int64() >= 0 && static_cast<std::uint64_t>(signed_one.get_int64()) == unsigned_one.get_uint64();
}

std::string with_reason(std::string_view prefix, std::string_view reason) {
  std::string text(prefix);
  text.append(reason.data(), reason.size());
  return text;
}

}  // namespace

void remove_items_with_id(json::array& items, std::string_view id) {
  remove_where(items, [&](const json::value& item) {
    const auto* own = item.is_object() ? item.get_object().if_contains("id") : nullptr;
    return own != nullptr && is_string_equal(*own, id);
  });
}

void remove_items_with_ids(json::array& items, const StringList& ids) {
  remove_where(items, [&](const json::value& item) {
    // Each item's id is searched for from the start of the list, so the cost grows with items
    // times ids.
    const auto* own = item.is_object() ? item.get_object().if_contains("id") : nullptr;
    return own != nullptr && is_string_in(*own, ids);
  });
}

void remove_stopwatch_widgets_of_timer(json::array& widgets, std::string_view timer_id) {
  remove_where(widgets, [&](const json::value& widget) {
    const auto* type = widget.is_object() ? widget.get_object().if_contains("widgetType") : nullptr;
    const auto* timer = type != nullptr ? nested(*type, "stopwatch", "timerId") : nullptr;
    return timer != nullptr && is_string_equal(*timer, timer_id);
  });
}

void remove_timer_rows_of_timer(json::array& rows, std::string_view timer_id) {
  remove_where(rows, [&](const json::value& row) {
    const auto* timer = nested(row, "timer", "timerId");
    return timer != nullptr && is_string_equal(*timer, timer_id);
  });
}

void remove_strings(json::array& list, std::string_view text) {
  remove_where(list, [&](const json::value& v) { return is_string_equal(v, text); });
}

json::array without_strings(const json::array& list, std::string_view text) {
  return copy_without(list, [&](const json::value& v) { return is_string_equal(v, text); });
}

void remove_strings_in(json::array& list, const StringList& texts) {
  remove_where(list, [&](const json::value& v) { return is_string_in(v, texts); });
}

json::array without_strings_in(const json::array& list, const StringList& texts) {
  return copy_without(list, [&](const json::value& v) { return is_string_in(v, texts); });
}

void keep_strings_in(json::array& list, const StringList& texts) {
  // The test is negated, so a value that is_string_in rejects for not being a string is dropped
  // here, where remove_strings_in keeps it.
  remove_where(list, [&](const json::value& v) { return !is_string_in(v, texts); });
}

void remove_equal_values(json::array& list, const json::value& value) {
  remove_where(list, [&](const json::value& v) { return json_values_equal(v, value); });
}

void keep_members_named(json::object& object, const StringList& names) {
  json::object kept;
  for (auto& member : object) {
    const std::string_view key(member.key().data(), member.key().size());
    // Only the value is moved out, so the key can still be read. Members keep the object's order,
    // not that of names, and a name without a member adds nothing.
    if (std::find(names.begin(), names.end(), key) != names.end()) kept.emplace(member.key(), std::move(member.value()));
  }
  object = std::move(kept);
}

bool json_values_equal(const json::value& a, const json::value& b) {
  // Integers go first, because 5 as int64 and 5 as uint64 differ in kind and would fail the next
  // test.
  if (is_integer(a) && is_integer(b)) return integers_equal(a, b);
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case json::kind::null: return true;
    case json::kind::bool_: return a.get_bool() == b.get_bool();
    case json::kind::double_: return a.get_double() == b.get_double();
    case json::kind::string: return a.get_string() == b.get_string();
    case json::kind::array: {
      const auto& x = a.get_array();
      const auto& y = b.get_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!json_values_equal(x[i], y[i])) return false;
      }
      return true;
    }
    case json::kind::object: {
      const auto& x = a.get_object();
      const auto& y = b.get_object();
      // Keys are unique within an object, so equal sizes and a match for each member of x leave no
      // extra member in y. Without the size test {"a":1} would equal {"a":1,"b":2}.
      if (x.size() != y.size()) return false;
      for (const auto& member : x) {
        const auto* other = y.if_contains(member.key());
        if (other == nullptr || !json_values_equal(member.value(), *other)) return false;
      }
      return true;
    }
    default: return false;  // integers were compared above
  }
}

std::string member_is_invalid(std::string_view member, std::string_view reason) {
  // with_reason copies the prefix while this temporary string still lives, so no view outlasts it.
  return with_reason(std::string(member) + " is invalid: ", reason);
}
std::string ignored_warning_types_malformed(std::string_view reason) {
  return with_reason("ignoredWarningTypes is malformed: ", reason);
}
std::string disabled_warning_types_invalid(std::string_view reason) {
  return with_reason("disabledWarningTypes is invalid: ", reason);
}
std::string view_settings_invalid(std::string_view reason) { return with_reason("view settings are invalid: ", reason); }
std::string settings_invalid(std::string_view reason) { return with_reason("settings are invalid: ", reason); }
std::string visibility_invalid(std::string_view reason) { return with_reason("visibility is invalid: ", reason); }

}  // namespace wrenfold
