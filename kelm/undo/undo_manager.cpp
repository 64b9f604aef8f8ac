#include "kelm/undo/undo_manager.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include "kelm/container/movable_list/movable_list_state.hpp"
#include "kelm/core/size_estimate.hpp"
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

ContainerType container_type_for(const KelmValue& content) { return content.is_map() ? ContainerType::map() : ContainerType::list(); }

// A new detached container holding `content`: maps and lists below it become child containers,
// as the document held them.
Handler detached_copy(ContainerType type, const KelmValue& content) {
  if (type == ContainerType::map()) {
    MapHandler map;
    if (content.is_map())
      for (const auto& [key, v] : content.as_map()) {
        if (v.is_map() || v.is_list()) (void)map.insert_container(nullptr, key, detached_copy(container_type_for(v), v));
        else (void)map.insert(nullptr, key, v);
      }
    return map;
  }
  ListHandler list;
  if (content.is_list())
    for (const auto& v : content.as_list()) {
      if (v.is_map() || v.is_list()) (void)list.insert_container(nullptr, list.len(), detached_copy(container_type_for(v), v));
      else (void)list.insert(nullptr, list.len(), v);
    }
  return list;
}

// Walks the edit over the list as it is now; positions past its end are cut to it.
// A container cut off since (by another peer, or by this step's own edit of its parent) has
// nothing left to take back: the document refuses edits of it.
base::Result<void, KelmError> unless_removed(base::Result<void, KelmError> applied) {
  if (!applied && applied.error().kind() == KelmErrorKind::ContainerDeleted) return {};
  return applied;
}

base::Result<void, KelmError> apply_list_edit(Transaction& txn, ListHandler& list, const ListEdit& edit) {
  std::uint64_t pos = 0;
  for (const auto& item : edit.items()) {
    const std::uint64_t len = list.len();
    switch (item.kind) {
      case ListEditItem::Kind::Retain: pos = std::min(len, pos + item.count); break;
      case ListEditItem::Kind::Delete: {
        const std::uint64_t n = std::min(item.count, len - pos);
        if (n > 0) WF_TRY_VOID(list.delete_range(&txn, pos, n));
        break;
      }
      case ListEditItem::Kind::Insert:
        for (const auto& v : item.values) {
          if (v.container) {
            auto inserted = list.insert_container(&txn, pos++, detached_copy(*v.container, v.value));
            if (!inserted) return base::Err(inserted.error());
            continue;
          }
          WF_TRY_VOID(list.insert(&txn, pos++, v.value));
        }
        break;
    }
  }
  return {};
}

// The visible elements of an attached movable list, in order, with their identities.
std::vector<MovableListElemView> movable_elements(const MovableListHandler& list) {
  const AttachedRef& ref = list.attached();
  std::lock_guard lock(ref.doc->state_lock());
  const auto& state = std::get<MovableListState>(ref.doc->read_state_locked(ref.idx));
  return state.elems(0, 1, state.user_len());
}

std::optional<std::size_t> find_element(const std::vector<std::optional<IdLp>>& elements, std::size_t from,
                                        const IdLp& id) {
  for (std::size_t i = from; i < elements.size(); ++i)
    if (elements[i] == id) return i;
  return std::nullopt;
}

