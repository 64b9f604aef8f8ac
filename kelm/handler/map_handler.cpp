/*
 * Reads and edits a string-keyed map that has one of two homes: its own std::map under a shared
 * mutex while detached, or a container in a document once attached. Detached calls work on that
 * std::map directly. Attached edits given no transaction call themselves again with the one
 * in_pending_txn supplies, and sets, removals and child inserts end in apply_map_set, which
 * records the op. Attached lookups, iteration and len ask the undecoded record first and turn to
 * the decoded MapState only when the record cannot answer, under the document's state lock.
 */
#include "kelm/handler/map_handler.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/handler/container_reads.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {

// The std::map keeps keys sorted, so a detached map is visited, read and transferred in key order
// without a sort.
struct DetachedMapContent {
  std::map<std::string, ValueOrHandler> entries;
};

namespace {

// Serves both set and remove: a value of nullopt stands for removal.
base::Result<void, KelmError> apply_map_set(Transaction& txn, ContainerIdx idx, const std::string& key,
                                            std::optional<KelmValue> value) {
  // The hint copies value before the next line moves it into the op; in the other order the hint
  // would carry a moved-from value.
  MapHint hint{key, value};
  auto set = std::make_shared<const MapSet>(MapSet{InternalString(key), std::move(value)});
  return txn.apply_local_op(idx, MapOp{std::move(set)}, std::move(hint));
}

// The stored value under key with a mergeable child's marker read as that child; none when the
// key holds nothing. Under the state lock.
// The entries of a map held only as its record, read from the record's value part; false when
// the decoded state must answer. Under the state lock.
template <class Read>
bool read_undecoded_entries(const AttachedRef& ref, Read&& read) {
  return ref.doc->read_undecoded_locked(ref.idx, [&](const LazyValue& part) {
    // A value part that is not a map is read as an empty one, so read still runs and the record
    // still counts as having answered.
    static const std::map<std::string, KelmValue> kNone;
    const auto* map = std::get_if<LazyMap>(&part);
    read(map ? map->entries : kNone);
  });
}

std::optional<KelmValue> stored_value_locked(const AttachedRef& ref, const std::string& key) {
  std::optional<KelmValue> found;
  // The condition tells whether the record answered, not whether the key was there. A key the
  // record lacks therefore returns none at once and never reaches the decoded state.
  if (read_undecoded_entries(ref, [&](const std::map<std::string, KelmValue>& entries) {
        if (auto it = entries.find(key); it != entries.end()) found = resolve_map_value(ref.id, key, it->second);
      })) {
    return found;
  }
  const auto* map = std::get_if<MapState>(&ref.doc->read_state_locked(ref.idx));
  // A state that is not a MapState is treated like a missing key.
  const KelmValue* value = map ? map->get(key) : nullptr;
  if (!value) return std::nullopt;
  return resolve_map_value(ref.id, key, *value);
}

}  // namespace

std::optional<ValueOrHandler> map_get(const MapHandler& map, const std::string& key) {
  if (!map.is_attached()) {
    std::lock_guard lock(map.detached_mutex());
    const auto& entries = map.detached_content().entries;
    auto it = entries.find(key);
    if (it == entries.end()) return std::nullopt;
    return it->second;
  }
  const AttachedRef& ref = map.attached();
  std::optional<KelmValue> value;
  {
    // Only the lookup runs under the state lock; the value is copied out and wrapped by
    // with_arena_read after the lock is released.
    std::lock_guard lock(ref.doc->state_lock());
    value = stored_value_locked(ref, key);
  }
  if (!value) return std::nullopt;
  return with_arena_read(*value, ref.doc);
}

void map_for_each(const MapHandler& map, const std::function<void(const std::string&, const ValueOrHandler&)>& visit) {
  if (!map.is_attached()) {
    std::lock_guard lock(map.detached_mutex());
    // Here visit runs with the detached mutex held, unlike the attached path below, which collects
    // the entries first.
    for (const auto& [key, entry] : map.detached_content().entries) visit(key, entry);
    return;
  }
  const AttachedRef& ref = map.attached();
  std::vector<std::pair<std::string, KelmValue>> entries;
  {
    std::lock_guard lock(ref.doc->state_lock());
    // The record's entries stand in key order already.
    const bool from_record = read_undecoded_entries(ref, [&](const std::map<std::string, KelmValue>& held) {
      for (const auto& [key, value] : held) entries.emplace_back(key, resolve_map_value(ref.id, key, value));
    });
    // Left null when the record answered, even with no entries; reading both sources would list
    // each key twice.
    const auto* state = from_record ? nullptr : std::get_if<MapState>(&ref.doc->read_state_locked(ref.idx));
    if (state) {
      state->for_each_entry([&](const InternalString& key, const MapValue& entry) {
        // A state entry can stand without a value; such keys are passed over, so visit sees only
        // keys that hold something.
        if (entry.value) entries.emplace_back(key.str(), resolve_map_value(ref.id, key.str(), *entry.value));
      });
    }
  }
  // No lock is held from here on: the callback may edit the document.
  for (const auto& [key, value] : entries) visit(key, with_arena_read(value, ref.doc));
}

MapHandler::MapHandler() = default;
MapHandler::MapHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

