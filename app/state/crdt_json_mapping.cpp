// Repairs of ours, each for a fault of the plain write:
// - A state holding a number that is not finite is refused before anything is written: stored,
//   its JSON form is null, which no reader of the show takes, so every later open and save of
//   the show would fail.
// - A synchronisation that fails part-way writes the old content back in the same transaction:
//   kept, its edits would go out with the next commit to every window, peer and file as a show
//   that is neither the old one nor the new one, while the caller was told the write failed.
// - A synchronisation edits a list in place (kept_items): an object item with the same "id", or
//   an item at the same place with an equal value, stays with its identity and only what changed
//   is written; the rest are deleted and inserted again. Emptying and refilling every list on
//   every write would re-create every cue at each OSC write, and an edit a window or a peer made
//   to any cue at the same time would land on a deleted item and be lost in the merge.
// - The root map "root" is written once, from the top-level scalars and the entries of a
//   top-level "root" object together (layout_of_state), and its other keys are deleted. Walked
//   key by key, a "root" object would first lose its entries that are no top-level keys (the
//   session's "timers", re-created at every write, so a timer started in a window meanwhile was
//   lost), its own walk would delete the scalars written before it, and a key that turned from
//   a scalar into an object would keep its stale scalar in "root" beside the new root map.
// - A top-level key that cannot name a root (empty, holding '/' or NUL, or in the engine's
//   mergeable-child form) is refused before anything is written: such a root could be saved in
//   no snapshot or update, or would stand for the child of a map that does not exist.
#include "app/state/crdt_json_mapping.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/debug_quote.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/json/value_json.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using kelm::KelmValue;

std::string CrdtWriteError::to_string() const {
  switch (kind_) {
    case Kind::Serialization: return "Failed to serialize value to JSON: " + text_;
    case Kind::InsertContainerIntoMap: return "Failed to insert container into Kelm map: " + text_;
    case Kind::InsertValueIntoMap: return "Failed to insert value into Kelm map: " + text_;
    case Kind::InsertContainerIntoList: return "Failed to insert container into Kelm list: " + text_;
    case Kind::InsertValueIntoList: return "Failed to insert value into Kelm list: " + text_;
    case Kind::Io: return "IO error: " + text_;
  }
  return text_;
}

namespace {

constexpr auto kMaxI64 = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

bool is_scalar(const json::value& v) { return !v.is_object() && !v.is_array(); }

base::Result<void, std::string> check_numbers_at(const json::value& value, std::string& where) {
  auto at = [&] { return where.empty() ? std::string("/") : where; };
  switch (value.kind()) {
    case json::kind::double_:
      if (!std::isfinite(value.get_double())) return base::Err("the number at " + at() + " is not finite");
      return {};
    case json::kind::array: {
      const auto& items = value.get_array();
      for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t mark = where.size();
        where += "/" + std::to_string(i);
        WF_TRY_VOID(check_numbers_at(items[i], where));
        where.resize(mark);
      }
      return {};
    }
    case json::kind::object:
      for (const auto& [key, item] : value.get_object()) {
        std::size_t mark = where.size();
        where += "/";
        where += key;
        WF_TRY_VOID(check_numbers_at(item, where));
        where.resize(mark);
      }
      return {};
    default:
      return {};
  }
}

// A checked scalar as the stored value (the numbers were checked before the write began).
KelmValue scalar_value(const json::value& v) {
  switch (v.kind()) {
    case json::kind::bool_: return KelmValue(v.get_bool());
    case json::kind::int64: return KelmValue(v.get_int64());
    case json::kind::uint64:  // beyond the signed range: the nearest Double
      if (v.get_uint64() > kMaxI64) return KelmValue(static_cast<double>(v.get_uint64()));
      return KelmValue(static_cast<std::int64_t>(v.get_uint64()));
    case json::kind::double_: return KelmValue(v.get_double());
    case json::kind::string: return KelmValue::string(std::string_view(v.get_string()));
    default: return KelmValue();
  }
}