// Walks the edit over a movable list as it is now. An element the edit puts back as moved is
// moved there, not removed and inserted anew, so it keeps its identity (and what others set on
// it); one that others removed meanwhile stays removed.
base::Result<void, KelmError> apply_movable_edit(Transaction& txn, MovableListHandler& list, const ListEdit& edit) {
  const std::vector<MovableListElemView> now = movable_elements(list);
  struct Slot {
    std::optional<IdLp> element;             // an element of the list as it is
    const ListEditValue* value = nullptr;   // what the edit puts there
  };
  std::vector<Slot> target;
  std::set<IdLp> removed, present;
  for (const auto& e : now) present.insert(e.elem_id.to_idlp());
  std::size_t pos = 0;
  for (const auto& item : edit.items()) {
    switch (item.kind) {
      case ListEditItem::Kind::Retain:
        for (std::uint64_t n = 0; n < item.count && pos < now.size(); ++n) target.push_back({now[pos++].elem_id.to_idlp()});
        break;
      case ListEditItem::Kind::Delete:
        for (std::uint64_t n = 0; n < item.count && pos < now.size(); ++n) removed.insert(now[pos++].elem_id.to_idlp());
        break;
      case ListEditItem::Kind::Insert:
        for (const auto& v : item.values) {
          if (!v.moved) target.push_back({std::nullopt, &v});
          else if (present.count(v.moved->element)) target.push_back({v.moved->element, &v});
        }
        break;
    }
  }
  for (; pos < now.size(); ++pos) target.push_back({now[pos].elem_id.to_idlp()});
  // A moved element stands where it is put back; an element placed twice stands at the first.
  std::set<IdLp> placed, moved;
  for (const auto& slot : target)
    if (slot.value && slot.element) moved.insert(*slot.element);
  std::vector<Slot> slots;
  for (auto& slot : target) {
    if (slot.element && ((!slot.value && moved.count(*slot.element)) || !placed.insert(*slot.element).second)) continue;
    slots.push_back(slot);
  }
  std::vector<std::optional<IdLp>> elements;
  for (const auto& e : now) elements.push_back(e.elem_id.to_idlp());
  for (std::size_t i = elements.size(); i-- > 0;)
    if (removed.count(*elements[i]) && !moved.count(*elements[i])) {
      WF_TRY_VOID(list.delete_range(&txn, i, 1));
      elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i));
    }
  // Every element left stands in `slots` once: they take their places from the front.
  std::size_t i = 0;
  for (const Slot& slot : slots) {
    if (!slot.element) {
      // A movable list takes child containers at its end only: elsewhere a removed child's
      // content goes back as a plain value.
      WF_TRY_VOID(list.insert(&txn, i, slot.value->value));
      elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(i++), std::nullopt);
      continue;
    }
    const std::optional<std::size_t> at = find_element(elements, i, *slot.element);
    if (!at) continue;
    if (*at != i) {
      WF_TRY_VOID(list.mov(&txn, *at, i));
      std::optional<IdLp> element = elements[*at];
      elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(*at));
      elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(i), element);
    }
    if (slot.value) {
      const KelmValue current = std::find_if(now.begin(), now.end(), [&](const MovableListElemView& e) {
                                  return e.elem_id.to_idlp() == *slot.element;
                                })->value;
      if (current == slot.value->moved->after && current != slot.value->value)
        WF_TRY_VOID(list.set(&txn, i, slot.value->value));
    }
    ++i;
  }
  return {};
}

}  // namespace

UndoManager::UndoManager(KelmDoc doc, UndoOptions options) : doc_(std::move(doc)), options_(std::move(options)) {
  for (const auto& id : root_ids(doc_.core())) remember(id);
  subscription_ = doc_.subscribe([this](const DocEvent& event) {
    std::lock_guard guard(busy_);
    on_event(event);
    if (applying_ == Applying::None) trim_to_limit();
  });
  doc_.core()->undo_registry().add(this);
}

UndoManager::~UndoManager() {
  doc_.core()->undo_registry().remove(this);
  doc_.unsubscribe(subscription_);
}

// Reads a container's entries into the shadow, and those of the maps and lists below it.
void UndoManager::remember(const ContainerID& id, std::set<ContainerID>* read) {
  std::vector<ContainerID> pending{id};
  while (!pending.empty()) {
    ContainerID next = pending.back();
    pending.pop_back();
    if (read) read->insert(next);
    Handler handler = handler_for(doc_.core(), next);
    if (const auto* map = handler.get_if<MapHandler>()) {
      KelmValue value = map->get_value();
      auto& entries = shadow_[next];
      entries.clear();
      if (value.is_map())
        for (const auto& [key, v] : value.as_map()) entries.emplace(key, v);
      children_of(value, pending);
    } else {
      KelmValue value;
      if (const auto* list = handler.get_if<ListHandler>()) {
        value = list->get_value();
      } else if (const auto* movable = handler.get_if<MovableListHandler>()) {
        value = movable->get_value();
        auto& ids = element_shadow_[next];
        ids.clear();
        for (const auto& e : movable_elements(*movable)) ids.push_back(e.elem_id.to_idlp());
      }
      if (!value.is_list()) continue;
      list_shadow_[next].assign(value.as_list().begin(), value.as_list().end());
      children_of(value, pending);
    }
  }
}

