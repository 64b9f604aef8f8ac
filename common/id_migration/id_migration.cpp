/*
 * Converts the ids inside a show's JSON between numbers and UUID text, in place. Both directions
 * follow one pattern: walk the items first and give them new ids while filling a table per kind,
 * then rewrite references and visibility member names from that table, and finally change the
 * shape of the cue extension rows. Items have to come first because references are resolved only
 * through the table. Downgrading returns its table, and passing it to the later upgrade brings the
 * former UUIDs back. Members that are absent or of an unexpected type are skipped without an
 * error.
 */
#include "common/id_migration/id_migration.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <random>
#include <vector>

#include "common/uuid/uuid.hpp"

namespace wrenfold {

namespace json = boost::json;

namespace {

// Returns null if v is not an object, the key is absent or the member has another type, so callers
// need one check. The pointer leads into v and lasts only until that part of the tree is replaced.
json::object* object_member(json::value& v, std::string_view key) {
  auto* object = v.if_object();
  if (object == nullptr) return nullptr;
  auto* member = object->if_contains(key);
  return member != nullptr ? member->if_object() : nullptr;
}
json::array* array_member(json::value& v, std::string_view key) {
  auto* object = v.if_object();
  if (object == nullptr) return nullptr;
  auto* member = object->if_contains(key);
  return member != nullptr ? member->if_array() : nullptr;
}
// Unlike the two helpers above, this returns a member of whatever type, including JSON null.
json::value* member(json::value& v, std::string_view key) {
  auto* object = v.if_object();
  return object != nullptr ? object->if_contains(key) : nullptr;
}

// A JSON integer that a signed 64-bit number can hold.
std::optional<std::int64_t> numeric_id(const json::value& v) {
  // Doubles are refused, so 5.0 is not an id, and neither is an unsigned value above the signed
  // maximum.
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64() && v.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(v.get_uint64());
  return std::nullopt;
}

// Reads a whole string as a decimal number with an optional sign: "-12" gives -12 and "+07" gives
// 7, while "", "-" and "12a" give std::nullopt.
std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size()) return std::nullopt;
  std::uint64_t magnitude = 0;
  // One more than the signed maximum, 9223372036854775808, because the negative range reaches one
  // further.
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    // Checked before multiplying: a wrapped magnitude would turn a long digit string into a small number.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // The magnitude 9223372036854775808 fits only with a minus sign. There the subtraction from 0
  // wraps in unsigned arithmetic and the cast gives the smallest signed number.
  if (!negative && magnitude == limit) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// The value has to hold a string; callers check that first. The view ends when the value is
// overwritten, so copy the text before assigning a new id.
std::string_view text_of(const json::value& v) {
  return std::string_view(v.get_string().data(), v.get_string().size());
}

// The layouts of every user, performance layout first.
template <class Fn>
void for_each_widget_list(json::value& show, Fn&& fn) {
  auto* users = object_member(show, "userSettingsByUsername");
  if (users == nullptr) return;
  for (auto& user : *users) {
    // The order counts: downgrading hands out widget numbers as it meets the widgets, so swapping
    // the layouts would change them.
    for (const char* layout : {"performanceLayout", "widgetsWindowLayout"}) {
      if (auto* layout_value = member(user.value(), layout)) {
        if (auto* widgets = array_member(*layout_value, "widgets")) fn(*widgets);
      }
    }
  }
}

// Every item with its kind, in walk order: cues, categories, timers, destinations, widgets.
template <class Fn>
void for_each_item(json::value& show, Fn&& fn) {
  // A missing list is passed as null and skipped, as are entries that are not objects.
  auto visit_list = [&](json::array* list, std::string_view kind) {
    if (list == nullptr) return;
    for (auto& item : *list)
      if (auto* object = item.if_object()) fn(kind, *object);
  };
  visit_list(array_member(show, "cues"), "cues");
  visit_list(array_member(show, "cueCategories"), "cueCategories");
  if (auto* settings = member(show, "settings"); settings != nullptr && settings->is_object()) {
    visit_list(array_member(*settings, "timers"), "timers");
    visit_list(array_member(*settings, "networkDestinations"), "networkDestinations");
  }
  for_each_widget_list(show, [&](json::array& widgets) { visit_list(&widgets, "widgets"); });
}

// Every reference with the kind it names (visibility member names excepted).
template <class Fn>
void for_each_reference(json::value& show, Fn&& fn) {
  // Members are passed on whatever their type, null included, so the callbacks test for a number
  // or string themselves. A callback may replace the value it is given, but must not change the
  // lists being walked.
  if (auto* cues = array_member(show, "cues")) {
    for (auto& cue : *cues) {
      if (!cue.is_object()) continue;
      if (auto* category = member(cue, "cueCategory")) fn("cueCategories", *category);
      if (auto* destination = member(cue, "cueDestination")) {
        if (auto* cue_id = member(*destination, "cueId")) fn("cues", *cue_id);
      }
      if (auto* extensions = member(cue, "cueExtensions")) {
        rewrite_extension_rows(*extensions, [&](std::string_view kind, json::value& ref) { fn(kind, ref); });
      }
    }
  }
  for_each_widget_list(show, [&](json::array& widgets) {
    for (auto& widget : widgets) {
      if (auto* type = member(widget, "widgetType")) {
        if (auto* stopwatch = member(*type, "stopwatch")) {
          if (auto* timer = member(*stopwatch, "timerId")) fn("timers", *timer);
        }
      }
    }
  });
}

// Rebuilds every user's visibility map in member order with renamed members; a renamed member
// that repeats an earlier one overwrites it in the earlier place.
template <class Rename>
void rename_visibility_members(json::value& show, Rename&& rename) {
  auto* users = object_member(show, "userSettingsByUsername");
  if (users == nullptr) return;
  for (auto& user : *users) {
    auto* view = member(user.value(), "viewSettings");
    if (view == nullptr) continue;
    auto* visibility = object_member(*view, "cueCategoryVisibility");
    if (visibility == nullptr) continue;
    // Keys cannot be renamed inside a JSON object, so a second one is filled and then takes the
    // first one's place.
    json::object rebuilt;
    for (auto& entry : *visibility) {
      rebuilt[rename(std::string_view(entry.key().data(), entry.key().size()))] = std::move(entry.value());
    }
    *visibility = std::move(rebuilt);
  }
}

// Widgets for which keep returns true stay, in their old order; the others are dropped.
void remove_widgets_if(json::array& widgets, bool (*keep)(const json::value&)) {
  json::array kept;
  for (auto& widget : widgets)
    if (keep(widget)) kept.push_back(std::move(widget));
  widgets = std::move(kept);
}

}  // namespace

