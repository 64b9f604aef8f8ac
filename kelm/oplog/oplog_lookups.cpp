// Op-log lookups: last-op Lamport times, frontiers inclusion, style starts of end anchors and
// the comparison of ops held by two documents.
//
// Comparing two future ops of an unknown kind, the op's prop is compared as well as the value's
// kind code (and its data unless the comparison is lenient): two ops that differ only in their
// prop would otherwise pass for one, and a history that reuses an id for another op would go
// unnoticed.
#include "kelm/oplog/oplog_lookups.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kelm/core/panic.hpp"

namespace kelm {

// Adds to the change's Lamport time the distance from its first counter to the counter its last op
// starts at. With lamport 50, first counter 10 and a last op starting at 14, the result is 54,
// wherever in the change id points.
std::optional<Lamport> last_op_lamport(const ChangeStore& store, ID id) {
  auto ref = store.get_change(id);
  if (!ref) return std::nullopt;
  const Change& c = ref->change();
  if (c.ops.empty()) return c.lamport;
  return c.lamport + static_cast<Lamport>(c.ops.back().counter - c.ctr_start());
}

// Starts from running, so an empty ids returns it unchanged. One id the store cannot resolve turns
// the whole result into the largest 32-bit value, whatever was gathered before it.
Lamport max_last_op_lamport_fold(const ChangeStore& store, Lamport running, const std::vector<ID>& ids) {
  for (ID id : ids) {
    auto lamport = last_op_lamport(store, id);
    if (!lamport) return 0xFFFFFFFFu;
    running = std::max(running, *lamport);
  }
  return running;
}

namespace {

// Stops at the first head that fails; a frontiers without heads passes, so the empty version
// counts as included everywhere.
template <class Pred>
bool all_ids(const Frontiers& f, Pred&& holds) {
  for (ID id : f.heads()) {
    if (!holds(id)) return false;
  }
  return true;
}

}  // namespace

// Compares ids only and has no graph to walk, unlike the version vector forms, which ask whether
// each head is covered.
bool frontiers_subset_of_frontiers(const Frontiers& f, const Frontiers& other) {
  return all_ids(f, [&](ID id) { return other.contains(id); });
}

bool frontiers_included_in_vv(const Frontiers& f, const VersionVector& vv) {
  return all_ids(f, [&](ID id) { return vv.includes_id(id); });
}

bool frontiers_included_in_vv_any_form(const Frontiers& f, const CompactVersionVector& vv) {
  return all_ids(f, [&](ID id) { return vv.includes_id(id); });
}

bool frontiers_included_in_vv_any_form(const Frontiers& f, const Frontiers& other) {
  return frontiers_subset_of_frontiers(f, other);
}

namespace {

// A number of either kind as a double, for the lenient comparison.
std::optional<double> number_of(const KelmValue& v) {
  if (v.is_i64()) return static_cast<double>(v.as_i64());
  if (v.is_double()) return v.as_double();
  return std::nullopt;
}

bool numbers_equal(const KelmValue& a, const KelmValue& b) {
  // Integers are compared as integers because large ones lose digits as doubles: 9007199254740992
  // and 9007199254740993 convert to the same double.
  if (a.is_i64() && b.is_i64()) return a.as_i64() == b.as_i64();
  // Both arguments must be numbers, as value_eq_lenient checks before calling; the optionals are
  // dereferenced unchecked.
  double x = *number_of(a), y = *number_of(b);
  // NaN matches NaN here, otherwise an op holding one would differ from its own copy.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
  if (x != y) return false;
  // An I64 equals a Double only when the double holds that integer exactly.
  const KelmValue& i = a.is_i64() ? a : b;
  const KelmValue& d = a.is_i64() ? b : a;
  if (!i.is_i64()) return true;
  // The range test has to come before the cast, which is undefined for a double outside the 64-bit
  // range. It also settles the largest I64: that rounds up to 9223372036854775808.0, so it passes
  // the double comparison above against that value but is refused here.
  return d.as_double() >= -9223372036854775808.0 && d.as_double() < 9223372036854775808.0 &&
         static_cast<std::int64_t>(d.as_double()) == i.as_i64();
}

bool values_equal(const KelmValue& a, const KelmValue& b, bool lenient) {
  return lenient ? value_eq_lenient(a, b) : value_eq(a, b);
}

bool slices_equal(const ValueSlice& a, const ValueSlice& b, bool lenient) {
  if (a.len() != b.len()) return false;
  if (!lenient) return a == b;
  std::vector<KelmValue> x = a.values();
  std::vector<KelmValue> y = b.values();
  // The loop indexes y by x's size, so the expanded lists must agree in length as well.
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!value_eq_lenient(x[i], y[i])) return false;
  }
  return true;
}

// Panics on a reversed range, a missing buffer or an end past the buffer, so the bytes are read
// only once the bounds hold.
std::string_view checked_text(const TextSlice& slice) {
  if (slice.start > slice.end) panic("assertion failed: start <= end");
  if (!slice.buffer || slice.end > slice.buffer->size()) panic("assertion failed: end <= max_len");
  return slice.bytes();
}

