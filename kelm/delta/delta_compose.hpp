// Composition of two consecutive differences of one sequence, in place: after
// `delta_rope_compose(a, b)`, applying `a` to a source equals applying the old `a` and then `b`.
// The receiver is cut, edited and trimmed leaf by leaf; the second delta is only read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kelm/delta/delta_rope.hpp"

namespace kelm {
namespace delta_detail {

template <class V, class A>
using Item = DeltaItem<V, A>;

// Cuts the leaves at both cursors (the end's first) and returns the whole leaves between them.
template <class V, class A>
std::vector<Leaf> cut_range(DeltaRope<V, A>& rope, DeltaCursor start, DeltaCursor end) {
  // With Retain 10 and cursors at 3 and 7 in that leaf, the end cut leaves 7 and a tail of 3, then
  // the start cut leaves 3 and a middle of 4, which is returned. Cutting the start first would
  // move the end's units into a new leaf and make its offset wrong.
  auto& t = rope.tree();
  std::optional<Leaf> boundary;
  const Item<V, A>& end_item = *t.get(end.leaf);
  if (end.offset == 0) {
    boundary = end.leaf;
  } else if (end.offset < end_item.delta_len()) {
    Item<V, A> tail;
    t.update(end.leaf, [&](Item<V, A>& it) { tail = it.split(end.offset); });
    boundary = t.insert_after(end.leaf, std::move(tail));
  } else {
    // Without a next leaf the boundary stays empty, and the loop below runs to the end of the
    // tree.
    boundary = t.next(end.leaf);
  }
  std::optional<Leaf> first;
  const Item<V, A>& start_item = *t.get(start.leaf);
  if (start.offset == 0) {
    first = start.leaf;
  } else if (start.offset >= start_item.delta_len()) {
    first = t.next(start.leaf);
  } else {
    Item<V, A> tail;
    t.update(start.leaf, [&](Item<V, A>& it) { tail = it.split(start.offset); });
    first = t.insert_after(start.leaf, std::move(tail));
  }
  std::vector<Leaf> leaves;
  for (auto l = first; l && !(boundary && *l == *boundary); l = t.next(*l)) leaves.push_back(*l);
  return leaves;
}

template <class V, class A>
void remove_if_removable(DeltaRope<V, A>& rope, Leaf leaf) {
  // The contains check lets a caller pass a leaf that has already left the tree.
  if (rope.tree().contains(leaf) && rope.tree().get(leaf)->is_removable()) rope.tree().remove(leaf);
}

template <class V, class A>
void add_delete(DeltaRope<V, A>& rope, Leaf leaf, std::uint64_t count) {
  rope.tree().update(leaf, [&](Item<V, A>& it) {
    // A Retain has no use for `del`, so a count added there would be lost; callers pick a Replace
    // first.
    if (it.is_retain()) panic(kUnreachable);
    it.del += count;
  });
}

// update_range on one leaf's item; the pieces that follow go right after it.
template <class V, class A, class F>
void item_range_change(DeltaRope<V, A>& rope, Leaf leaf, std::uint64_t start, std::uint64_t end,
                       F&& change) {
  auto& t = rope.tree();
  // Works on a copy, since update_range may leave up to two further pieces that need leaves of
  // their own.
  Item<V, A> item = *t.get(leaf);
  auto following = item.update_range(start, end, change);
  t.update(leaf, [&](Item<V, A>& it) { it = item; });
  Leaf after = leaf;
  for (auto* piece : {&following.first, &following.second}) {
    // `after` moves along with each insertion so that the second piece lands behind the first.
    if (*piece && !(*piece)->is_removable()) after = t.insert_after(after, std::move(**piece));
  }
  // Removed last, because the leaf is the anchor for the insertions above even when its own part
  // became empty.
  remove_if_removable(rope, leaf);
}

}  // namespace delta_detail

// Composes one Replace of the second delta at data position `index`; returns the position just
// after the inserted value.
template <class V, class A>
std::uint64_t delta_rope_compose_replace(DeltaRope<V, A>& rope, std::uint64_t index, const V& value,
                                         const A& attr, std::uint64_t del) {
  using namespace delta_detail;
  using It = Item<V, A>;
  auto& t = rope.tree();
  const std::uint64_t vlen = value.length();
  if (index > rope.len()) rope.append_retain(index - rope.len());
  // Counts the units of `del` that no item accounts for yet.
  std::uint64_t left_del = del;
  bool insert = vlen != 0;

  if (del != 0 && index != rope.len()) {
    // Units past the rope's end are source units that it keeps implicitly. The walk stops at the
    // end, and the rest of `del` is still recorded as a deletion.
    std::uint64_t end = std::min(index + del, rope.len());
    DeltaCursor s = *rope.find_data_pos(index);
    // Looking up the last covered unit and adding 1 keeps the cursor in that unit's leaf; looking
    // up `end` itself could give the next leaf, or no unit at all at the rope's end.
    DeltaCursor e = *rope.find_data_pos(end - 1);
    e.offset += 1;
    if (s.leaf == e.leaf) {
      auto prev = t.prev(s.leaf);
      if (vlen == 0 && s.offset == 0 && prev && t.get(*prev)->is_replace()) {
        // Deletion from the start of a leaf: the count joins the Replace before it.
        std::uint64_t carried = 0;
        // Deleting retained units adds to the source deletion, while deleting inserted units just
        // cancels them. With Replace("cd", del 3), deleting both units carries 3 to the previous
        // leaf, the deletion this leaf already had.
        t.update(s.leaf, [&](It& it) {
          if (it.is_retain()) {
            it.len -= e.offset;
            carried = del;
            return;
          }
          std::uint64_t v = it.value.length();
          std::uint64_t m = std::min(v, e.offset);
          std::uint64_t k = del > m ? del - m : 0;
          if (e.offset < v) {
            V rest = it.value.split_off(m);
            it.value = std::move(rest);
            carried = k;
          } else {
            carried = k + it.del;
            it.value = V::make_empty();
            it.del = 0;
          }
        });
        remove_if_removable(rope, s.leaf);
        if (carried != 0) add_delete(rope, *prev, carried);
      } else {
        const It& item = *t.get(s.leaf);
        // Retain 10 with units 3 to 5 replaced by "x" becomes Retain 3, Replace("x", del 2),
        // Retain 5.
        if (item.is_retain()) {
          item_range_change(rope, s.leaf, s.offset, e.offset, [&](It& mid) {
            mid = It::replace(value, attr, del);
          });
        } else {
          std::uint64_t v = item.value.length();
          std::uint64_t s2 = std::min(s.offset, v), e2 = std::min(e.offset, v);
          std::uint64_t beyond = del > (e2 - s2) ? del - (e2 - s2) : 0;
          // Has to come before the range change, which may remove the leaf. The item's own `del`
          // lies behind its value, so it ends up in the piece that follows the changed range.
          if (beyond) add_delete(rope, s.leaf, beyond);
          item_range_change(rope, s.leaf, s2, e2, [&](It& mid) {
            mid.value = value;
            mid.attr = attr;
            mid.del = 0;
          });
        }
      }
      left_del = 0;
      insert = false;
    } else if (vlen != 0) {
      // Consuming walk: covered retains become pure deletions, covered inserts vanish.
      std::vector<Leaf> leaves = cut_range(rope, s, e);
      for (Leaf l : leaves) {
        if (left_del == 0) break;
        t.update(l, [&](It& it) {
          if (it.is_retain()) {
            // cut_range returned whole leaves inside the range, so none can be longer than what is
            // left to delete.
            if (it.len > left_del) panic("assertion failed: *len <= *left_del_len");
            left_del -= it.len;
            it = It::deletion(it.len);
          } else {
            std::uint64_t v = it.value.length();
            if (v > left_del) panic(kUnreachable);
            left_del -= v;
            // `del` stays: the insert vanishes, but the source units it removed are still removed.
            // With `del` 0 the item is now empty and is dropped below.
            it.value = V::make_empty();
            it.attr = A{};
          }
        });
      }
      for (Leaf l : leaves) remove_if_removable(rope, l);
    } else {
      // Pure deletion across leaves: one deletion item, or the count joins the Replace before.
      std::optional<Leaf> target;
      // Chosen before the cut. When the range starts inside a Replace, that leaf keeps the front
      // of its value and can take the count.
      if (s.offset != 0 && t.get(s.leaf)->is_replace()) {
        target = s.leaf;
      } else if (s.offset == 0) {
        auto prev = t.prev(s.leaf);
        if (prev && t.get(*prev)->is_replace()) target = prev;
      }
      std::vector<Leaf> leaves = cut_range(rope, s, e);
      std::uint64_t accumulated = 0;
      std::optional<Leaf> placeholder;
      for (Leaf l : leaves) {
        t.update(l, [&](It& it) {
          // Without a target the first leaf becomes the placeholder. Its provisional count of 1
          // keeps it from being removed as empty before the total is known; later leaves are
          // emptied.
          bool drop = target.has_value() || placeholder.has_value();
          if (it.is_retain()) {
            if (it.len > left_del) panic("assertion failed: consumed <= *left_del_len");
            left_del -= it.len;
            accumulated += it.len;
            it = drop ? It::retain(0) : It::deletion(1);
          } else {
            std::uint64_t v = it.value.length();
            if (left_del < v) panic("assertion failed: *left_del_len >= vlen");
            left_del -= v;
            accumulated += it.del;
            it.value = V::make_empty();
            it.attr = A{};
            it.del = drop ? 0 : 1;
          }
        });
        if (!target && !placeholder) placeholder = l;
      }
      for (Leaf l : leaves) remove_if_removable(rope, l);
      // Retain 3, Replace("ab", del 1), Retain 4 with 5 units deleted from position 1 accumulates
      // 2 + 1 + 1 = 4, giving Retain 1, a deletion of 4, Retain 3. `left_del` adds the units past
      // the rope's end.
      std::uint64_t total = left_del + accumulated;
      if (target && total != 0) {
        add_delete(rope, *target, total);
      } else if (placeholder) {
        t.update(*placeholder, [&](It& it) { it.del = total; });
        // Such a neighbour arises when the range ends with the value of a Replace that has its own
        // `del`: the cut leaves that deletion as a separate leaf. A total of 0 means only inserts
        // were cancelled, and the placeholder goes away.
        auto after = total != 0 ? t.next(*placeholder) : std::nullopt;
        if (after && t.get(*after)->is_pure_deletion()) {
          add_delete(rope, *placeholder, t.get(*after)->del);
          t.update(*after, [&](It& it) { it.del = 0; });
          remove_if_removable(rope, *after);
        }
        remove_if_removable(rope, *placeholder);
      }
      left_del = 0;
    }
  }

  // Whatever was handled in place returns here; what remains is a value to insert, a deletion at
  // the rope's end, or both.
  if (!insert && left_del == 0) return index + vlen;
  It item = insert ? It::replace(value, attr, left_del) : It::deletion(left_del);
  rope.insert_items_at(index, {item});
  // Deleted units are gone from the composed output, so the position advances by the inserted
  // length alone.
  return index + vlen;
}

template <class V, class A>
void delta_rope_compose(DeltaRope<V, A>& rope, const DeltaRope<V, A>& other) {
  // An empty receiver changes nothing, so the result is a copy of the second delta.
  if (rope.is_empty()) {
    rope = other.clone();
    return;
  }
  using It = DeltaItem<V, A>;
  std::uint64_t index = 0;
  bool appending = false;
  for (const It& item : other.items()) {
    if (appending) {
      rope.append_item(item);
      continue;
    }
    // From the end of the receiver on, the second delta meets only untouched source units, so its
    // remaining items can be appended as they are.
    if (index >= rope.len()) {
      rope.append_retain(index - rope.len());
      rope.append_item(item);
      appending = true;
      continue;
    }
    if (item.is_retain()) {
      // The padding makes the last retained unit findable below, and may leave a plain Retain at
      // the end.
      if (index + item.len > rope.len()) rope.append_retain(index + item.len - rope.len());
      if (item.len != 0 && !item.attr.is_empty()) {
        DeltaCursor s = *rope.find_data_pos(index);
        DeltaCursor e = *rope.find_data_pos(index + item.len - 1);
        e.offset += 1;
        // Cutting first confines the attribute to the covered units, retained and inserted ones
        // alike.
        for (Leaf l : delta_detail::cut_range(rope, s, e)) {
          rope.tree().update(l, [&](It& it) { it.attr.compose(item.attr); });
        }
      }
      index += item.len;
    } else {
      index = delta_rope_compose_replace(rope, index, item.value, item.attr, item.del);
    }
  }
}

// Removes `count` data units at `pos`.
template <class V, class A>
void delta_rope_delete_at(DeltaRope<V, A>& rope, std::uint64_t pos, std::uint64_t count) {
  // With a count of 0 the only possible effect is the padding for a position past the end.
  delta_rope_compose_replace(rope, pos, V::make_empty(), A{}, count);
}

// Inserts a value at data position `pos`, padding with a retain when past the end.
template <class V, class A>
void delta_rope_insert_at(DeltaRope<V, A>& rope, std::uint64_t pos, V value) {
  if (pos > rope.len()) rope.append_retain(pos - rope.len());
  DeltaItem<V, A> item = DeltaItem<V, A>::replace(std::move(value), A{}, 0);
  // Position lookup is kept for positions inside the rope; at the end the item is appended.
  if (pos == rope.len()) {
    rope.append_item(item);
    return;
  }
  rope.insert_at_cursor(*rope.find_data_pos(pos), std::move(item));
}

// Drops trailing retains that carry no attribute.
template <class V, class A>
void delta_rope_drop_trailing_retains(DeltaRope<V, A>& rope) {
  // Source units past the last item are kept anyway, so Retain 2, Insert "a", Retain 5 says the
  // same without the Retain 5. The loop repeats because another plain Retain may come before it.
  while (auto last = rope.tree().last()) {
    const auto& item = *rope.tree().get(*last);
    if (!item.is_retain() || !item.attr.is_empty()) return;
    rope.tree().remove(*last);
  }
}

}  // namespace kelm
