/*
 * Carries out reads and edits of the plain and the movable list for both handler forms. A detached
 * edit changes the item vector under the shared mutex. An attached edit checks its arguments,
 * reads what it needs under the state lock, releases that lock and then records ops through the
 * transaction; given none, edits other than set_container call themselves again inside the
 * document's pending one. Length and element reads try the undecoded record before the decoded
 * state. Movable list callers count visible elements while insert, delete and move ops count
 * items, hidden ones included, so those edits translate positions first.
 */
#include "kelm/core/diagnostics.hpp"
#include "kelm/handler/list_handler.hpp"

#include <vector>

#include "kelm/core/range_check.hpp"
#include "kelm/handler/container_reads.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/txn/stored_form.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {

// Completes the type that the header only declares. The member must be called items in both
// content structs, because the templates below reach it by that name for either list.
struct DetachedListContent {
  std::vector<ValueOrHandler> items;
};
struct DetachedMovableListContent {
  std::vector<ValueOrHandler> items;
};

namespace {

// line: the caller's, so that each check names its own place in the refusal.
base::Result<void, KelmError> check_insert_pos(std::uint64_t pos, std::uint64_t len, int line) {
  // A position equal to the length is accepted and means the end: with 3 items, 3 appends and 4 is
  // refused.
  if (pos > len) return base::Err(KelmError::out_of_bound(pos, len, range_check_position(__FILE__, line)));
  return {};
}

// An item put into a detached list's items (under the list's lock), at a checked position.
base::Result<void, KelmError> insert_detached_item(std::vector<ValueOrHandler>& items, std::uint64_t pos,
                                                   ValueOrHandler item) {
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
  return {};
}

// Elements pos..pos + len taken out of a detached list's items. The range must end within the
// items even when it is empty: a start past the end would erase through an iterator beyond them.
base::Result<void, KelmError> erase_detached_items(std::vector<ValueOrHandler>& items, std::uint64_t pos,
                                                   std::uint64_t len) {
  WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, items.size()));
  if (pos > items.size()) {
    return base::Err(KelmError::out_of_bound(pos, items.size(), range_check_position(__FILE__, __LINE__)));
  }
  auto first = items.begin() + static_cast<std::ptrdiff_t>(pos);
  items.erase(first, first + static_cast<std::ptrdiff_t>(len));
  return {};
}

// The elements of a list or movable list held only as its record, read from the record's value
// part; null when the decoded state must answer. Under the state lock.
template <class Read>
bool read_undecoded_items(const AttachedRef& ref, Read&& read) {
  // The callback runs only if the record can answer. A value part that is not a plain list is read
  // as an empty one; kNone is static so that the reference handed to read has something lasting to
  // refer to.
  return ref.doc->read_undecoded_locked(ref.idx, [&](const LazyValue& part) {
    static const KelmList kNone;
    const auto* plain = std::get_if<LazyPlain>(&part);
    read(plain && plain->value.is_list() ? plain->value.as_list() : kNone);
  });
}

std::optional<std::uint64_t> undecoded_len(const AttachedRef& ref) {
  // Stays empty if the callback was not run, which tells the caller to ask the decoded state; an
  // empty list gives 0 instead.
  std::optional<std::uint64_t> len;
  read_undecoded_items(ref, [&](const KelmList& items) { len = items.size(); });
  return len;
}

// Outer none: the decoded state must answer; inner none: no element at the index.
std::optional<std::optional<KelmValue>> undecoded_item(const AttachedRef& ref, std::uint64_t index) {
  std::optional<std::optional<KelmValue>> item;
  read_undecoded_items(ref, [&](const KelmList& items) {
    // Engages the outer optional before the bounds test. Index 5 of 3 items thus gives "answered,
    // no element", and element_at does not go on to the decoded state.
    item.emplace();
    if (index < items.size()) *item = items[static_cast<std::size_t>(index)];
  });
  return item;
}

