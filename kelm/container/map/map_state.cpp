/*
 * Applies local writes and diffs to the entry store and turns the result into events, values and
 * journals. Every change goes through insert or remove, which keep the store's child index and
 * present count in step. A diff can be made reversible by taking journal_entry before applying it
 * and passing the result to undo_journal_entry afterwards.
 */
#include "kelm/container/map/map_state.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

const ContainerID* container_of(const std::optional<KelmValue>& v) {
  return v && v->is_container() ? &v->as_container() : nullptr;
}

// Two deletions are equal, and a deletion never equals a value, not even a null one.
bool same_value(const std::optional<KelmValue>& a, const std::optional<KelmValue>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

}  // namespace

const MapValue* MapState::entry(const std::string& key) const { return store_.get(key); }

// Null covers both an unknown key and a deleted one; entry tells them apart.
const KelmValue* MapState::get(const std::string& key) const {
  const MapValue* e = entry(key);
  return e && e->value ? &*e->value : nullptr;
}

std::optional<std::string> MapState::key_of_child(const ContainerID& id) const {
  auto key = store_.key_of_child(id);
  if (!key) return std::nullopt;
  return key->str();
}

std::optional<MapValue> MapState::insert(const std::string& key, MapValue value) {
  return store_.insert(InternalString(key), std::move(value));
}

std::optional<MapValue> MapState::remove(const std::string& key) { return store_.remove(key); }

std::vector<ContainerID> MapState::apply_local_set(const std::string& key, std::optional<KelmValue> value, IdLp op) {
  std::optional<MapValue> old = insert(key, MapValue{std::move(value), op.lamport, op.peer});
  std::vector<ContainerID> removed;
  if (old) {
    if (const ContainerID* child = container_of(old->value)) removed.push_back(*child);
  }
  return removed;
}

ResolvedMapDelta MapState::apply_diff_and_convert(const MapDelta& diff, DiffApplyMode mode) {
  ResolvedMapDelta out;
  for (const auto& [key, update] : diff) {
    if (!update) {
      // Only a checkout may drop a key outright; in the other modes a deletion has to arrive as an
      // entry without a value.
      if (mode != DiffApplyMode::Checkout) panic(kUnreachable);
      remove(key);
      out[key] = ResolvedMapValue{std::nullopt, IdLp{0, 0xFFFFFFFFu}};
      continue;
    }
    const MapValue* current = entry(key);
    if (mode == DiffApplyMode::Import || mode == DiffApplyMode::ImportGreaterUpdates) {
      // Strictly newer entries win. With (5, 2) stored, an incoming (5, 1) is skipped, while (5,
      // 2) and (6, 1) are both applied. Checkout and Linear overwrite without this test.
      if (current && std::make_pair(current->lamp, current->peer) > std::make_pair(update->lamp, update->peer)) {
        continue;  // the newer write stays
      }
    }
    // Has to be worked out before the insert, since current points into the store and the insert
    // overwrites or moves what it points at.
    bool unchanged = mode == DiffApplyMode::Checkout && current && same_value(current->value, update->value);
    if (mode == DiffApplyMode::Checkout && !current && !update->value) unchanged = true;
    // Runs even when no event is due, so that the entry still takes on the new Lamport time and
    // peer.
    insert(key, *update);
    if (!unchanged) out[key] = ResolvedMapValue{update->value, IdLp{update->peer, update->lamp}};
  }
  return out;
}

ResolvedMapDelta MapState::to_diff() const {
  ResolvedMapDelta out;
  store_.for_each([&](const InternalString& key, const MapValue& e) {
    out[key.str()] = ResolvedMapValue{e.value, IdLp{e.peer, e.lamp}};
  });
  return out;
}

// Must run before the diff is applied. A key without an entry is recorded as none, while a deleted
// key is recorded as an entry without a value, so that undo can tell the two apart.
MapJournalEntry MapState::journal_entry(const MapDelta& diff) const {
  MapJournalEntry out;
  for (const auto& [key, update] : diff) {
    const MapValue* e = entry(key);
    out.emplace_back(key, e ? std::optional<MapValue>(*e) : std::nullopt);
  }
  return out;
}

void MapState::undo_journal_entry(const MapJournalEntry& journal) {
  // Going backwards lets the earliest record win if a key occurs twice, as it would in journals
  // joined in order of application.
  for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
    if (it->second) {
      insert(it->first, *it->second);
    } else {
      remove(it->first);
    }
  }
}

KelmValue MapState::to_value() const {
  KelmMap m;
  // The present count equals the number of entries copied below, because deleted keys are skipped.
  m.reserve(store_.present_len());
  store_.for_each([&](const InternalString& key, const MapValue& e) {
    if (e.value) m.emplace(key.str(), *e.value);
  });
  return KelmValue::map(std::move(m));
}

std::vector<ContainerID> MapState::child_containers() const {
  std::vector<ContainerID> out;
  store_.for_each([&](const InternalString&, const MapValue& e) {
    if (const ContainerID* c = container_of(e.value)) out.push_back(*c);
  });
  return out;
}

}  // namespace kelm
