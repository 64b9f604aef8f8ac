#include "kelm/undo/undo_manager.hpp"

#include <mutex>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {

namespace {

bool excluded(const std::string& origin, const std::vector<std::string>& prefixes) {
  for (const auto& prefix : prefixes)
    if (origin.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

std::vector<ContainerID> root_ids(const DocCoreRef& core) {
  std::vector<ContainerID> ids;
  std::lock_guard lock(core->state_lock());
  for (ContainerIdx idx : core->arena().root_containers())
    if (auto id = core->id_of(idx)) ids.push_back(*id);
  return ids;
}

// Child containers named by the entries of a map or list value.
void children_of(const KelmValue& value, std::vector<ContainerID>& out) {
  if (value.is_map())
    for (const auto& [key, v] : value.as_map()) {
      if (v.is_container()) out.push_back(v.as_container());
    }
  else if (value.is_list())
    for (const auto& v : value.as_list())
      if (v.is_container()) out.push_back(v.as_container());
}

}  // namespace

UndoManager::UndoManager(KelmDoc doc, UndoOptions options) : doc_(std::move(doc)), options_(std::move(options)) {
  for (const auto& id : root_ids(doc_.core())) remember(id);
  subscription_ = doc_.subscribe([this](const DocEvent& event) { on_event(event); });
}

UndoManager::~UndoManager() { doc_.unsubscribe(subscription_); }

// Reads a container's entries into the shadow, and those of the maps and lists below it.
void UndoManager::remember(const ContainerID& id) {
  std::vector<ContainerID> pending{id};
  while (!pending.empty()) {
    ContainerID next = pending.back();
    pending.pop_back();
    Handler handler = handler_for(doc_.core(), next);
    if (const auto* map = handler.get_if<MapHandler>()) {
      KelmValue value = map->get_value();
      auto& entries = shadow_[next];
      entries.clear();
      if (value.is_map())
        for (const auto& [key, v] : value.as_map()) entries.emplace(key, v);
      children_of(value, pending);
    } else if (const auto* list = handler.get_if<ListHandler>()) {
      children_of(list->get_value(), pending);
    }
  }
}

std::optional<KelmValue> UndoManager::remembered(const ContainerID& map, const std::string& key) const {
  auto entries = shadow_.find(map);
  if (entries == shadow_.end()) return std::nullopt;
  auto entry = entries->second.find(key);
  if (entry == entries->second.end()) return std::nullopt;
  return entry->second;
}

void UndoManager::on_event(const DocEvent& event) {
  const bool recorded = event.by == TriggerKind::Local &&
                        (applying_ != Applying::None || !excluded(event.origin, options_.exclude_origin_prefixes));
  std::vector<Entry> entries;
  for (const auto& change : event.diffs) {
    const auto* delta = std::get_if<ResolvedMapDelta>(&change.diff);
    if (!delta) continue;
    for (const auto& [key, written] : *delta) {
      Entry entry{change.id, key, remembered(change.id, key), written.value};
      // A child container put in place or taken away cannot be put back as it was.
      const bool plain = (!entry.before || !entry.before->is_container()) && (!entry.after || !entry.after->is_container());
      if (recorded && plain) entries.push_back(std::move(entry));
    }
  }
  // What the event touched (with the containers below, which it may have brought along); an
  // import or checkout that names nothing may have replaced anything.
  if (event.diffs.empty() && event.by != TriggerKind::Local)
    for (const auto& id : root_ids(doc_.core())) remember(id);
  for (const auto& change : event.diffs) remember(change.id);
  if (!recorded || entries.empty()) return;
  if (applying_ != Applying::None) {
    applied_.insert(applied_.end(), entries.begin(), entries.end());
    return;
  }
  redo_.clear();
  const auto now = options_.now();
  if (!undo_.empty() && options_.merge_interval.count() > 0 && now - undo_.back().at < options_.merge_interval) {
    // The step keeps the earliest value of each entry it already holds.
    for (auto& entry : entries) {
      bool known = false;
      for (auto& held : undo_.back().entries)
        if (held.map == entry.map && held.key == entry.key) {
          held.after = entry.after;
          known = true;
        }
      if (!known) undo_.back().entries.push_back(std::move(entry));
    }
    return;
  }
  push(undo_, true, std::move(entries));
  undo_.back().at = now;
  if (undo_.size() > options_.max_undo_steps) undo_.erase(undo_.begin());
}

void UndoManager::push(std::vector<Step>& stack, bool is_undo, std::vector<Entry> entries) {
  KelmValue value = options_.on_push ? options_.on_push(is_undo) : KelmValue();
  stack.push_back(Step{std::move(entries), std::move(value), options_.now()});
}

std::optional<KelmValue> UndoManager::top_undo_value() const {
  if (undo_.empty()) return std::nullopt;
  return undo_.back().value;
}

base::Result<bool, KelmError> UndoManager::undo() { return apply(undo_, redo_, true); }
base::Result<bool, KelmError> UndoManager::redo() { return apply(redo_, undo_, false); }

base::Result<bool, KelmError> UndoManager::apply(std::vector<Step>& from, std::vector<Step>& to, bool is_undo) {
  while (!from.empty()) {
    Step step = std::move(from.back());
    from.pop_back();
    if (options_.on_pop) options_.on_pop(is_undo, step.value);
    applying_ = is_undo ? Applying::Undo : Applying::Redo;
    applied_.clear();
    auto edited = doc_.edit([&](Transaction& txn) -> base::Result<void, KelmError> {
      for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) {
        // An entry written again since this step (here or by another peer) stays as it is.
        if (remembered(it->map, it->key) != it->after) continue;
        Handler handler = handler_for(doc_.core(), it->map);
        const auto* found = handler.get_if<MapHandler>();
        if (!found) continue;
        MapHandler map = *found;
        if (it->before) WF_TRY_VOID(map.insert(&txn, it->key, *it->before));
        else WF_TRY_VOID(map.remove(&txn, it->key));
      }
      return {};
    });
    applying_ = Applying::None;
    if (!edited) return base::Err(edited.error());
    if (applied_.empty()) continue;  // nothing of this step was left to take back
    push(to, !is_undo, std::move(applied_));
    applied_ = {};
    return true;
  }
  return false;
}

}  // namespace kelm