// The element at index of a list of either kind: a detached list's item, else read from the
// record's value part or, once decoded, from the state by read_state (none past the end).
template <class Content, class ReadState>
std::optional<ValueOrHandler> element_at(const HandlerBase<Content>& list, std::uint64_t index, ReadState&& read_state) {
  if (!list.is_attached()) {
    std::lock_guard lock(list.detached_mutex());
    const auto& items = list.detached_content().items;
    if (index >= items.size()) return std::nullopt;
    // Returns a copy, made before the lock is released, so later edits of the list do not touch
    // it.
    return items[index];
  }
  const AttachedRef& ref = list.attached();
  std::optional<KelmValue> value;
  {
    // The lock covers just the lookup. The value is copied out, and with_arena_read runs on that
    // copy after the block has ended.
    std::lock_guard lock(ref.doc->state_lock());
    if (std::optional<std::optional<KelmValue>> item = undecoded_item(ref, index)) {
      value = std::move(*item);
    } else {
      value = read_state(ref.doc->read_state_locked(ref.idx));
    }
  }
  if (!value) return std::nullopt;
  return with_arena_read(*value, ref.doc);
}

base::Result<void, KelmError> apply_list_insert(Transaction& txn, ContainerIdx idx, std::uint64_t pos,
                                                KelmValue value) {
  // The hint copies the value before the next line moves it into the slice; in the other order the
  // hint would carry a moved-from value.
  ListInsertHint hint{pos, {value}};
  ListInsert insert{make_list_insert_slice({std::move(value)}), stored_insert_pos(pos)};
  return txn.apply_local_op(idx, std::move(insert), std::move(hint));
}

template <class Content>
KelmValue detached_items_value(const HandlerBase<Content>& handler, bool deep) {
  // Held for the whole walk, so the result shows one consistent set of items. Plain values are
  // copied as they are; deep decides only how child handlers are rendered.
  std::lock_guard lock(handler.detached_mutex());
  KelmList out;
  for (const ValueOrHandler& item : handler.detached_content().items) {
    if (item.is_value()) {
      out.push_back(item.value());
    } else {
      out.push_back(deep ? handler_deep_value(item.handler()) : handler_kind_dispatch(item.handler()));
    }
  }
  return KelmValue::list(std::move(out));
}

// The items of a list handler of either form, taken out so that no lock stays held.
template <class Content>
std::vector<ValueOrHandler> items_of(const HandlerBase<Content>& handler, const KelmValue& attached_value) {
  std::vector<ValueOrHandler> items;
  if (handler.is_attached()) {
    // attached_value is used only in this branch, so a detached caller may pass any placeholder.
    // It has to be a list value here, and its entries are paired with the handler's document.
    for (const KelmValue& v : attached_value.as_list()) items.push_back(with_arena_read(v, handler.attached().doc));
    return items;
  }
  std::lock_guard lock(handler.detached_mutex());
  return handler.detached_content().items;
}

}  // namespace

// Defined here and not in the header, since HandlerBase() creates a DetachedListContent and needs
// the complete type.
ListHandler::ListHandler() = default;
// An attached handler leaves shared_ and content_ null, which is why the methods test attached_
// before they touch either.
ListHandler::ListHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

std::uint64_t ListHandler::len() const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    // Asking the record first lets the length be answered without the decoded state, which is
    // fetched only if the record cannot tell.
    if (std::optional<std::uint64_t> len = undecoded_len(*attached_)) return *len;
    const auto* list = std::get_if<ListState>(&attached_->doc->read_state_locked(attached_->idx));
    return list ? list->len() : 0;
  }
  std::lock_guard lock(shared_->mutex);
  return content_->items.size();
}

std::optional<ValueOrHandler> list_get(const ListHandler& list, std::uint64_t index) {
  // Runs under the state lock that element_at holds. elem points into the state, so the value is
  // copied into the result and not returned by pointer.
  return element_at(list, index, [&](ContainerState& held) -> std::optional<KelmValue> {
    const auto* state = std::get_if<ListState>(&held);
    const ListElem* elem = state ? state->get(index) : nullptr;
    return elem ? std::optional<KelmValue>(elem->v) : std::nullopt;
  });
}

// The bounds first, then (with a transaction) the detached form, then the value.
base::Result<void, KelmError> ListHandler::insert(Transaction* txn, std::uint64_t pos, KelmValue value) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    // Uses the vector's size directly, as len() would take the mutex that is already held.
    WF_TRY_VOID(check_insert_pos(pos, content_->items.size(), __LINE__));
    WF_TRY_VOID(refuse_detached_txn(txn));
    WF_TRY_VOID(check_value_not_container(value));
    return insert_detached_item(content_->items, pos, ValueOrHandler(std::move(value)));
  }
  // The inner call has a transaction and so passes this branch; the checks below run there,
  // against the length read at that point.
  if (!txn) return in_pending_txn([&](Transaction& t) { return insert(&t, pos, std::move(value)); });
  WF_TRY_VOID(check_insert_pos(pos, len(), __LINE__));
  WF_TRY_VOID(check_value_not_container(value));
  // Comes after the bounds and the value, so a call with both a bad position and a foreign
  // transaction reports the position.
  WF_TRY_VOID(need_txn(txn));
  return apply_list_insert(*txn, attached_->idx, pos, std::move(value));
}