base::Result<void, KelmError> MapHandler::insert(Transaction* txn, const std::string& key, KelmValue value) {
  // A container given as a value would be stored as a reference to whatever that id names.
  WF_TRY_VOID(check_value_not_container(value));
  if (!attached_) {
    WF_TRY_VOID(refuse_detached_txn(txn));
    std::lock_guard lock(shared_->mutex);
    // Replaces whatever the key held, a child handler included.
    content_->entries.insert_or_assign(key, ValueOrHandler(std::move(value)));
    return {};
  }
  // The nested call has a transaction, so it passes this branch and records at most one op.
  if (!txn) return in_pending_txn([&](Transaction& t) { return insert(&t, key, std::move(value)); });
  WF_TRY_VOID(need_txn(txn));
  {
    // Writing the value a key already holds records nothing: no op, no event, no undo step. A
    // deleted map refuses the write all the same.
    std::lock_guard lock(attached_->doc->state_lock());
    // A dead map skips the comparison and goes on to apply_local_op, which is where the refusal
    // comes from.
    if (!attached_->doc->doc_state_locked().is_dead(attached_->idx)) {
      // Absent and null differ: inserting null under a key that holds nothing is recorded, while
      // inserting null over a stored null is not.
      if (std::optional<KelmValue> current = stored_value_locked(*attached_, key); current && *current == value) return {};
    }
  }
  return apply_map_set(*txn, attached_->idx, key, std::move(value));
}

base::Result<Handler, KelmError> MapHandler::insert_container(Transaction* txn, const std::string& key,
                                                              const Handler& child) {
  if (!attached_) {
    WF_TRY_VOID(refuse_detached_txn(txn));
    std::lock_guard lock(shared_->mutex);
    content_->entries.insert_or_assign(key, ValueOrHandler(child));
    return child;
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return insert_container(&t, key, child); });
  // The callback receives the id of the new container and stores only a container value naming it
  // under key.
  return insert_child_container(*txn, *attached_, child, [&](const ContainerID& new_id) {
    return apply_map_set(*txn, attached_->idx, key, KelmValue::container(new_id));
  });
}

base::Result<void, KelmError> MapHandler::remove(Transaction* txn, const std::string& key) {
  if (!attached_) {
    WF_TRY_VOID(refuse_detached_txn(txn));
    std::lock_guard lock(shared_->mutex);
    content_->entries.erase(key);
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return remove(&t, key); });
  WF_TRY_VOID(need_txn(txn));
  // Attached, the op is handed on even when the key holds nothing; there is no comparison with the
  // current value as in insert.
  return apply_map_set(*txn, attached_->idx, key, std::nullopt);
}

KelmValue MapHandler::get_value() const { return read(false); }
KelmValue MapHandler::get_deep_value() const { return read(true); }

KelmValue MapHandler::read(bool deep) const {
  if (attached_) return attached_->doc->read_value(attached_->idx, deep);
  std::lock_guard lock(shared_->mutex);
  KelmMap out;
  for (const auto& [key, entry] : content_->entries) {
    if (entry.is_value()) {
      out.emplace(key, entry.value());
    } else {
      // deep matters only for child handlers; plain values come out the same in both reads.
      out.emplace(key, deep ? handler_deep_value(entry.handler()) : handler_kind_dispatch(entry.handler()));
    }
  }
  return KelmValue::map(std::move(out));
}

std::size_t MapHandler::len() const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    // Filled by the callback, which runs whenever the record answers, so the dereference below has
    // a value even for an empty map (0).
    std::optional<std::size_t> held;
    if (read_undecoded_entries(*attached_, [&](const std::map<std::string, KelmValue>& entries) {
          held = entries.size();
        })) {
      return *held;
    }
    const auto* map = std::get_if<MapState>(&attached_->doc->read_state_locked(attached_->idx));
    return map ? static_cast<std::size_t>(map->present_len()) : 0;
  }
  std::lock_guard lock(shared_->mutex);
  return content_->entries.size();
}

base::Result<void, KelmError> MapHandler::transfer_into(Transaction& txn, const MapHandler& target) const {
  // Entries in key order, taken out first so that no lock is held while target is written.
  std::vector<std::pair<std::string, ValueOrHandler>> entries;
  if (attached_) {
    KelmValue value = get_value();
    // The shallow read leaves child containers as container values, which with_arena_read turns
    // into handlers for the insert_container branch below.
    for (const auto& [key, v] : value.as_map()) entries.emplace_back(key, with_arena_read(v, attached_->doc));
    // Sorting makes the order of the recorded ops depend on the keys alone, matching the detached
    // branch.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  } else {
    std::lock_guard lock(shared_->mutex);
    entries.assign(content_->entries.begin(), content_->entries.end());
  }
  // insert is not const, so the edits go through a copy of the handler.
  MapHandler out = target;
  for (const auto& [key, entry] : entries) {
    if (entry.is_value()) {
      // A failure returns at once; entries written before it are not taken back here.
      WF_TRY_VOID(out.insert(&txn, key, entry.value()));
    } else {
      WF_TRY_VOID(out.insert_container(&txn, key, entry.handler()));
    }
  }
  return {};
}

}  // namespace kelm