void UndoManager::follow(const DocEvent& event, const ListEdits& lists) {
  // A checkout, or an import that names nothing, may have replaced anything: read it all again.
  if (event.by == TriggerKind::Checkout || (event.diffs.empty() && event.by != TriggerKind::Local)) {
    shadow_.clear();
    list_shadow_.clear();
    element_shadow_.clear();
    for (const auto& id : root_ids(doc_.core())) remember(id);
    return;
  }
  // A container not followed yet, or brought back into view with its whole content, is read
  // whole; what it reads holds this event's diffs already.
  std::set<ContainerID> read;
  for (const auto& change : event.diffs)
    if (!read.count(change.id) && (change.whole || !followed(change.id))) remember(change.id, &read);
  std::set<ContainerID> removed, inserted;
  for (const auto& change : event.diffs)
    if (const auto* delta = std::get_if<ResolvedMapDelta>(&change.diff); delta && !read.count(change.id))
      follow_map(change.id, *delta, removed, inserted);
  for (const auto& [id, edit] : lists)
    if (!read.count(id)) follow_list(id, edit, removed, inserted);
  // A child container moved within its list was removed and inserted: it stays.
  for (const auto& id : removed)
    if (!inserted.count(id)) forget(id, inserted);
}

void UndoManager::follow_map(const ContainerID& id, const ResolvedMapDelta& delta, std::set<ContainerID>& removed,
                             std::set<ContainerID>& inserted) {
  auto& entries = shadow_[id];
  for (const auto& [key, written] : delta) {
    auto entry = entries.find(key);
    if (entry != entries.end() && entry->second.is_container() && written.value != entry->second)
      removed.insert(entry->second.as_container());
    if (!written.value) {
      if (entry != entries.end()) entries.erase(entry);
      continue;
    }
    if (written.value->is_container() && inserted.insert(written.value->as_container()).second)
      start_shadow(written.value->as_container());
    entries.insert_or_assign(key, *written.value);
  }
}