base::Result<Handler, KelmError> ListHandler::insert_container(Transaction* txn, std::uint64_t pos,
                                                               const Handler& child) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    WF_TRY_VOID(check_insert_pos(pos, content_->items.size(), __LINE__));
    WF_TRY_VOID(refuse_detached_txn(txn));
    // What is stored is a copy of the child's handler. Copies of a detached handler share one
    // content, so later edits through child show up in this list as well.
    WF_TRY_VOID(insert_detached_item(content_->items, pos, ValueOrHandler(child)));
    return child;
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return insert_container(&t, pos, child); });
  WF_TRY_VOID(check_insert_pos(pos, len(), __LINE__));
  // Called with the identifier of the new child container. The list records only a container value
  // naming it; the content belongs to the child.
  return insert_child_container(*txn, *attached_, child, [&](const ContainerID& new_id) {
    return apply_list_insert(*txn, attached_->idx, pos, KelmValue::container(new_id));
  });
}

base::Result<void, KelmError> ListHandler::delete_range(Transaction* txn, std::uint64_t pos, std::uint64_t len) {
  // Through a transaction an empty range deletes nothing wherever it starts.
  if (txn && len == 0) return {};
  // A transaction that gets this far comes with a non-empty range, as the empty one has already
  // returned.
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, content_->items.size()));
    WF_TRY_VOID(refuse_detached_txn(txn));
    return erase_detached_items(content_->items, pos, len);
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return delete_range(&t, pos, len); });
  // One op per element, each naming its element: ids read before any op is recorded, and every
  // op at pos, as the one before closed the gap.
  std::vector<ID> ids;
  {
    // The block ends before the first op is applied, because ops must not be applied under the
    // state lock. Collecting the ids inside it also means that they all come from the same state
    // as the range check.
    std::lock_guard lock(attached_->doc->state_lock());
    const auto& list = std::get<ListState>(attached_->doc->read_state_locked(attached_->idx));
    WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, list.len()));
    ids.reserve(static_cast<std::size_t>(len));
    for (std::uint64_t i = pos; i < pos + len; ++i) ids.push_back(list.get_id(i)->id());
  }
  WF_TRY_VOID(need_txn(txn));
  for (const ID& id : ids) {
    // The id names the element and the position says where it stands now. Deleting 3 elements at 2
    // takes the ids of elements 2, 3 and 4 and records three spans of length 1, each at position
    // 2.
    CompactDeleteSpan span{id, stored_delete_field(pos), 1};
    WF_TRY_VOID(txn->apply_local_op(attached_->idx, ListDelete{span},
                                    ListDeleteHint{DeleteSpan{static_cast<std::int64_t>(pos), 1}}));
  }
  return {};
}

KelmValue ListHandler::get_value() const {
  return attached_ ? attached_->doc->read_value(attached_->idx, false) : detached_items_value(*this, false);
}

KelmValue ListHandler::get_deep_value() const {
  return attached_ ? attached_->doc->read_value(attached_->idx, true) : detached_items_value(*this, true);
}

base::Result<void, KelmError> ListHandler::transfer_into(Transaction& txn, const ListHandler& target) const {
  // Snapshots the source before the first insert, so the loop neither holds a source lock nor sees
  // its own insertions if both handlers name the same list. The shallow value is enough, as
  // children are passed on as handlers.
  std::vector<ValueOrHandler> items = items_of(*this, attached_ ? get_value() : KelmValue());
  ListHandler out = target;
  // Items go after what the target already holds: with 2 elements there, they land at 2, 3 and so
  // on. The target must be attached, since a detached one refuses the transaction at the first
  // item.
  std::uint64_t pos = out.len();
  for (const ValueOrHandler& item : items) {
    if (item.is_value()) {
      WF_TRY_VOID(out.insert(&txn, pos++, item.value()));
    } else {
      WF_TRY_VOID(out.insert_container(&txn, pos++, item.handler()));
    }
  }
  return {};
}

namespace {

// A detached movable list given a transaction names the state accessor the edit would need.
constexpr const char* kMovableState = "with_state";

}  // namespace

MovableListHandler::MovableListHandler() = default;
MovableListHandler::MovableListHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