// Deep equality of a JSON value and a stored deep value, numbers by their stored kind.
bool same_value(const json::value& j, const KelmValue& k) {
  switch (j.kind()) {
    case json::kind::array: {
      if (!k.is_list()) return false;
      const auto& items = j.get_array();
      const auto& stored = k.as_list();
      if (items.size() != stored.size()) return false;
      for (std::size_t i = 0; i < items.size(); ++i)
        if (!same_value(items[i], stored[i])) return false;
      return true;
    }
    case json::kind::object: {
      if (!k.is_map()) return false;
      const auto& entries = j.get_object();
      const auto& stored = k.as_map();
      if (entries.size() != stored.size()) return false;
      for (const auto& [key, item] : entries) {
        auto found = stored.find(std::string(key));
        if (found == stored.end() || !same_value(item, found->second)) return false;
      }
      return true;
    }
    default:
      return kelm::value_eq(scalar_value(j), k);
  }
}

// The "id" of a list item that is an object with a text id, the identity items keep across writes.
std::optional<std::string_view> item_id(const json::value& v) {
  if (!v.is_object()) return std::nullopt;
  const json::value* id = v.get_object().if_contains("id");
  if (!id || !id->is_string()) return std::nullopt;
  return std::string_view(id->get_string());
}
std::optional<std::string_view> item_id(const KelmValue& v) {
  if (!v.is_map()) return std::nullopt;
  auto found = v.as_map().find("id");
  if (found == v.as_map().end() || !found->second.is_string()) return std::nullopt;
  return found->second.as_string();
}

bool is_map_container(const KelmValue& v) {
  return v.is_container() && v.as_container().container_type() == kelm::ContainerType::map();
}

// Which new items keep an old item: an object with the same id as a child map, else the same
// place with an equal value; then the longest run of such pairs in the same order in both (a list
// cannot move an item, so the others are deleted and inserted again).
std::vector<std::optional<std::size_t>> kept_items(const json::array& items, const kelm::KelmList& shallow,
                                                   const kelm::KelmList& old) {
  std::vector<std::optional<std::size_t>> match(items.size());
  std::vector<bool> used(old.size(), false);
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_id;
  for (std::size_t i = old.size(); i-- > 0;)
    if (auto id = item_id(old[i]); id && is_map_container(shallow[i])) by_id[*id].push_back(i);
  for (std::size_t j = 0; j < items.size(); ++j) {
    auto id = item_id(items[j]);
    if (!id) continue;
    auto found = by_id.find(*id);
    if (found == by_id.end() || found->second.empty()) continue;
    match[j] = found->second.back();
    used[*match[j]] = true;
    found->second.pop_back();
  }
  for (std::size_t j = 0; j < items.size() && j < old.size(); ++j) {
    if (!match[j] && !used[j] && same_value(items[j], old[j])) {
      match[j] = j;
      used[j] = true;
    }
  }
  // Longest increasing run of old indices (patience sorting, with back links).
  std::vector<std::size_t> tails, previous(items.size(), SIZE_MAX);
  for (std::size_t j = 0; j < items.size(); ++j) {
    if (!match[j]) continue;
    auto pos = std::lower_bound(tails.begin(), tails.end(), *match[j],
                                [&](std::size_t t, std::size_t old_index) { return *match[t] < old_index; });
    if (pos != tails.begin()) previous[j] = *(pos - 1);
    if (pos == tails.end()) tails.push_back(j);
    else *pos = j;
  }
  std::vector<std::optional<std::size_t>> kept(items.size());
  for (std::size_t j = tails.empty() ? SIZE_MAX : tails.back(); j != SIZE_MAX; j = previous[j]) kept[j] = match[j];
  return kept;
}

using WriteResult = base::Result<void, CrdtWriteError>;
using Kind = CrdtWriteError::Kind;

