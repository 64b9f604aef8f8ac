/*
 * Cuts, joins, measures and walks op contents, treating a content as a run of atoms that take one
 * counter apiece. op_slice checks the range, then op_content_slice narrows the payload while
 * sharing its arena or buffer. push_op_merging goes the other way: op_can_merge tests counters,
 * container and kind, and merge_list_contents, which relies on that test having passed, extends
 * the last op in place. For list inserts the outcome also depends on who else holds the value
 * arena. Broken preconditions end in panic.
 */
#include "kelm/change/op.hpp"

#include <algorithm>
#include <string>

#include "kelm/change/debug_forms.hpp"
#include "kelm/change/id_delete_span.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/core/size_estimate.hpp"

namespace kelm {

namespace {

[[noreturn]] void too_many_values() { panic("too many values in one list op"); }

// Byte offset of the n-th Unicode scalar of UTF-8 text (the end for n = scalar count).
std::size_t utf8_offset_of_scalar(std::string_view text, std::uint32_t n) {
  // Lengths are read from lead bytes alone, so text must be valid UTF-8 and begin on a scalar
  // boundary. For "aé☃b" the offsets for n = 0 to 4 are 0, 1, 3, 6 and 7.
  std::size_t i = 0;
  std::uint32_t seen = 0;
  while (seen < n) {
    if (i >= text.size()) panic("unicode index should be valid");
    unsigned char b = static_cast<unsigned char>(text[i]);
    i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    ++seen;
  }
  if (i > text.size()) panic("unicode index should be valid");
  return i;
}

std::uint64_t extra_size(const KelmValue& v) {
  std::uint64_t s = estimate_value_size(v);
  return s > 24 ? s - 24 : 0;
}

}  // namespace

// ---- ValueSlice ----

ValueSlice ValueSlice::single(KelmValue value) {
  ValueSlice s;
  s.single_ = std::move(value);
  return s;
}

ValueSlice ValueSlice::range(std::shared_ptr<ValueArena> arena, std::uint32_t start, std::uint32_t end) {
  ValueSlice s;
  s.arena_ = std::move(arena);
  s.start_ = start;
  s.end_ = end;
  return s;
}

void ValueSlice::for_each(const std::function<void(const KelmValue&)>& f) const {
  if (is_single()) return f(*single_);
  // An empty range passes only with an arena present; a default-constructed slice has none and
  // stops here. The check runs before the first call of f, so f never sees part of a bad range.
  if (start_ > end_ || !arena_ || end_ > arena_->size()) panic("range end index out of range for slice");
  for (std::uint32_t i = start_; i < end_; ++i) f((*arena_)[i]);
}

std::vector<KelmValue> ValueSlice::values() const {
  std::vector<KelmValue> out;
  out.reserve(len());
  for_each([&](const KelmValue& v) { out.push_back(v); });
  return out;
}

ValueSlice ValueSlice::sub(std::uint32_t from, std::uint32_t to) const {
  if (is_single()) {
    if (from == 0 && to == 1) return single(*single_);
    // An empty cut still gets an arena of its own, because for_each rejects a range without one.
    return range(std::make_shared<ValueArena>(), 0, 0);
  }
  // Offsets are relative to this slice, so range 3..8 cut to [1, 3) becomes 4..6 of the same
  // arena. Nothing checks to against len() here; op_slice does so for its callers.
  return range(arena_, start_ + from, start_ + to);
}

bool ValueSlice::can_join(const ValueSlice& other) const {
  // A single value joins with anything, as merge then copies both sides into a new arena.
  if (is_single()) return true;
  if (!other.is_single() && arena_ == other.arena_ && end_ == other.start_) return true;
  // Appending is allowed just where no other holder can notice: the slice reaches the arena's end
  // and has the one handle to it. Copying an op adds a handle, so a live copy can turn this answer
  // to false.
  return arena_ && end_ == arena_->size() && arena_.use_count() == 1;
}

void ValueSlice::merge(const ValueSlice& other) {
  if (!is_single() && !other.is_single() && arena_ == other.arena_ && end_ == other.start_) {
    end_ = other.end_;
    return;
  }
  if (!is_single() && arena_ && end_ == arena_->size() && arena_.use_count() == 1) {
    other.for_each([&](const KelmValue& v) { arena_->push_back(v); });
    if (arena_->size() > kMaxValuesInListOp) too_many_values();
    end_ = static_cast<std::uint32_t>(arena_->size());
    return;
  }
  std::vector<KelmValue> joined;
  // The new arena has one holder, so a following merge can append to it in place.
  joined.reserve(std::max<std::size_t>(4, std::size_t(len()) + other.len()));
  for_each([&](const KelmValue& v) { joined.push_back(v); });
  other.for_each([&](const KelmValue& v) { joined.push_back(v); });
  // Always a range here: a single joined value cannot occur (both sides hold at least one).
  auto arena = std::make_shared<ValueArena>(std::move(joined));
  if (arena->size() > kMaxValuesInListOp) too_many_values();
  *this = range(arena, 0, static_cast<std::uint32_t>(arena->size()));
}

void ValueSlice::repoint(const std::shared_ptr<ValueArena>& old_arena, std::shared_ptr<ValueArena> new_arena) {
  // Start and end stay as they are, so new_arena must hold the same values at the same indexes.
  if (!is_single() && arena_ == old_arena) arena_ = std::move(new_arena);
}

ValueSlice make_list_insert_slice(std::vector<KelmValue> values) {
  if (values.size() == 1) return ValueSlice::single(std::move(values.front()));
  if (values.size() > kMaxValuesInListOp) too_many_values();
  auto n = static_cast<std::uint32_t>(values.size());
  return ValueSlice::range(std::make_shared<ValueArena>(std::move(values)), 0, n);
}

TextSlice TextSlice::from_text(std::string_view text) {
  TextSlice s;
  s.buffer = std::make_shared<std::string>(text);
  s.start = 0;
  s.end = static_cast<std::uint32_t>(text.size());
  return s;
}

// ---- lengths and slicing ----

std::uint32_t atom_len(const OpContent& content) {
  if (auto* ins = std::get_if<ListInsert>(&content)) return ins->slice.len();
  if (auto* text = std::get_if<ListInsertText>(&content)) return text->unicode_len;
  if (auto* del = std::get_if<ListDelete>(&content)) return del->span.len();
  return 1;
}

OpContent op_content_slice(const OpContent& content, std::uint32_t from, std::uint32_t to) {
  if (auto* ins = std::get_if<ListInsert>(&content)) {
    return ListInsert{ins->slice.sub(from, to), ins->pos + from};
  }
  if (auto* text = std::get_if<ListInsertText>(&content)) {
    std::string_view bytes = text->slice.bytes();
    std::size_t a = utf8_offset_of_scalar(bytes, from);
    std::size_t b = utf8_offset_of_scalar(bytes, to);
    // a and b count from the slice's own start, hence the added offset into the buffer. Two
    // neighbouring cuts share the buffer and touch, so the merge rule can join them again.
    TextSlice cut{text->slice.buffer, text->slice.start + static_cast<std::uint32_t>(a),
                  text->slice.start + static_cast<std::uint32_t>(b)};
    return ListInsertText{cut, to - from, text->pos + from};
  }
  if (auto* del = std::get_if<ListDelete>(&content)) {
    const CompactDeleteSpan& s = del->span;
    CompactDeleteSpan out;
    if (s.signed_len > 0) {
      out = {s.id_start.inc(from), s.pos, std::int32_t(to - from)};
    } else {
      // Backwards, id_start is the lowest id and belongs to the last atom, so the new start is
      // counted from the far end. With id counter 10, pos 9 and length -4, atoms [1, 3) give
      // counter 10 + 4 - 3 = 11, pos 8 and length -2.
      out = {ID{s.id_start.peer, saturating_counter_add(s.id_start.counter, std::int64_t(s.len()) - to)},
             std::int32_t(std::int64_t(s.pos) - from), -std::int32_t(to - from)};
    }
    return ListDelete{out};
  }
  if (from != 0 || to != 1) panic("assertion failed: from == 0 && to == 1");
  return content;
}

Op op_slice(const Op& op, std::uint32_t from, std::uint32_t to) {
  if (to <= from) panic(std::to_string(to) + " should be greater than " + std::to_string(from));
  if (to > atom_len(op)) panic("assertion failed: to <= self.atom_len()");
  return Op{saturating_counter_add(op.counter, from), op.container, op_content_slice(op.content, from, to)};
}

// ---- merging ----

namespace {

bool deletes_can_merge(const CompactDeleteSpan& last, const CompactDeleteSpan& next) {
  return can_merge(IdDeleteSpan{last.id_start, last.pos, last.signed_len},
                   IdDeleteSpan{next.id_start, next.pos, next.signed_len});
}

bool list_contents_can_merge(const OpContent& last, const OpContent& next) {
  if (auto* a = std::get_if<ListInsert>(&last)) {
    auto* b = std::get_if<ListInsert>(&next);
    // In 64 bits: an insert ending at the last position must not seem to be followed by one at 0.
    return b && std::uint64_t(b->pos) == std::uint64_t(a->pos) + a->slice.len() && a->slice.can_join(b->slice);
  }
  if (auto* a = std::get_if<ListInsertText>(&last)) {
    auto* b = std::get_if<ListInsertText>(&next);
    // Text joins without touching bytes: both slices must view one buffer and meet end to start.
    // Slices from separate from_text calls each have their own buffer and so stay apart.
    return b && b->pos == a->pos + a->unicode_len && a->slice.buffer == b->slice.buffer &&
           a->slice.end == b->slice.start;
  }
  if (auto* a = std::get_if<ListDelete>(&last)) {
    auto* b = std::get_if<ListDelete>(&next);
    return b && deletes_can_merge(a->span, b->span);
  }
  // Moves, sets and style marks pass is_list_content yet never merge.
  return false;
}

void merge_list_contents(OpContent& last, const OpContent& next) {
  // Call this only after list_contents_can_merge said yes: std::get throws on a different kind,
  // and the last branch takes whatever remains for a delete. The position of last is left alone in
  // all three branches.
  if (auto* a = std::get_if<ListInsert>(&last)) {
    a->slice.merge(std::get<ListInsert>(next).slice);
  } else if (auto* t = std::get_if<ListInsertText>(&last)) {
    const auto& b = std::get<ListInsertText>(next);
    t->slice.end = b.slice.end;
    t->unicode_len += b.unicode_len;
  } else {
    CompactDeleteSpan& a = std::get<ListDelete>(last).span;
    const CompactDeleteSpan& b = std::get<ListDelete>(next).span;
    // The run grows by b in its own direction; two single elements take theirs from the positions.
    const std::int64_t l = a.signed_len, m = b.signed_len;
    const bool single_a = l == 1 || l == -1, single_b = m == 1 || m == -1;
    // Deletes at 9 then 8 give -2, two at position 3 give 2, and a single followed by length 2
    // gives 3. Where one side is single, the longer side sets the sign.
    const std::int64_t merged = single_a && single_b ? (a.pos == b.pos ? 2 : -2)
                                : single_a           ? (m > 0 ? m + 1 : m - 1)
                                : single_b           ? (l > 0 ? l + 1 : l - 1)
                                                     : l + m;
    // Going backwards b holds the lower id, going forwards a does; the minimum keeps id_start at
    // the low end in both.
    Counter start = std::min(a.id_start.counter, b.id_start.counter);
    a = CompactDeleteSpan{ID{a.id_start.peer, start}, a.pos,
                          std::int32_t(std::clamp<std::int64_t>(merged, INT32_MIN, INT32_MAX))};
  }
}

}  // namespace

bool op_can_merge(const Op& last, const Op& next) {
  return op_end(last) == next.counter && last.container == next.container &&
         is_list_content(last.content) && is_list_content(next.content) &&
         list_contents_can_merge(last.content, next.content);
}

bool push_op_merging(std::vector<Op>& ops, Op&& op) {
  if (!ops.empty() && op_can_merge(ops.back(), op)) {
    merge_list_contents(ops.back().content, op.content);
    return true;
  }
  ops.push_back(std::move(op));
  return false;
}

// ---- walkers and estimates ----

void for_each_op_container(const OpContent& content, const std::function<void(const ContainerID&)>& f) {
  auto visit_value = [&](const KelmValue& v) {
    if (v.is_container()) f(v.as_container());
  };
  if (auto* ins = std::get_if<ListInsert>(&content)) {
    ins->slice.for_each(visit_value);
  } else if (auto* set = std::get_if<ListSet>(&content)) {
    visit_value(set->op->value);
  } else if (auto* map = std::get_if<MapOp>(&content)) {
    if (map->op->value) visit_value(*map->op->value);
  } else if (auto* tree = std::get_if<TreeOp>(&content)) {
    // Creating a node brings in a map container whose id is built from the node's own peer and
    // counter. Moving or deleting a node introduces none.
    if (tree->op->kind == TreeOpKind::Create) {
      f(ContainerID::normal(tree->op->target.peer, tree->op->target.counter, ContainerType::map()));
    }
  }
}

std::uint64_t op_content_estimated_size(const OpContent& content) {
  if (auto* ins = std::get_if<ListInsert>(&content)) {
    std::uint64_t sum = 0;
    // Values whose estimate stays within 24 bytes add nothing, so a list of small integers can
    // come out at 0.
    ins->slice.for_each([&](const KelmValue& v) { sum = saturating_add(sum, extra_size(v)); });
    return sum;
  }
  if (auto* set = std::get_if<ListSet>(&content)) return saturating_add(56, extra_size(set->op->value));
  if (auto* style = std::get_if<StyleStart>(&content)) {
    return saturating_add(saturating_add(72, style->op->key.size()), extra_size(style->op->value));
  }
  if (auto* map = std::get_if<MapOp>(&content)) {
    std::uint64_t s = saturating_add(56, map->op->key.size());
    return map->op->value ? saturating_add(s, extra_size(*map->op->value)) : s;
  }
  if (std::holds_alternative<TreeOp>(content)) return 72;
  if (std::holds_alternative<UnknownOp>(content)) return 48;
  return 0;  // InsertText, Delete, Move, StyleEnd, Counter
}

std::string debug_string(const Op& op) { return debug_form(op).plain(); }

}  // namespace kelm