std::uint64_t MovableListHandler::len() const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    if (std::optional<std::uint64_t> len = undecoded_len(*attached_)) return *len;
    const auto* list = std::get_if<MovableListState>(&attached_->doc->read_state_locked(attached_->idx));
    // Counts visible elements, the unit that callers' positions use. item_len() can be larger,
    // because it includes hidden items.
    return list ? list->user_len() : 0;
  }
  std::lock_guard lock(shared_->mutex);
  return content_->items.size();
}

namespace {

// A value at the end of an attached movable list; the insert counts items, dead ones included.
base::Result<void, KelmError> apply_movable_push(Transaction& txn, const AttachedRef& ref, KelmValue value) {
  std::uint32_t item_end = 0;
  std::uint64_t user_len = 0;
  {
    // Reads both lengths under one lock so that they describe the same state. With 3 visible
    // elements and 1 hidden item, the op inserts at item 4 while the hint says position 3.
    std::lock_guard lock(ref.doc->state_lock());
    const auto& list = std::get<MovableListState>(ref.doc->read_state_locked(ref.idx));
    item_end = list.item_len();
    user_len = list.user_len();
  }
  ListInsertHint hint{user_len, {value}};
  ListInsert insert{make_list_insert_slice({std::move(value)}), item_end};
  return txn.apply_local_op(ref.idx, std::move(insert), std::move(hint));
}

}  // namespace

base::Result<void, KelmError> MovableListHandler::push(Transaction* txn, KelmValue value) {
  // Checked ahead of everything else in both forms: a container value is refused here even if the
  // transaction is wrong too. Children go through push_container.
  WF_TRY_VOID(check_value_not_container(value));
  if (!attached_) {
    WF_TRY_VOID(refuse_detached_txn(txn, kMovableState));
    std::lock_guard lock(shared_->mutex);
    content_->items.emplace_back(std::move(value));
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return push(&t, std::move(value)); });
  WF_TRY_VOID(need_txn(txn));
  return apply_movable_push(*txn, *attached_, std::move(value));
}

base::Result<Handler, KelmError> MovableListHandler::push_container(Transaction* txn, const Handler& child) {
  if (!attached_) {
    WF_TRY_VOID(refuse_detached_txn(txn, kMovableState));
    std::lock_guard lock(shared_->mutex);
    content_->items.emplace_back(child);
    return child;
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return push_container(&t, child); });
  // The child is placed by the same push as a plain value, so its position is worked out when the
  // callback runs and not before.
  return insert_child_container(*txn, *attached_, child, [&](const ContainerID& new_id) {
    return apply_movable_push(*txn, *attached_, KelmValue::container(new_id));
  });
}

namespace {

// The visible elements of an attached movable list, read under the state lock.
template <class F>
auto with_movable_state(const AttachedRef& ref, F&& f) {
  // The lock lasts until f has returned. f should hand back values and not references into the
  // state, and it must not call len() or read_value(), which take the same non-recursive mutex.
  std::lock_guard lock(ref.doc->state_lock());
  return f(std::get<MovableListState>(ref.doc->read_state_locked(ref.idx)));
}

base::Result<void, KelmError> check_element_index(std::uint64_t pos, std::uint64_t len, int line) {
  // Unlike an insert position, an index must name an existing element: with 3 elements, 2 is the
  // last one accepted, and an empty list accepts none.
  if (pos >= len) return base::Err(KelmError::out_of_bound(pos, len, range_check_position(__FILE__, line)));
  return {};
}

}  // namespace

std::optional<ValueOrHandler> list_get(const MovableListHandler& list, std::uint64_t index) {
  return element_at(list, index, [&](ContainerState& held) -> std::optional<KelmValue> {
    const auto* state = std::get_if<MovableListState>(&held);
    if (!state || index >= state->user_len()) return std::nullopt;
    // Takes two steps, as an item holds only the place: the visible index finds the item, and the
    // item's elem finds the element that holds the value.
    return state->element(state->user_item(static_cast<std::uint32_t>(index))->elem)->value;
  });
}