// One write walk inside one transaction.
class Writer {
 public:
  Writer(kelm::Transaction& txn, const kelm::DocCoreRef& doc, const CrdtEditProbe* probe)
      : txn_(txn), doc_(doc), probe_(probe) {}

  WriteResult sync_map(kelm::MapHandler map, const json::object& object) {
    KelmValue shallow = map.get_value();
    std::vector<std::string> gone;
    for (const auto& [key, value] : shallow.as_map())
      if (!object.contains(key)) gone.push_back(key);
    std::sort(gone.begin(), gone.end());
    for (const auto& key : gone) WF_TRY_VOID(edit(Kind::InsertValueIntoMap, [&] { return map.remove(&txn_, key); }));
    for (const auto& entry : object) {
      // Named, not bound: lambdas below capture them.
      const std::string key(entry.key());
      const json::value& value = entry.value();
      auto old = shallow.as_map().find(key);
      const KelmValue* stored = old == shallow.as_map().end() ? nullptr : &old->second;
      if (is_scalar(value)) {
        if (stored && !stored->is_container() && kelm::value_eq(*stored, scalar_value(value))) continue;
        WF_TRY_VOID(edit(Kind::InsertValueIntoMap, [&] { return map.insert(&txn_, key, scalar_value(value)); }));
        continue;
      }
      if (stored && stored->is_container() && same_kind(*stored, value)) {
        WF_TRY_VOID(sync_child(kelm::handler_for(doc_, stored->as_container()), value));
        continue;
      }
      WF_TRY(kelm::Handler child, insert_child(Kind::InsertContainerIntoMap, value, [&](const kelm::Handler& h) {
               return map.insert_container(&txn_, key, h);
             }));
      WF_TRY_VOID(sync_child(child, value));
    }
    return {};
  }

  WriteResult sync_list(kelm::ListHandler list, const json::array& items) {
    KelmValue shallow = list.get_value();
    KelmValue deep = list.get_deep_value();
    const auto& old = shallow.as_list();
    auto kept = kept_items(items, old, deep.as_list());
    std::vector<bool> keep_old(old.size(), false);
    for (const auto& k : kept)
      if (k) keep_old[*k] = true;
    // Delete the items not kept, last run first, so earlier positions stay valid.
    for (std::size_t end = old.size(); end > 0;) {
      if (keep_old[end - 1]) {
        --end;
        continue;
      }
      std::size_t start = end - 1;
      while (start > 0 && !keep_old[start - 1]) --start;
      WF_TRY_VOID(edit(Kind::InsertValueIntoList, [&] { return list.delete_range(&txn_, start, end - start); }));
      end = start;
    }
    for (std::size_t j = 0; j < items.size(); ++j) {
      const json::value& item = items[j];
      if (kept[j]) {
        // Kept by its id, or equal already (then the walk below it changes nothing).
        const KelmValue& stored = old[*kept[j]];
        if (stored.is_container() && !is_scalar(item) && same_kind(stored, item))
          WF_TRY_VOID(sync_child(kelm::handler_for(doc_, stored.as_container()), item));
        continue;
      }
      if (is_scalar(item)) {
        WF_TRY_VOID(edit(Kind::InsertValueIntoList, [&] { return list.insert(&txn_, j, scalar_value(item)); }));
        continue;
      }
      WF_TRY(kelm::Handler child, insert_child(Kind::InsertContainerIntoList, item, [&](const kelm::Handler& h) {
               return list.insert_container(&txn_, j, h);
             }));
      WF_TRY_VOID(sync_child(child, item));
    }
    return {};
  }

 private:
  static bool same_kind(const KelmValue& stored, const json::value& value) {
    auto type = stored.as_container().container_type();
    return value.is_object() ? type == kelm::ContainerType::map() : type == kelm::ContainerType::list();
  }

  WriteResult sync_child(const kelm::Handler& child, const json::value& value) {
    if (const auto* map = child.get_if<kelm::MapHandler>()) return sync_map(*map, value.get_object());
    if (const auto* list = child.get_if<kelm::ListHandler>()) return sync_list(*list, value.get_array());
    return base::Err(CrdtWriteError(Kind::InsertContainerIntoMap, "the container is neither a map nor a list"));
  }