// Builds a version 7 UUID: 48 bits of milliseconds, then a 12-bit counter and a 62-bit tail. The
// statics are shared by all callers and guarded by the mutex, which makes successive results
// increase across threads within one process.
std::string new_uuid_v7_text() {
  static std::mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  static std::uint64_t last_ms = 0;
  static std::uint64_t counter = 0;  // 74 bits of counter-and-random, kept in two parts
  static std::uint64_t tail = 0;
  std::lock_guard<std::mutex> lock(mutex);
  std::uint64_t now = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  if (now > last_ms) {
    last_ms = now;
    // 11 random bits in a 12-bit field: the start is at most 0x7FF, so at least 2048 carries fit
    // before 0xFFF is passed.
    counter = random() & 0x7FF;  // leave room to count up within the millisecond
    tail = random() & 0x3FFFFFFFFFFFFFFFull;
  } else {
    // Same (or an earlier) millisecond: count up so identifiers still increase.
    if (++tail > 0x3FFFFFFFFFFFFFFFull) {
      // A full tail carries into the counter, and a full counter into the millisecond. last_ms may
      // then run ahead of the clock; calls keep counting from it until the clock has passed it.
      tail = 0;
      if (++counter > 0xFFF) {
        counter = 0;
        ++last_ms;
      }
    }
  }
  Uuid id;
  // Highest byte first, so that comparing the texts also compares the times. The shifts run 40,
  // 32, down to 0.
  for (int i = 0; i < 6; ++i) id.bytes[i] = static_cast<std::uint8_t>(last_ms >> (40 - 8 * i));
  // The high half of byte 6 is the version, 7, and the low half holds the counter's top four bits.
  // A counter of 0x5A3 gives bytes 75 and A3.
  id.bytes[6] = static_cast<std::uint8_t>(0x70 | ((counter >> 8) & 0x0F));
  id.bytes[7] = static_cast<std::uint8_t>(counter & 0xFF);
  // The top two bits are the fixed variant 10, which leaves six bits for the top of the tail; the
  // loop below writes its other 56 bits.
  id.bytes[8] = static_cast<std::uint8_t>(0x80 | ((tail >> 56) & 0x3F));
  for (int i = 9; i < 16; ++i) id.bytes[i] = static_cast<std::uint8_t>(tail >> (8 * (15 - i)));
  return id.to_string();
}

UuidSource default_uuid_source() { return &new_uuid_v7_text; }

std::map<std::int64_t, std::string>* IdMaps::map_of(std::string_view kind) {
  // Shares the lookup with the const overload. Dropping const is allowed here because this
  // overload was called on a non-const object.
  return const_cast<std::map<std::int64_t, std::string>*>(static_cast<const IdMaps*>(this)->map_of(kind));
}
const std::map<std::int64_t, std::string>* IdMaps::map_of(std::string_view kind) const {
  if (kind == "cues") return &cues_;
  if (kind == "cueCategories") return &categories_;
  if (kind == "timers") return &timers_;
  if (kind == "networkDestinations") return &destinations_;
  if (kind == "widgets") return &widgets_;
  // An unknown kind has no table: get then returns std::nullopt and set does nothing.
  return nullptr;
}

