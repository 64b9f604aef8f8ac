#include "kelm/container/map/map_state.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

const ContainerID* container_of(const std::optional<KelmValue>& v) {
  return v && v->is_container() ? &v->as_container() : nullptr;
}

bool same_value(const std::optional<KelmValue>& a, const std::optional<KelmValue>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

}  // namespace

const MapValue* MapState::entry(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

const KelmValue* MapState::get(const std::string& key) const {
  const MapValue* e = entry(key);
  return e && e->value ? &*e->value : nullptr;
}

std::optional<std::string> MapState::key_of_child(const ContainerID& id) const {
  auto it = child_keys_.find(id);
  if (it == child_keys_.end()) return std::nullopt;
  return it->second;
}

std::optional<MapValue> MapState::insert(const std::string& key, MapValue value) {
  std::optional<MapValue> old;
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    old = std::move(it->second);
    it->second = std::move(value);
  } else {
    it = entries_.emplace(key, std::move(value)).first;
  }
  const std::optional<KelmValue>& now = it->second.value;
  const ContainerID* old_child = old ? container_of(old->value) : nullptr;
  const ContainerID* new_child = container_of(now);
  if (old_child && !(new_child && *new_child == *old_child)) child_keys_.erase(*old_child);
  if (new_child) child_keys_[*new_child] = key;
  bool had = old && old->value;
  if (!had && now) ++present_len_;
  if (had && !now) --present_len_;
  return old;
}

std::optional<MapValue> MapState::remove(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  std::optional<MapValue> old(std::move(it->second));
  entries_.erase(it);
  if (old->value) --present_len_;
  if (const ContainerID* child = container_of(old->value)) child_keys_.erase(*child);
  return old;
}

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
      if (mode != DiffApplyMode::Checkout) panic(kUnreachable);
      remove(key);
      out[key] = ResolvedMapValue{std::nullopt, IdLp{0, 0xFFFFFFFFu}};
      continue;
    }
    const MapValue* current = entry(key);
    if (mode == DiffApplyMode::Import || mode == DiffApplyMode::ImportGreaterUpdates) {
      if (current && std::make_pair(current->lamp, current->peer) > std::make_pair(update->lamp, update->peer)) {
        continue;  // the newer write stays
      }
    }
    bool unchanged = mode == DiffApplyMode::Checkout && current && same_value(current->value, update->value);
    if (mode == DiffApplyMode::Checkout && !current && !update->value) unchanged = true;
    insert(key, *update);
    if (!unchanged) out[key] = ResolvedMapValue{update->value, IdLp{update->peer, update->lamp}};
  }
  return out;
}

ResolvedMapDelta MapState::to_diff() const {
  ResolvedMapDelta out;
  for (const auto& [key, e] : entries_) out[key] = ResolvedMapValue{e.value, IdLp{e.peer, e.lamp}};
  return out;
}

MapJournalEntry MapState::journal_entry(const MapDelta& diff) const {
  MapJournalEntry out;
  for (const auto& [key, update] : diff) {
    const MapValue* e = entry(key);
    out.emplace_back(key, e ? std::optional<MapValue>(*e) : std::nullopt);
  }
  return out;
}

void MapState::undo_journal_entry(const MapJournalEntry& journal) {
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
  m.reserve(present_len_);
  for (const auto& [key, e] : entries_) {
    if (e.value) m.emplace(key, *e.value);
  }
  return KelmValue::map(std::move(m));
}

std::vector<ContainerID> MapState::child_containers() const {
  std::vector<ContainerID> out;
  for (const auto& [key, e] : entries_) {
    if (const ContainerID* c = container_of(e.value)) out.push_back(*c);
  }
  return out;
}

}  // namespace kelm