  template <class Insert>
  base::Result<kelm::Handler, CrdtWriteError> insert_child(Kind kind, const json::value& value, const Insert& insert) {
    kelm::Handler fresh = value.is_object() ? kelm::Handler(kelm::MapHandler()) : kelm::Handler(kelm::ListHandler());
    if (auto probed = probe(kind); !probed) return base::Err(probed.error());
    auto inserted = insert(fresh);
    if (!inserted) return base::Err(CrdtWriteError(kind, inserted.error().to_string()));
    return std::move(inserted).value();
  }

  template <class Edit>
  WriteResult edit(Kind kind, const Edit& e) {
    WF_TRY_VOID(probe(kind));
    if (auto done = e(); !done) return base::Err(CrdtWriteError(kind, done.error().to_string()));
    return {};
  }

  WriteResult probe(Kind kind) {
    if (!probe_ || !*probe_) return {};
    if (auto ok = (*probe_)(); !ok) return base::Err(CrdtWriteError(kind, ok.error().to_string()));
    return {};
  }

  kelm::Transaction& txn_;
  const kelm::DocCoreRef& doc_;
  const CrdtEditProbe* probe_;
};

// A state object as the content of each root container: (name, object or array) in the state's
// order, with the root map "root" first, holding the top-level scalars and the entries of a
// top-level "root" object, later keys winning as they would in a walk.
std::vector<std::pair<std::string, json::value>> layout_of_state(const json::object& state) {
  std::vector<std::pair<std::string, json::value>> roots;
  json::object root;
  for (const auto& [key, value] : state) {
    if (key == "root" && value.is_object()) {
      for (const auto& [k, v] : value.get_object()) root[k] = v;
    } else if (is_scalar(value)) {
      root[key] = value;
    } else {
      roots.emplace_back(std::string(key), value);
    }
  }
  roots.emplace(roots.begin(), "root", std::move(root));
  return roots;
}

// A root named in the engine's mergeable-child form would stand for the child of a map, and one
// named empty or with '/' or NUL could be saved in no snapshot or update; a show's own
// top-level key (from a file, an OSC write or a peer) must be neither.
base::Result<void, std::string> check_root_names(const std::vector<std::pair<std::string, json::value>>& roots) {
  for (const auto& [name, content] : roots) {
    if (kelm::is_mergeable_child_id(kelm::ContainerID::root(name, kelm::ContainerType::map()))) {
      return base::Err("the top-level key \"" + name +
                       "\" is in the form of a mergeable child container's name, which no root may take");
    }
    if (!kelm::is_valid_root_name(name)) {
      return base::Err("the top-level key " + base::debug_quoted(name) +
                       " cannot name a document root: a root name is not empty and holds no '/' or NUL character");
    }
  }
  return {};
}

WriteResult write_layout(kelm::Transaction& txn, const kelm::KelmDoc& doc,
                         const std::vector<std::pair<std::string, json::value>>& roots, const CrdtEditProbe* probe) {
  Writer writer(txn, doc.core(), probe);
  for (const auto& [name, content] : roots) {
    if (content.is_object()) WF_TRY_VOID(writer.sync_map(doc.get_map(name), content.get_object()));
    else WF_TRY_VOID(writer.sync_list(doc.get_list(name), content.get_array()));
  }
  return {};
}

// What the roots a write touches hold now, in the same form, to go back to when it fails.
base::Result<std::vector<std::pair<std::string, json::value>>, std::string> current_layout(
    const kelm::KelmDoc& doc, const std::vector<std::pair<std::string, json::value>>& roots) {
  std::vector<std::pair<std::string, json::value>> now;
  for (const auto& [name, content] : roots) {
    KelmValue deep = content.is_object() ? doc.get_map(name).get_deep_value() : doc.get_list(name).get_deep_value();
    now.emplace_back(name, kelm::to_json_value(deep));
  }
  return now;
}

}  // namespace