// The bounds first, then the value, then (with a transaction) the detached form.
base::Result<void, KelmError> MovableListHandler::insert(Transaction* txn, std::uint64_t pos, KelmValue value) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    WF_TRY_VOID(check_insert_pos(pos, content_->items.size(), __LINE__));
    WF_TRY_VOID(check_value_not_container(value));
    WF_TRY_VOID(refuse_detached_txn(txn, kMovableState));
    return insert_detached_item(content_->items, pos, ValueOrHandler(std::move(value)));
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return insert(&t, pos, std::move(value)); });
  const DiagnosticSpan span("kelm_internal::handler", "insert_with_txn", DiagnosticLevel::Info);
  WF_TRY_VOID(check_insert_pos(pos, len(), __LINE__));
  WF_TRY_VOID(check_value_not_container(value));
  WF_TRY_VOID(need_txn(txn));
  // The new item goes right before the item of the element shown at pos; at the visible end,
  // after every item (hidden ones included).
  std::uint32_t item_pos = with_movable_state(*attached_, [&](const MovableListState& list) {
    // With items a, a hidden one and b at 0, 1 and 2, position 1 shows b and gives item 2, so the
    // new item lands after the hidden one. Position 2 is the visible end and gives 3.
    return pos == list.user_len() ? list.item_len() : list.user_item(static_cast<std::uint32_t>(pos))->item_index;
  });
  // The hint keeps the visible position while the op below gets the item position; the two differ
  // as soon as a hidden item stands before the place.
  ListInsertHint hint{pos, {value}};
  ListInsert insert{make_list_insert_slice({std::move(value)}), item_pos};
  return txn->apply_local_op(attached_->idx, std::move(insert), std::move(hint));
}

base::Result<void, KelmError> MovableListHandler::delete_range(Transaction* txn, std::uint64_t pos,
                                                               std::uint64_t len) {
  // Through a transaction an empty range deletes nothing wherever it starts.
  if (txn && len == 0) return {};
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, content_->items.size()));
    WF_TRY_VOID(refuse_detached_txn(txn, kMovableState));
    return erase_detached_items(content_->items, pos, len);
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return delete_range(&t, pos, len); });
  // Covers the whole range before the first op, so the loop can take each visible item as present.
  WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, this->len()));
  WF_TRY_VOID(need_txn(txn));
  // Neighbouring elements need not sit on neighbouring items: one op per element.
  for (std::uint64_t i = 0; i < len; ++i) {
    // Looked up anew in each round, because the op before has shifted the list. Deleting 2
    // elements at 1 from a, b, c finds b at 1, then c at 1.
    MovableListUserItem at = *with_movable_state(
        *attached_, [&](const MovableListState& list) { return list.user_item(static_cast<std::uint32_t>(pos)); });
    CompactDeleteSpan span{at.item.id(), stored_delete_field(at.item_index), 1};
    WF_TRY_VOID(txn->apply_local_op(attached_->idx, ListDelete{span},
                                       ListDeleteHint{DeleteSpan{static_cast<std::int64_t>(pos), 1}}));
  }
  return {};
}

base::Result<void, KelmError> MovableListHandler::mov(Transaction* txn, std::uint64_t from, std::uint64_t to) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    auto& items = content_->items;
    WF_TRY_VOID(check_element_index(from, items.size(), __LINE__));
    WF_TRY_VOID(check_element_index(to, items.size(), __LINE__));
    WF_TRY_VOID(refuse_detached_txn(txn, kMovableState));
    // Copied out before the erase. As to counts the list without the item, it is the final index:
    // moving 0 to 2 in a, b, c leaves b, c and then inserts at 2, giving b, c, a. The largest
    // allowed to is then exactly the end.
    ValueOrHandler item = items[from];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(from));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), std::move(item));
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return mov(&t, from, to); });
  std::uint64_t n = len();
  WF_TRY_VOID(check_element_index(from, n, __LINE__));
  WF_TRY_VOID(check_element_index(to, n, __LINE__));
  WF_TRY_VOID(need_txn(txn));
  // Moving an element onto itself records no op, but the indices and the transaction have been
  // checked by then.
  if (from == to) return {};
  // Carries the op and the value out of the locked read by value, so that nothing points into the
  // state once the op is applied.
  struct Planned {
    ListMove op;
    KelmValue value;
  };
  Planned planned = with_movable_state(*attached_, [&](const MovableListState& list) {
    MovableListUserItem moved = *list.user_item(static_cast<std::uint32_t>(from));
    // The target item index counts the list without the moved item: the new item goes right
    // after the element that will stand before it.
    std::uint32_t target = 0;
    // Moving to the front keeps target 0, ahead of hidden items too.
    if (to > 0) {
      // Picks the element that will precede the moved one, by its index before the move. Going
      // forward, the elements in between slide down by one, so that is the one now at to;
      // otherwise it is the one at to - 1.
      std::uint64_t before = to - 1 < from ? to - 1 : to;
      std::uint32_t i = list.user_item(static_cast<std::uint32_t>(before))->item_index;
      // Subtracts one if the moved item stood before i, then steps past that item. With a, b, c
      // and no hidden items, 0 to 2 gives i = 2 and target 2; 2 to 1 gives i = 0 and target 1.
      target = (i > moved.item_index ? i - 1 : i) + 1;
    }
    return Planned{ListMove{moved.item_index, moved.elem.to_idlp(), target}, list.element(moved.elem)->value};
  });
  return txn->apply_local_op(attached_->idx, planned.op, ListMoveHint{from, to, std::move(planned.value)});
}