void UndoManager::follow_list(const ContainerID& id, const ListEdit& edit, std::set<ContainerID>& removed,
                              std::set<ContainerID>& inserted) {
  std::vector<KelmValue>& values = list_shadow_[id];
  auto ids = element_shadow_.find(id);
  // The identities of a movable list's new elements are read from where the edit put them.
  std::optional<MovableListHandler> movable;
  if (ids != element_shadow_.end()) {
    const Handler handler = handler_for(doc_.core(), id);
    if (const auto* found = handler.get_if<MovableListHandler>()) movable = *found;
  }
  std::size_t pos = 0;
  for (const auto& item : edit.items()) {
    switch (item.kind) {
      case ListEditItem::Kind::Retain: pos = std::min(values.size(), pos + static_cast<std::size_t>(item.count)); break;
      case ListEditItem::Kind::Delete: {
        const std::size_t n = std::min(static_cast<std::size_t>(item.count), values.size() - pos);
        const auto from = values.begin() + static_cast<std::ptrdiff_t>(pos);
        for (auto it = from; it != from + static_cast<std::ptrdiff_t>(n); ++it)
          if (it->is_container()) removed.insert(it->as_container());
        values.erase(from, from + static_cast<std::ptrdiff_t>(n));
        if (ids != element_shadow_.end() && pos < ids->second.size()) {
          const auto at = ids->second.begin() + static_cast<std::ptrdiff_t>(pos);
          ids->second.erase(at, at + static_cast<std::ptrdiff_t>(std::min(n, ids->second.size() - pos)));
        }
        break;
      }
      case ListEditItem::Kind::Insert: {
        if (ids != element_shadow_.end()) {
          std::vector<IdLp> added;
          if (movable) {
            const AttachedRef& ref = movable->attached();
            std::lock_guard lock(ref.doc->state_lock());
            const auto& state = std::get<MovableListState>(ref.doc->read_state_locked(ref.idx));
            for (std::size_t i = 0; i < item.values.size(); ++i)
              if (auto element = state.element_at(static_cast<std::uint32_t>(pos + i), ListIndexKind::User))
                added.push_back(element->to_idlp());
          }
          const std::size_t at = std::min(pos, ids->second.size());
          ids->second.insert(ids->second.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        }
        for (const auto& v : item.values) {
          if (v.value.is_container() && inserted.insert(v.value.as_container()).second) start_shadow(v.value.as_container());
          values.insert(values.begin() + static_cast<std::ptrdiff_t>(pos++), v.value);
        }
        break;
      }
    }
  }
}

void UndoManager::start_shadow(const ContainerID& id) {
  if (followed(id)) return;
  const ContainerType type = id.container_type();
  if (type == ContainerType::map()) shadow_[id];
  else if (type == ContainerType::list()) list_shadow_[id];
  else if (type == ContainerType::movable_list()) {
    list_shadow_[id];
    element_shadow_[id];
  }
}

void UndoManager::forget(const ContainerID& id, const std::set<ContainerID>& keep) {
  std::vector<ContainerID> pending{id};
  while (!pending.empty()) {
    ContainerID next = pending.back();
    pending.pop_back();
    const auto below = [&](const KelmValue& v) {
      if (v.is_container() && !keep.count(v.as_container())) pending.push_back(v.as_container());
    };
    if (auto map = shadow_.find(next); map != shadow_.end()) {
      for (const auto& [key, v] : map->second) below(v);
      shadow_.erase(map);
    }
    if (auto list = list_shadow_.find(next); list != list_shadow_.end()) {
      for (const auto& v : list->second) below(v);
      list_shadow_.erase(list);
    }
    element_shadow_.erase(next);
  }
}

std::optional<MovedElement> UndoManager::still_standing(const ContainerID& list, std::size_t index) const {
  const auto ids = element_shadow_.find(list);
  if (ids == element_shadow_.end() || index >= ids->second.size()) return std::nullopt;
  const IdLp element = ids->second[index];
  const Handler handler = handler_for(doc_.core(), list);
  const auto* movable = handler.get_if<MovableListHandler>();
  if (!movable) return std::nullopt;
  const AttachedRef& ref = movable->attached();
  std::lock_guard lock(ref.doc->state_lock());
  const auto& state = std::get<MovableListState>(ref.doc->read_state_locked(ref.idx));
  const auto compact = CompactIdLp::try_new(element.peer, element.lamport);
  const MovableListElement* found = compact ? state.element(*compact) : nullptr;
  // A removed element is gone from the state; one not yet placed has no position.
  if (!found || found->pos.peer == MovableListState::kPlaceholderPeer) return std::nullopt;
  return MovedElement{element, found->value};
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
  Recorded step;
  // One event may hold several deltas of one list, in the order they apply.
  ListEdits lists;
  for (const auto& change : event.diffs) {
    if (const auto* delta = std::get_if<ListDelta>(&change.diff)) {
      ListEdit& edit = lists[change.id];
      edit = compose(edit, list_edit_from_delta(*delta));
      continue;
    }
    const auto* delta = std::get_if<ResolvedMapDelta>(&change.diff);
    if (!delta || !recorded) continue;
    for (const auto& [key, written] : *delta) {
      Entry entry{change.id, key, remembered(change.id, key), written.value, std::nullopt};
      // A child map or list written over comes back as a new container with the content it had;
      // one put in place goes again. Other kinds of child (texts) are not taken back.
      if (entry.before && entry.before->is_container()) {
        ListEditValue kept = keep(*entry.before);
        if (!kept.container) continue;
        entry.before = std::move(kept.value);
        entry.before_container = kept.container;
      }
      if (entry.after && entry.after->is_container() && !keep(*entry.after).container) continue;
      step.entries.push_back(std::move(entry));
    }
  }
  ListEdits others;
  for (auto& [id, edit] : lists) {
    if (edit.changes_nothing()) continue;
    if (!recorded) {
      others.emplace(id, edit);  // still read below, to follow the list
      continue;
    }
    auto before = list_shadow_.find(id);
    const ContainerID& list = id;  // a structured binding cannot be captured under clang 14
    // In a movable list, a removed element that still stands in the list was moved or set: it
    // goes back as itself.
    static const std::vector<KelmValue> kNone;
    step.lists.emplace(id, invert(edit, before == list_shadow_.end() ? kNone : before->second,
                                  [&](const KelmValue& v, std::size_t index) {
                                    if (auto moved = still_standing(list, index)) return ListEditValue{v, std::nullopt, std::move(moved)};
                                    return keep(v);
                                  }));
  }
  follow(event, lists);
  // Edits of others move where the newest step of each stack applies.
  for (auto* stack : {&undo_, &redo_}) {
    if (stack->empty()) continue;
    for (const auto& [id, edit] : others) {
      ListEdit& since = stack->back().since[id];
      since = compose(since, edit);
      stack->back().bytes.reset();
    }
  }
  if (!recorded || step.empty()) return;
  if (applying_ != Applying::None) {
    applied_.entries.insert(applied_.entries.end(), step.entries.begin(), step.entries.end());
    for (auto& [id, inverse] : step.lists) applied_.lists[id] = compose(inverse, applied_.lists[id]);
    return;
  }
  redo_.clear();
  const auto now = options_.now();
  // A list that others have edited since the newest step was made takes no more into it: the
  // step's inverse for that list no longer fits the commit's.
  const auto moved_since = [&] {
    for (const auto& [id, inverse] : step.lists)
      if (undo_.back().since.count(id)) return true;
    return false;
  };
  if (!undo_.empty() && !undo_.back().closed && options_.merge_interval.count() > 0 &&
      now - undo_.back().at < options_.merge_interval && !moved_since()) {
    merge_into_top(std::move(step));
    return;
  }
  push(undo_, true, std::move(step));
  undo_.back().at = now;
  if (undo_.size() > options_.max_undo_steps) undo_.erase(undo_.begin());
}

void UndoManager::merge_into_top(Recorded recorded) {
  undo_.back().bytes.reset();
  Recorded& top = undo_.back().recorded;
  // The step keeps the earliest value of each entry it already holds.
  for (auto& entry : recorded.entries) {
    bool known = false;
    for (auto& held : top.entries)
      if (held.map == entry.map && held.key == entry.key) {
        held.after = entry.after;
        known = true;
      }
    if (!known) top.entries.push_back(std::move(entry));
  }
  // The newer edit is taken back first.
  for (auto& [id, inverse] : recorded.lists) top.lists[id] = compose(inverse, top.lists[id]);
}

// What puts a removed element back: the value itself, or a child container's content as the
// shadows held it before the commit (the engine clears a removed container).
ListEditValue UndoManager::keep(const KelmValue& removed) const {
  if (!removed.is_container()) return ListEditValue{removed, std::nullopt, std::nullopt};
  const ContainerType type = removed.as_container().container_type();
  // Only maps and lists are remembered; another kind comes back as an empty value.
  if (!(type == ContainerType::map() || type == ContainerType::list() || type == ContainerType::movable_list()))
    return ListEditValue{KelmValue(), std::nullopt, std::nullopt};
  return ListEditValue{remembered_content(removed.as_container()), type, std::nullopt};
}

KelmValue UndoManager::remembered_content(const ContainerID& id) const {
  const auto deep = [this](const KelmValue& v) { return v.is_container() ? remembered_content(v.as_container()) : v; };
  if (auto map = shadow_.find(id); map != shadow_.end()) {
    KelmMap out;
    for (const auto& [key, v] : map->second) out.emplace(key, deep(v));
    return KelmValue::map(std::move(out));
  }
  auto list = list_shadow_.find(id);
  if (list == list_shadow_.end()) return KelmValue();  // a kind not remembered: an empty value
  KelmList out;
  for (const auto& v : list->second) out.push_back(deep(v));
  return KelmValue::list(std::move(out));
}

void UndoManager::push(Stack& stack, bool is_undo, Recorded recorded) {
  KelmValue value = options_.on_push ? options_.on_push(is_undo) : KelmValue();
  stack.push_back(Step{std::move(recorded), {}, std::move(value), options_.now(), std::nullopt});
}

UndoManager::Held UndoManager::held() const {
  Held out{shadow_.size() + list_shadow_.size(), 0};
  for (const auto* stack : {&undo_, &redo_})
    for (const Step& step : *stack)
      for (const auto& [id, edit] : step.recorded.lists)
        for (const auto& item : edit.items())
          for (const auto& v : item.values)
            if (v.container) ++out.kept_copies;
  return out;
}

void UndoManager::close_step() {
  std::lock_guard lock(busy_);
  if (!undo_.empty()) undo_.back().closed = true;
}

std::optional<KelmValue> UndoManager::top_undo_value() const {
  if (undo_.empty()) return std::nullopt;
  return undo_.back().value;
}

base::Result<bool, KelmError> UndoManager::undo() {
  std::lock_guard guard(busy_);
  auto done = apply(undo_, redo_, true);
  trim_to_limit();
  return done;
}

base::Result<bool, KelmError> UndoManager::redo() {
  std::lock_guard guard(busy_);
  auto done = apply(redo_, undo_, false);
  trim_to_limit();
  return done;
}

std::uint64_t UndoManager::step_memory(const Step& step) {
  if (step.bytes) return *step.bytes;
  SizeEstimate e;
  e.add_record<Step>().add_vector(step.recorded.entries).add(estimate_value_size(step.value));
  for (const Entry& entry : step.recorded.entries) {
    e.add_container_id(entry.map).add(entry.key.capacity());
    if (entry.before) e.add(estimate_value_size(*entry.before));
    if (entry.after) e.add(estimate_value_size(*entry.after));
  }
  for (const ListEdits* edits : {&step.recorded.lists, &step.since}) {
    for (const auto& [id, edit] : *edits) {
      // A tree node of the map: its links, the key and the edit.
      e.add(SizeEstimate::kTreeNodeLinks).add_record<std::pair<const ContainerID, ListEdit>>().add_container_id(id);
      e.add_vector(edit.items());
      for (const ListEditItem& item : edit.items()) {
        e.add_vector(item.values);
        for (const ListEditValue& v : item.values) e.add(estimate_value_size(v.value));
      }
    }
  }
  step.bytes = e.total();
  return *step.bytes;
}

std::uint64_t UndoManager::memory() const {
  std::lock_guard guard(busy_);
  std::uint64_t total = 0;
  for (const Stack* stack : {&undo_, &redo_})
    for (const Step& step : *stack) total = saturating_add(total, step_memory(step));
  return total;
}

std::uint64_t UndoManager::trim_to_limit() {
  std::lock_guard guard(busy_);
  if (options_.max_memory_bytes == std::numeric_limits<std::uint64_t>::max()) return 0;
  std::uint64_t total = memory(), freed = 0;
  while (total > options_.max_memory_bytes) {
    Stack* stack = !undo_.empty() ? &undo_ : !redo_.empty() ? &redo_ : nullptr;
    if (!stack) break;
    const std::uint64_t bytes = step_memory(stack->front());
    stack->pop_front();
    total -= std::min(total, bytes);
    freed = saturating_add(freed, bytes);
  }
  return freed;
}

void UndoManager::set_max_memory_bytes(std::uint64_t limit) {
  std::lock_guard guard(busy_);
  options_.max_memory_bytes = limit;
}

std::uint64_t UndoManager::undo_memory() { return memory(); }

std::optional<std::uint64_t> UndoManager::trim_if_idle() {
  std::unique_lock guard(busy_, std::try_to_lock);
  if (!guard.owns_lock() || applying_ != Applying::None) return std::nullopt;
  return trim_to_limit();
}

base::Result<bool, KelmError> UndoManager::apply(Stack& from, Stack& to, bool is_undo) {
  while (!from.empty()) {
    Step step = std::move(from.back());
    from.pop_back();
    if (options_.on_pop) options_.on_pop(is_undo, step.value);
    // Each inverse is carried past the edits made since; those edits, carried past the inverse,
    // are what the step below it has to be carried past in turn.
    ListEdits passed = step.since;
    for (auto& [id, inverse] : step.recorded.lists) {
      auto since = step.since.find(id);
      if (since == step.since.end()) continue;
      passed[id] = transform(since->second, inverse, false);
      inverse = transform(inverse, since->second, true);
    }
    if (!from.empty())
      for (const auto& [id, edit] : passed) {
        ListEdit& below = from.back().since[id];
        below = compose(below, edit);
        from.back().bytes.reset();
      }
    applying_ = is_undo ? Applying::Undo : Applying::Redo;
    applied_ = {};
    auto edited = doc_.edit([&](Transaction& txn) -> base::Result<void, KelmError> {
      for (auto it = step.recorded.entries.rbegin(); it != step.recorded.entries.rend(); ++it) {
        // An entry written again since this step (here or by another peer) stays as it is.
        if (remembered(it->map, it->key) != it->after) continue;
        Handler handler = handler_for(doc_.core(), it->map);
        const auto* found = handler.get_if<MapHandler>();
        if (!found) continue;
        MapHandler map = *found;
        if (it->before_container) {
          auto put = map.insert_container(&txn, it->key, detached_copy(*it->before_container, *it->before));
          if (!put && put.error().kind() != KelmErrorKind::ContainerDeleted) return base::Err(put.error());
          continue;
        }
        WF_TRY_VOID(unless_removed(it->before ? map.insert(&txn, it->key, *it->before) : map.remove(&txn, it->key)));
      }
      for (const auto& [id, inverse] : step.recorded.lists) WF_TRY_VOID(unless_removed(apply_list(txn, id, inverse)));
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

base::Result<void, KelmError> UndoManager::apply_list(Transaction& txn, const ContainerID& id, const ListEdit& edit) {
  Handler handler = handler_for(doc_.core(), id);
  if (const auto* found = handler.get_if<ListHandler>()) {
    ListHandler list = *found;
    return apply_list_edit(txn, list, edit);
  }
  if (const auto* found = handler.get_if<MovableListHandler>()) {
    MovableListHandler list = *found;
    return apply_movable_edit(txn, list, edit);
  }
  return {};
}

}  // namespace kelm
