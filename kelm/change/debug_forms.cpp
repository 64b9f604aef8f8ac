/*
 * Turns changes and their parts into DebugForm trees, leaving the layout of the text to the form
 * itself. The work recurses downwards: a change builds its ops, an op its content, and the content
 * goes to a helper for its family. Ids, keys and values become atoms from their own debug strings,
 * so they are not broken down further.
 */
#include "kelm/change/debug_forms.hpp"

#include <type_traits>

#include "kelm/arena/container_idx.hpp"

namespace kelm {
namespace {

using F = DebugForm;

F value_form(const KelmValue& v) { return F::atom(debug_string(v)); }
F tree_id_form(TreeID id) { return F::atom(debug_string(id)); }
F position_form(const Bytes& position) { return F::tuple("FractionalIndex", {F::bytes(position)}); }

// Callers must check is_list_content first. The visitor accepts every alternative of OpContent,
// and its last branch would print any type not named above it as StyleEnd.
F list_form(const OpContent& content) {
  return std::visit(
      [](const auto& c) -> F {
        using T = std::decay_t<decltype(c)>;
        // The branches must be if constexpr, because each one reads fields that the other
        // alternatives lack and would otherwise fail to compile.
        if constexpr (std::is_same_v<T, ListInsert>) {
          return F::record("Insert", {{"slice", debug_form(c.slice)}, {"pos", F::unsigned_number(c.pos)}});
        } else if constexpr (std::is_same_v<T, ListInsertText>) {
          return F::record("InsertText", {{"slice", F::quoted(c.slice.bytes())},
                                          {"unicode_len", F::unsigned_number(c.unicode_len)},
                                          {"pos", F::unsigned_number(c.pos)}});
        } else if constexpr (std::is_same_v<T, ListDelete>) {
          return F::tuple("Delete", {debug_form(c.span)});
        } else if constexpr (std::is_same_v<T, ListMove>) {
          return F::record("Move", {{"from", F::unsigned_number(c.from)},
                                    {"elem_id", F::atom(debug_string(c.elem_id))},
                                    {"to", F::unsigned_number(c.to)}});
        } else if constexpr (std::is_same_v<T, ListSet>) {
          // The element id and value sit behind the op pointer, so it must be set; the same goes
          // for style starts below.
          return F::tuple("Set", {F::record("SetListOp", {{"elem_id", F::atom(debug_string(c.op->elem_id))},
                                                          {"value", value_form(c.op->value)}})});
        } else if constexpr (std::is_same_v<T, StyleStart>) {
          const StyleOp& s = *c.op;
          return F::tuple("StyleStart", {F::record("StyleOp", {{"start", F::unsigned_number(s.start)},
                                                               {"end", F::unsigned_number(s.end)},
                                                               {"key", F::atom(debug_string(s.key))},
                                                               {"value", value_form(s.value)},
                                                               {"info", F::unsigned_number(s.info)}})});
        } else {
          return F::atom("StyleEnd");
        }
      },
      content);
}

F tree_form(const TreeOpData& op) {
  F target = tree_id_form(op.target);
  // A delete prints its target alone and returns before parent and position are looked at. Create
  // and Move share one shape and differ only in name, with an absent parent shown through the
  // optional form.
  if (op.kind == TreeOpKind::Delete) return F::record("Delete", {{"target", std::move(target)}});
  return F::record(op.kind == TreeOpKind::Create ? "Create" : "Move",
                   {{"target", std::move(target)},
                    {"parent", F::optional(op.parent, tree_id_form)},
                    {"position", position_form(op.position)}});
}

}  // namespace

DebugForm debug_form(const ValueSlice& slice) {
  // A range can be read only if it has an arena, ends within it and is not reversed; the arena is
  // tested for null before its size is asked. For 3..8 over an arena of 5 values the form shows
  // pending: 3..8 instead of reading past the end. A single value skips these tests.
  if (!slice.is_single() && (!slice.arena() || slice.end() > slice.arena()->size() || slice.start() > slice.end())) {
    return F::record("ValueSlice", {{"pending", F::atom(std::to_string(slice.start()) + ".." + std::to_string(slice.end()))}});
  }
  std::vector<F> values;
  slice.for_each([&](const KelmValue& v) { values.push_back(value_form(v)); });
  return F::tuple("ValueSlice", {F::list(std::move(values))});
}

// Position and length go through the signed number form, as a negative signed_len marks a span
// that runs backwards.
DebugForm debug_form(const CompactDeleteSpan& span) {
  return F::record("CompactDeleteSpan", {{"id_start", F::atom(debug_string(span.id_start))},
                                         {"pos", F::number(span.pos)},
                                         {"signed_len", F::number(span.signed_len)}});
}

DebugForm debug_form(const OpContent& content) {
  // This test has to come first, as list_form relies on it. The other families are then tried one
  // by one.
  if (is_list_content(content)) return F::tuple("List", {list_form(content)});
  if (const auto* map = std::get_if<MapOp>(&content)) {
    // A map op without a value prints as an empty optional, which keeps it distinct from one that
    // sets a null value.
    return F::tuple("Map", {F::record("MapSet", {{"key", F::atom(debug_string(map->op->key))},
                                                 {"value", F::optional(map->op->value, value_form)}})});
  }
  if (const auto* tree = std::get_if<TreeOp>(&content)) return F::tuple("Tree", {tree_form(*tree->op)});
  if (const auto* counter = std::get_if<CounterOp>(&content)) {
    return F::tuple("Future", {F::tuple("Counter", {F::atom(debug_double(counter->delta))})});
  }
  // Only UnknownOp should be left here. If OpContent gained another alternative without a branch
  // above, std::get would throw std::bad_variant_access.
  const UnknownOp& unknown = std::get<UnknownOp>(content);
  // The payload of an unknown op is not decoded: its kind is shown as a number and its encoded
  // bytes as hex.
  F value = F::record("OwnedValue", {{"kind", F::unsigned_number(unknown.value->value_kind)},
                                     {"bytes", F::atom(to_hex(unknown.value->encoded))}});
  return F::tuple("Future", {F::record("Unknown", {{"prop", F::number(unknown.prop)}, {"value", std::move(value)}})});
}

DebugForm debug_form(const Op& op) {
  return F::record("Op", {{"counter", F::number(op.counter)},
                          {"container", F::atom(debug_string(op.container))},
                          {"content", debug_form(op.content)}});
}

DebugForm debug_form(const Change& change) {
  std::vector<F> ops;
  for (const Op& op : change.ops) ops.push_back(debug_form(op));
  // Wrapping the quoted text in some keeps an empty message distinct from a missing one.
  F msg = change.commit_msg ? F::some(F::quoted(*change.commit_msg)) : F::none();
  return F::record("Change", {{"id", F::atom(debug_string(change.id))},
                              {"lamport", F::unsigned_number(change.lamport)},
                              {"deps", F::atom(debug_string(change.deps))},
                              {"timestamp", F::number(change.timestamp)},
                              {"commit_msg", std::move(msg)},
                              {"ops", F::list(std::move(ops))}});
}

}  // namespace kelm