namespace {

base::Result<void, KelmError> apply_movable_set(Transaction& txn, const AttachedRef& ref, std::uint64_t pos,
                                                KelmValue value) {
  // A set op addresses the element by its own id and not by an item index, so the items stay as
  // they are and only the value changes. pos goes along just for the hint. The caller must have
  // checked it against the length.
  CompactIdLp elem = with_movable_state(ref, [&](const MovableListState& list) {
    return list.user_item(static_cast<std::uint32_t>(pos))->elem;
  });
  // Copies the value into the op, leaving the original to be moved into the hint on the next line.
  ListSet op{std::make_shared<const SetListOp>(SetListOp{elem.to_idlp(), value})};
  return txn.apply_local_op(ref.idx, std::move(op), ListSetHint{pos, std::move(value)});
}

}  // namespace

base::Result<void, KelmError> MovableListHandler::set(Transaction* txn, std::uint64_t pos, KelmValue value) {
  WF_TRY_VOID(check_value_not_container(value));
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    auto& items = content_->items;
    WF_TRY_VOID(check_element_index(pos, items.size(), __LINE__));
    WF_TRY_VOID(refuse_detached_txn(txn, kMovableState));
    // Replaces the whole entry, so a child handler that stood here is dropped from the list.
    items[pos] = ValueOrHandler(std::move(value));
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return set(&t, pos, std::move(value)); });
  WF_TRY_VOID(check_element_index(pos, len(), __LINE__));
  WF_TRY_VOID(need_txn(txn));
  return apply_movable_set(*txn, *attached_, pos, std::move(value));
}

base::Result<Handler, KelmError> MovableListHandler::set_container(Transaction* txn, std::uint64_t pos,
                                                                   const Handler& child) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    auto& items = content_->items;
    WF_TRY_VOID(check_element_index(pos, items.size(), __LINE__));
    WF_TRY_VOID(refuse_detached_txn(txn, kMovableState));
    items[pos] = ValueOrHandler(child);
    return child;
  }
  // Needs the caller's own transaction: a null one is answered with this error and is not sent to
  // the pending transaction as in set().
  if (!txn) return base::Err(KelmError::auto_commit_not_started());
  WF_TRY_VOID(check_element_index(pos, len(), __LINE__));
  // The callback looks up the element at pos when it runs, after the bounds check above, and gives
  // it a container value that names the new child.
  return insert_child_container(*txn, *attached_, child, [&](const ContainerID& new_id) {
    return apply_movable_set(*txn, *attached_, pos, KelmValue::container(new_id));
  });
}

KelmValue MovableListHandler::get_value() const {
  return attached_ ? attached_->doc->read_value(attached_->idx, false) : detached_items_value(*this, false);
}

KelmValue MovableListHandler::get_deep_value() const {
  return attached_ ? attached_->doc->read_value(attached_->idx, true) : detached_items_value(*this, true);
}

base::Result<void, KelmError> MovableListHandler::transfer_into(Transaction& txn,
                                                                const MovableListHandler& target) const {
  // Taken in full before the first push, so pushing into the same list cannot extend the loop.
  // Only visible elements are copied; hidden items of the source do not reach the target.
  std::vector<ValueOrHandler> items = items_of(*this, attached_ ? get_value() : KelmValue());
  // push is not const, so a copy of the handler is used; it refers to the same container as
  // target. A detached target refuses the transaction at the first item.
  MovableListHandler out = target;
  for (const ValueOrHandler& item : items) {
    if (item.is_value()) {
      WF_TRY_VOID(out.push(&txn, item.value()));
    } else {
      WF_TRY_VOID(out.push_container(&txn, item.handler()));
    }
  }
  return {};
}

}  // namespace kelm