std::optional<std::string> IdMaps::get(std::string_view kind, std::int64_t number) const {
  const auto* map = map_of(kind);
  if (map == nullptr) return std::nullopt;
  auto found = map->find(number);
  if (found == map->end()) return std::nullopt;
  return found->second;
}

void IdMaps::set(std::string_view kind, std::int64_t number, std::string uuid) {
  // A repeated number replaces the earlier entry, so references follow the item recorded last.
  if (auto* map = map_of(kind)) (*map)[number] = std::move(uuid);
}

// False only for the "oscLog" type, written either as a plain string or as the first key of an
// object, as in {"oscLog":{}}. A widget whose type cannot be read counts as downgradable and is
// kept.
bool is_downgradable_widget(const json::value& widget) {
  const auto* object = widget.if_object();
  if (object == nullptr) return true;
  const auto* type = object->if_contains("widgetType");
  if (type == nullptr) return true;
  if (type->is_string()) return text_of(*type) != "oscLog";
  if (type->is_object() && !type->get_object().empty()) return type->get_object().begin()->key() != "oscLog";
  return true;
}

// Takes both shapes of the extensions, a flat array of rows or an object of arrays, so it works
// before and after reshaping.
void rewrite_extension_rows(json::value& cue_extensions, const ReferenceRewrite& rewrite) {
  auto rewrite_rows = [&](json::array& rows) {
    for (auto& row : rows) {
      if (auto* timer = member(row, "timer")) {
        if (auto* id = member(*timer, "timerId")) rewrite("timers", *id);
      }
      if (auto* osc = member(row, "osc")) {
        if (auto* id = member(*osc, "networkDestinationId")) rewrite("networkDestinations", *id);
      }
    }
  };
  if (auto* rows = cue_extensions.if_array()) {
    rewrite_rows(*rows);
  } else if (auto* groups = cue_extensions.if_object()) {
    for (auto& group : *groups)
      if (auto* rows = group.value().if_array()) rewrite_rows(*rows);
  }
}

// Flattening turns {"timer":[a],"osc":[b]} into [b,a], and grouping collects rows under their
// first key. Extensions already in the wanted shape are left alone, so repeating a call changes
// nothing.
void reshape_all_cue_extensions(json::value& show, bool flatten) {
  auto* cues = array_member(show, "cues");
  if (cues == nullptr) return;
  for (auto& cue : *cues) {
    auto* extensions = member(cue, "cueExtensions");
    if (extensions == nullptr) continue;
    if (flatten) {
      auto* groups = extensions->if_object();
      if (groups == nullptr) continue;
      // The pointers lead into the extensions, which therefore may be overwritten only after the
      // rows have been moved out.
      std::vector<std::pair<std::string, json::array*>> ordered;
      for (auto& group : *groups)
        if (auto* rows = group.value().if_array()) ordered.emplace_back(std::string(group.key()), rows);
      // Sorting by group name makes the result independent of member order. Rows keep their order
      // within a group.
      std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      json::array flat;
      for (auto& [name, rows] : ordered)
        for (auto& row : *rows) flat.push_back(std::move(row));
      *extensions = std::move(flat);
    } else {
      auto* rows = extensions->if_array();
      if (rows == nullptr) continue;
      json::object grouped;
      for (auto& row : *rows) {
        auto* object = row.if_object();
        // A row that is not an object, or is empty, has no key to be grouped by and is dropped.
        if (object == nullptr || object->empty()) continue;
        const std::string name(object->begin()->key());
        auto& group = grouped[name];
        // Indexing with a new name inserts null, which the first row of a group turns into an
        // array.
        if (group.is_null()) group = json::array();
        group.get_array().push_back(std::move(row));  // a group is always an array here
      }
      *extensions = std::move(grouped);
    }
  }
}