base::Result<void, std::string> check_crdt_numbers(const json::value& value) {
  std::string where;
  return check_numbers_at(value, where);
}

base::Result<KelmValue, std::string> json_scalar_to_kelm_value(const json::value& value) {
  if (!is_scalar(value)) return base::Err(std::string("Containers must be inserted through a Kelm map or list"));
  WF_TRY_VOID(check_crdt_numbers(value));
  return scalar_value(value);
}

base::Result<void, CrdtWriteError> populate_doc_from_json(const kelm::KelmDoc& doc, const json::value& state) {
  if (!state.is_object()) return {};
  if (auto sound = check_crdt_numbers(state); !sound) return base::Err(CrdtWriteError(Kind::Serialization, sound.error()));
  auto roots = layout_of_state(state.get_object());
  if (auto named = check_root_names(roots); !named) return base::Err(CrdtWriteError(Kind::Serialization, named.error()));
  std::optional<CrdtWriteError> failure;
  auto edited = doc.edit([&](kelm::Transaction& txn) -> base::Result<void, kelm::KelmError> {
    if (auto written = write_layout(txn, doc, roots, nullptr); !written) failure = written.error();
    return {};
  });
  if (!edited) return base::Err(CrdtWriteError(Kind::InsertValueIntoMap, edited.error().to_string()));
  if (failure) return base::Err(*failure);
  return {};
}

base::Result<void, std::string> sync_doc_with_json(const kelm::KelmDoc& doc, const json::value& state,
                                                   const CrdtEditProbe& probe) {
  if (!state.is_object()) return base::Err(std::string("CRDT state must be a JSON object"));
  WF_TRY_VOID(check_crdt_numbers(state));
  auto roots = layout_of_state(state.get_object());
  WF_TRY_VOID(check_root_names(roots));
  std::optional<std::string> failure;
  auto edited = doc.edit([&](kelm::Transaction& txn) -> base::Result<void, kelm::KelmError> {
    auto before = current_layout(doc, roots);
    if (!before) {
      failure = before.error();
      return {};
    }
    auto written = write_layout(txn, doc, roots, &probe);
    if (written) return {};
    failure = written.error().text();
    // The edits already made are part of the state; writing the old content back in the same
    // transaction leaves the document's content as it was.
    if (auto undone = write_layout(txn, doc, *before, nullptr); !undone)
      *failure += "; restoring the earlier content failed too: " + undone.error().text();
    return {};
  });
  if (!edited) return base::Err(edited.error().to_string());
  if (failure) return base::Err(*failure);
  return {};
}

base::Result<json::value, std::string> crdt_doc_to_layout(const kelm::KelmDoc& doc) {
  auto deep = doc.get_deep_value();
  if (!deep) return base::Err(deep.error().to_string());
  return kelm::to_json_value(*deep);
}

base::Result<std::string, std::string> crdt_doc_to_json(const kelm::KelmDoc& doc) {
  auto deep = doc.get_deep_value();
  if (!deep) return base::Err(deep.error().to_string());
  return kelm::to_json_text(*deep);
}

base::Result<json::value, std::string> crdt_doc_to_state(const kelm::KelmDoc& doc) {
  WF_TRY(json::value layout, crdt_doc_to_layout(doc));
  json::object& roots = layout.get_object();
  json::object state;
  json::object nested;
  if (json::value* root = roots.if_contains("root"); root && root->is_object()) {
    for (auto& [key, value] : root->get_object()) {
      if (is_scalar(value)) state[key] = std::move(value);
      else nested[key] = std::move(value);
    }
  }
  for (auto& [key, value] : roots) {
    if (key != "root") state[key] = std::move(value);
  }
  if (!nested.empty()) state["root"] = std::move(nested);
  return json::value(std::move(state));
}

}  // namespace wrenfold::app
