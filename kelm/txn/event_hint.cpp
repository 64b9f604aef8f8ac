/*
 * Works on event hints, each a variant describing one edit, in three separate ways: printing them,
 * merging neighbours and turning them into diffs. For merging, try_merge_hint joins inserts itself
 * and passes delete spans through delete_spans_continue, then merge_delete_spans. hint_to_diff
 * turns one hint, merged or not, into the diff of its container. Nothing is kept between calls;
 * the only argument changed is the earlier hint of a merge.
 */
#include "kelm/txn/event_hint.hpp"

#include "kelm/container/tree/debug_forms.hpp"
#include "kelm/delta/debug_forms.hpp"
#include "kelm/delta/delta_compose.hpp"

namespace kelm {

DebugForm debug_form(const DeleteSpan& span) {
  return DebugForm::record("DeleteSpan", {{"pos", DebugForm::number(span.pos)}, {"signed_len", DebugForm::number(span.signed_len)}});
}

DebugForm debug_form(const EventHint& hint) {
  using F = DebugForm;
  auto value = [](const KelmValue& v) { return F::atom(debug_string(v)); };
  return std::visit(
      [&](const auto& h) -> F {
        using T = std::decay_t<decltype(h)>;
        if constexpr (std::is_same_v<T, MarkHint>) {
          return F::record("Mark", {{"start", F::unsigned_number(h.start)},
                                    {"end", F::unsigned_number(h.end)},
                                    {"style", F::tuple("", {F::quoted(h.key), value(h.value)})}});
        } else if constexpr (std::is_same_v<T, TextInsertHint>) {
          // The inserted text itself is not printed, only its length in two units, which can
          // differ for the same text.
          return F::record("InsertText", {{"pos", F::unsigned_number(h.pos)},
                                          {"event_len", F::unsigned_number(h.text.length())},
                                          {"unicode_len", F::unsigned_number(h.unicode_len)},
                                          {"styles", debug_form(h.styles)}});
        } else if constexpr (std::is_same_v<T, TextDeleteHint>) {
          return F::record("DeleteText", {{"span", debug_form(h.span)}, {"unicode_len", F::unsigned_number(h.span.len())}});
        } else if constexpr (std::is_same_v<T, ListInsertHint>) {
          return F::record("InsertList", {{"len", F::unsigned_number(h.values.size())}, {"pos", F::unsigned_number(h.pos)}});
        } else if constexpr (std::is_same_v<T, ListSetHint>) {
          return F::record("SetList", {{"index", F::unsigned_number(h.index)}, {"value", value(h.value)}});
        } else if constexpr (std::is_same_v<T, ListMoveHint>) {
          return F::record("Move", {{"value", value(h.value)}, {"from", F::unsigned_number(h.from)}, {"to", F::unsigned_number(h.to)}});
        } else if constexpr (std::is_same_v<T, ListDeleteHint>) {
          return F::tuple("DeleteList", {debug_form(h.span)});
        } else if constexpr (std::is_same_v<T, MapHint>) {
          return F::record("Map", {{"key", F::quoted(h.key)}, {"value", F::optional(h.value, value)}});
        } else if constexpr (std::is_same_v<T, TreeDiffItem>) {
          return F::tuple("Tree", {debug_form(h)});
        } else if constexpr (std::is_same_v<T, CounterHint>) {
          return F::tuple("Counter", {F::atom(debug_double(h.delta))});
        } else {
          // Reached by whatever has no branch above, so a new kind of hint without its own branch
          // would print as MarkEnd.
          return F::atom("MarkEnd");
        }
      },
      hint);
}

// Tells whether next carries on where last stopped, so that both fit in one span. A negative
// signed_len runs backwards from pos: {5, -3} covers 5, 4 and 3. A length of 1 or -1 has no
// direction of its own, hence the separate cases.
bool delete_spans_continue(const DeleteSpan& last, const DeleteSpan& next) {
  std::int64_t p = last.pos, l = last.signed_len, q = next.pos, m = next.signed_len;
  bool last_single = l == 1 || l == -1, next_single = m == 1 || m == -1;
  // After a delete at 5, another at 5 goes forwards and one at 4 goes backwards.
  if (last_single && next_single) return p == q || p == q + 1;
  // The longer span settles the direction: {5, 1} is continued by {5, 2} or by {4, -2}.
  if (last_single) return m > 0 ? p == q : p == q + 1;
  // Going forwards the rest closes up, so {5, 3} continues at 5; going backwards {5, -3} continues
  // at 5 - 3 = 2.
  if (next_single) return p + std::min<std::int64_t>(l, 0) == q;
  if (l > 0) return p == q && m > 0;
  return p + l == q && m <= 0;
}

// Needs a pair delete_spans_continue accepted: after a single delete, any differing position is
// taken as backwards. {5, 1} with {4, 1} gives {5, -2}; {5, 3} with {5, 1} gives {5, 4}.
DeleteSpan merge_delete_spans(const DeleteSpan& last, const DeleteSpan& next) {
  auto total = static_cast<std::int64_t>(last.len() + next.len());
  bool last_single = last.signed_len == 1 || last.signed_len == -1;
  bool forward = last_single ? next.pos == last.pos : last.signed_len > 0;
  // Forwards the span keeps its start; backwards it keeps ending where the first delete was.
  return DeleteSpan{last.pos, forward ? total : -total};
}

// Folds next into last and returns true, or returns false with last unchanged. Kinds without a
// branch here stay separate, even when equal.
bool try_merge_hint(EventHint& last, const EventHint& next) {
  // Past this check both hold the same alternative, so the std::get calls on next cannot throw.
  if (last.index() != next.index()) return false;
  if (auto* a = std::get_if<TextInsertHint>(&last)) {
    const auto& b = std::get<TextInsertHint>(next);
    // An insert at 2 of unicode_len 3 is continued only by one at 5.
    if (a->pos + a->unicode_len != b.pos || !(a->styles == b.styles) || !a->text.can_join(b.text)) return false;
    a->text.join_after(b.text);
    a->unicode_len += b.unicode_len;
    return true;
  }
  if (auto* a = std::get_if<ListInsertHint>(&last)) {
    const auto& b = std::get<ListInsertHint>(next);
    if (a->pos + a->values.size() != b.pos) return false;
    a->values.insert(a->values.end(), b.values.begin(), b.values.end());
    return true;
  }
  auto merge_span = [](DeleteSpan& a, const DeleteSpan& b) {
    if (!delete_spans_continue(a, b)) return false;
    a = merge_delete_spans(a, b);
    return true;
  };
  if (auto* a = std::get_if<TextDeleteHint>(&last)) return merge_span(a->span, std::get<TextDeleteHint>(next).span);
  if (auto* a = std::get_if<ListDeleteHint>(&last)) return merge_span(a->span, std::get<ListDeleteHint>(next).span);
  return false;
}

// Sequence diffs count from the container's start, so each first retains up to the edit. Only the
// map branch uses peer.
std::optional<ExternalDiff> hint_to_diff(const EventHint& hint, PeerID peer) {
  if (const auto* h = std::get_if<TextInsertHint>(&hint)) {
    TextDelta d;
    d.append_retain(h->pos);
    d.append_insert(h->text, h->styles);
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<TextDeleteHint>(&hint)) {
    TextDelta d;
    // For a backward span pos is the highest index, so the retain comes from start() instead.
    d.append_retain(static_cast<std::uint64_t>(h->span.start()));
    d.append_delete(h->span.len());
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<ListInsertHint>(&hint)) {
    ListDelta d;
    d.append_retain(h->pos);
    for (ListValues& chunk : ListValues::chunk_values(h->values)) d.append_insert(std::move(chunk));
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<ListDeleteHint>(&hint)) {
    ListDelta d;
    d.append_retain(static_cast<std::uint64_t>(h->span.start()));
    d.append_delete(h->span.len());
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<MapHint>(&hint)) {
    ResolvedMapDelta d;
    d.emplace(h->key, ResolvedMapValue{h->value, IdLp{peer, h->lamport}});
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<MarkHint>(&hint)) {
    TextDelta d;
    d.append_retain(h->start);
    TextMeta style;
    style.styles.emplace(h->key, h->value);
    // Needs end to be no smaller than start. Marking 2 to 5 retains 2, then retains 3 with the
    // style.
    d.append_retain(h->end - h->start, style);
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<ListSetHint>(&hint)) {
    ListDelta d;
    d.append_retain(h->index);
    d.append_delete(1);
    d.append_insert(ListValues({h->value}));
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<ListMoveHint>(&hint)) {
    ListDelta d;
    d.append_retain(h->from);
    d.append_delete(1);
    ListDelta insert;
    insert.append_retain(h->to);
    insert.append_insert(ListValues({h->value}), ListDeltaMeta{true});
    // Composing makes to an index in the list after the removal: moving b from 1 to 3 in a, b, c,
    // d gives a, c, d, b.
    delta_rope_compose(d, insert);
    return ExternalDiff(std::move(d));
  }
  if (const auto* h = std::get_if<CounterHint>(&hint)) return ExternalDiff(CounterDiff{h->delta});
  if (const auto* h = std::get_if<TreeDiffItem>(&hint)) return ExternalDiff(TreeDiff{*h});
  // Left for the hint debug_form prints as MarkEnd, which yields no diff.
  return std::nullopt;
}

}  // namespace kelm