// Gives numeric ids UUID text. Ids, references and visibility names that are not numbers stay as
// they are, so a show that is already converted keeps its ids.
void migrate_show_ids(json::value& show, const UuidSource& new_uuid) {
  IdMaps maps;
  for_each_item(show, [&](std::string_view kind, json::object& item) {
    auto* id = item.if_contains("id");
    if (id == nullptr) return;
    const auto n = numeric_id(*id);
    if (!n) return;
    std::string uuid;
    // The same widget number may occur in several layouts and users, and those occurrences share
    // one UUID. In the other kinds, items that repeat a number get a UUID each.
    if (kind == "widgets") {
      auto known = maps.get(kind, *n);
      // Timer 0 and network destination 1 get fixed UUIDs instead of new ones, so they are the
      // same in all migrated shows.
      uuid = known ? *known : new_uuid();
    } else if (kind == "timers" && *n == 0) {
      uuid = std::string(kDefaultTimerUuid);
    } else if (kind == "networkDestinations" && *n == 1) {
      uuid = std::string(kDefaultNetworkDestinationUuid);
    } else {
      uuid = new_uuid();
    }
    maps.set(kind, *n, uuid);
    *id = json::string(uuid);
  });
  for_each_reference(show, [&](std::string_view kind, json::value& ref) {
    const auto n = numeric_id(ref);
    if (!n) return;
    auto known = maps.get(kind, *n);
    // A number that matches no item still becomes a UUID, a new one for each reference.
    ref = json::string(known ? *known : new_uuid());
  });
  rename_visibility_members(show, [&](std::string_view name) -> std::string {
    const auto n = parse_signed_decimal(name);
    if (!n) return std::string(name);
    auto known = maps.get("cueCategories", *n);
    return known ? *known : new_uuid();
  });
  reshape_all_cue_extensions(show, true);
}

IdMaps downgrade_uuids_to_numeric_ids(json::value& show) {
  // Done before numbering, so dropped widgets use up no number and do not enter the returned
  // table.
  for_each_widget_list(show, [](json::array& widgets) { remove_widgets_if(widgets, &is_downgradable_widget); });
  IdMaps maps;
  std::map<std::string, std::int64_t, std::less<>> counters;
  // The reverse of maps, from kind and UUID to number; references are looked up here.
  std::map<std::pair<std::string, std::string>, std::int64_t> numbered;
  auto recorded = [&](std::string_view kind, std::string_view uuid) -> std::optional<std::int64_t> {
    auto found = numbered.find({std::string(kind), std::string(uuid)});
    if (found == numbered.end()) return std::nullopt;
    return found->second;
  };
  for_each_item(show, [&](std::string_view kind, json::object& item) {
    auto* id = item.if_contains("id");
    if (id == nullptr) return;
    const bool is_text = id->is_string();
    // An id that is not text is left alone, except on widgets, which are numbered in any case.
    if (!is_text && kind != "widgets") return;
    if (is_text && kind == "widgets") {
      // A widget UUID met again in another layout reuses its number: if the first occurrence got
      // 2, so does the second.
      if (auto known = recorded(kind, text_of(*id))) {
        *id = *known;
        return;
      }
    }
    // Each kind counts from 1 in walk order, so 0 is not handed out and can stand for an
    // unresolved reference below.
    const std::int64_t n = ++counters[std::string(kind)];
    if (is_text) {
      // Both copies are taken before the id is overwritten, which ends the text the view points
      // to.
      numbered[{std::string(kind), std::string(text_of(*id))}] = n;
      maps.set(kind, n, std::string(text_of(*id)));
    }
    *id = n;
  });
  for_each_reference(show, [&](std::string_view kind, json::value& ref) {
    if (!ref.is_string()) return;
    ref = recorded(kind, text_of(ref)).value_or(0);
  });
  rename_visibility_members(show, [&](std::string_view name) {
    // Names with no matching category all become "0" and so merge into one member holding the last
    // value.
    return std::to_string(recorded("cueCategories", name).value_or(0));
  });
  reshape_all_cue_extensions(show, false);
  return maps;
}

// Gives numbers their UUIDs back: with cue 3 in maps it regains its old UUID, while a cue 9 added
// since gets a new one, kept in local so that references to 9 find it.
void upgrade_synthetic_ids_to_uuids(json::value& show, const IdMaps& maps, const UuidSource& new_uuid) {
  IdMaps local;  // numbers the given maps do not know
  for_each_item(show, [&](std::string_view kind, json::object& item) {
    auto* id = item.if_contains("id");
    if (id == nullptr) return;
    const auto n = numeric_id(*id);
    if (!n) return;
    if (auto known = maps.get(kind, *n)) {
      *id = json::string(*known);
      return;
    }
    std::string uuid = new_uuid();
    local.set(kind, *n, uuid);
    *id = json::string(uuid);
  });
  auto resolve = [&](std::string_view kind, std::int64_t n) {
    // The given table wins over the local one. A number in neither, such as the 0 of an unresolved
    // reference, gets a new UUID per use.
    if (auto known = maps.get(kind, n)) return *known;
    if (auto known = local.get(kind, n)) return *known;
    return new_uuid();
  };
  for_each_reference(show, [&](std::string_view kind, json::value& ref) {
    const auto n = numeric_id(ref);
    if (n) ref = json::string(resolve(kind, *n));
  });
  rename_visibility_members(show, [&](std::string_view name) {
    const auto n = parse_signed_decimal(name);
    return n ? resolve("cueCategories", *n) : new_uuid();
  });
  reshape_all_cue_extensions(show, true);
}

}  // namespace wrenfold