// Ops of different kinds are unequal at once; that test also guarantees that std::get finds the
// same alternative in b. The lenient flag reaches only the values inside an op, while positions,
// ids, keys and text must match exactly in both modes.
bool contents_equal(const OpContent& a, const OpContent& b, bool lenient) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, ListInsert>) {
          return x.pos == y.pos && slices_equal(x.slice, y.slice, lenient);
        } else if constexpr (std::is_same_v<T, ListInsertText>) {
          return x.pos == y.pos && x.unicode_len == y.unicode_len && checked_text(x.slice) == checked_text(y.slice);
        } else if constexpr (std::is_same_v<T, ListDelete>) {
          // A single atom deletes the same element whichever way it is written.
          auto norm = [](std::int32_t len) { return len == -1 ? 1 : len; };
          // Longer deletions keep their direction: lengths -1 and 1 match, but -3 and 3 do not.
          return x.span.id_start == y.span.id_start && x.span.pos == y.span.pos &&
                 norm(x.span.signed_len) == norm(y.span.signed_len);
        } else if constexpr (std::is_same_v<T, ListMove>) {
          return x.from == y.from && x.to == y.to && x.elem_id == y.elem_id;
        } else if constexpr (std::is_same_v<T, ListSet>) {
          return x.op->elem_id == y.op->elem_id && values_equal(x.op->value, y.op->value, lenient);
        } else if constexpr (std::is_same_v<T, StyleStart>) {
          const StyleOp& s = *x.op;
          const StyleOp& t = *y.op;
          return s.start == t.start && s.end == t.end && s.key == t.key && s.info == t.info &&
                 values_equal(s.value, t.value, lenient);
        } else if constexpr (std::is_same_v<T, StyleEnd>) {
          return true;
        } else if constexpr (std::is_same_v<T, MapOp>) {
          const MapSet& s = *x.op;
          const MapSet& t = *y.op;
          // An op without a value equals only another one without a value under the same key.
          if (!(s.key == t.key) || s.value.has_value() != t.value.has_value()) return false;
          return !s.value || values_equal(*s.value, *t.value, lenient);
        } else if constexpr (std::is_same_v<T, TreeOp>) {
          return *x.op == *y.op;
        } else if constexpr (std::is_same_v<T, CounterOp>) {
          return x.delta == y.delta || (std::isnan(x.delta) && std::isnan(y.delta));
        } else {
          // An alternative added to OpContent without a branch of its own stops the build here
          // instead of being compared as an unknown op.
          static_assert(std::is_same_v<T, UnknownOp>);
          // The value's kind code always counts; its data only for the exact comparison. The
          // prop is compared too: ops that differ in it are different ops.
          return x.prop == y.prop && x.value->value_kind == y.value->value_kind && (lenient || *x.value == *y.value);
        }
      },
      a);
}

}  // namespace

// Walks both values in step with an explicit stack, so deep nesting does not use up the call
// stack. Numbers match across kinds at any depth: [1, {"a": 2.0}] equals [1.0, {"a": 2}].
bool value_eq_lenient(const KelmValue& a, const KelmValue& b) {
  std::vector<std::pair<const KelmValue*, const KelmValue*>> stack{{&a, &b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // Must precede the kind test, which would refuse an I64 against a Double.
    if (number_of(*x) && number_of(*y)) {
      if (!numbers_equal(*x, *y)) return false;
      continue;
    }
    if (x->kind() != y->kind()) return false;
    if (x->is_list()) {
      const KelmList& lx = x->as_list();
      const KelmList& ly = y->as_list();
      if (lx.size() != ly.size()) return false;
      for (std::size_t i = 0; i < lx.size(); ++i) stack.emplace_back(&lx[i], &ly[i]);
    } else if (x->is_map()) {
      const KelmMap& mx = x->as_map();
      const KelmMap& my = y->as_map();
      // With equal sizes, finding each key of mx in my is enough to show that the key sets are the
      // same.
      if (mx.size() != my.size()) return false;
      for (const auto& [key, value] : mx) {
        auto it = my.find(key);
        if (it == my.end()) return false;
        stack.emplace_back(&value, &it->second);
      }
    } else if (!value_eq(*x, *y)) {
      return false;
    }
  }
  return true;
}

bool op_eq_across_arenas(const OpArenas& arenas, bool lenient, const Op& a, const Op& b) {
  // A container index has meaning only within its own table. With one shared table, or none on
  // either side, the indexes compare directly; otherwise both are resolved to container ids first,
  // a from the incoming table and b from the stored one.
  if (arenas.incoming == arenas.stored) {
    if (!(a.container == b.container)) return false;
  } else {
    auto a_id = arenas.incoming ? arenas.incoming->id_of(a.container) : std::nullopt;
    auto b_id = arenas.stored ? arenas.stored->id_of(b.container) : std::nullopt;
    if (a_id != b_id) return false;
  }
  return atom_len(a) == atom_len(b) && contents_equal(a.content, b.content, lenient);
}

// Relies on a style's start op sitting one counter before its end anchor: an anchor at counter 8
// looks up counter 7 of the same peer. Finding another kind of op there panics.
std::shared_ptr<const StyleOp> style_start_for_end_anchor(const ChangeStore& store, ID end_anchor, ContainerIdx text,
                                                          const StyleStartLookup& trimmed_history) {
  const ID start{end_anchor.peer, end_anchor.counter - 1};
  if (auto ref = store.get_change(start)) {
    const Op* op = change_op_at(ref->change(), start.counter);
    if (!op) panic(kUnwrapNone);
    const auto* style = std::get_if<StyleStart>(&op->content);
    if (!style) panic(kUnreachable);
    return style->op;
  }
  // Reached only when the store has no change for the start. An unset callback and one that
  // returns null both end in the panic, so a caller never receives a null style.
  std::shared_ptr<const StyleOp> kept = trimmed_history ? trimmed_history(start, text) : nullptr;
  if (!kept) panic(kUnwrapNone);
  return kept;
}

}  // namespace kelm
