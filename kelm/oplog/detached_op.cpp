/*
 * Converts ops between a stored form, built from slices, shared records and a table's container
 * index, and a detached form with its own text and a ContainerID. detach_change runs detach_op on
 * the ops in order; detach_op resolves the container first, because detach_content tests inserts
 * against its type. attach_op goes the other way, handing list kinds to attach_list and
 * registering the container in the receiving table. The visitors choose a branch by type at
 * compile time and end in a static_assert, so a new op kind does not build until it is handled.
 */
#include "kelm/oplog/detached_op.hpp"

#include <type_traits>

#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

std::string owned_text(const TextSlice& slice) {
  if (slice.start > slice.end) panic("assertion failed: start <= end");
  // With start <= end already known, this one test bounds both offsets, and it has to pass before
  // bytes() reads the buffer. An empty slice still needs a buffer.
  if (!slice.buffer || slice.end > slice.buffer->size()) panic("assertion failed: end <= max_len");
  std::string_view bytes = slice.bytes();
  // A slice with valid bounds can still cut a character: "é" is two bytes, so a slice holding only
  // the first stops here.
  if (!is_valid_utf8(as_bytes_view(bytes))) panic(kUnwrapErr);
  return std::string(bytes);
}

DetachedContent detach_content(const ContainerID& container, const OpContent& content) {
  return std::visit(
      [&](const auto& c) -> DetachedContent {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, ListInsert>) {
          if (!container.container_type().is_list_like()) panic(kUnreachable);
          return DetachedListOp(DetachedValuesInsert{c.slice.values(), c.pos});
        } else if constexpr (std::is_same_v<T, ListInsertText>) {
          if (container.container_type().kind() != ContainerKind::Text) panic(kUnreachable);
          return DetachedListOp(DetachedTextInsert{owned_text(c.slice), c.unicode_len, c.pos});
        } else if constexpr (std::is_same_v<T, ListDelete>) {
          return DetachedListOp(c.span);
        } else if constexpr (std::is_same_v<T, ListMove>) {
          return DetachedListOp(c);
        } else if constexpr (std::is_same_v<T, ListSet>) {
          // The shared record is opened and its fields copied, so the detached op does not hold on
          // to the record itself.
          return DetachedListOp(DetachedSet{c.op->elem_id, c.op->value});
        } else if constexpr (std::is_same_v<T, StyleStart>) {
          const StyleOp& s = *c.op;
          return DetachedListOp(DetachedStyleStart{s.key, s.value, s.start, s.end, s.info});
        } else if constexpr (std::is_same_v<T, StyleEnd>) {
          return DetachedListOp(StyleEnd{});
        } else if constexpr (std::is_same_v<T, MapOp>) {
          return DetachedMapOp{c.op->key, c.op->value};
        } else if constexpr (std::is_same_v<T, TreeOp> || std::is_same_v<T, CounterOp>) {
          return c;
        } else {
          static_assert(std::is_same_v<T, UnknownOp>);
          return DetachedUnknownOp{c.prop, *c.value};
        }
      },
      content);
}

OpContent attach_list(const DetachedListOp& op) {
  return std::visit(
      [](const auto& c) -> OpContent {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, DetachedValuesInsert>) {
          return ListInsert{make_list_insert_slice(c.values), c.pos};
        } else if constexpr (std::is_same_v<T, DetachedTextInsert>) {
          // unicode_len is carried over, not recounted, so code that edits the detached text must
          // update both.
          return ListInsertText{TextSlice::from_text(c.text), c.unicode_len, c.pos};
        } else if constexpr (std::is_same_v<T, CompactDeleteSpan>) {
          return ListDelete{c};
        } else if constexpr (std::is_same_v<T, ListMove> || std::is_same_v<T, StyleEnd>) {
          return c;
        } else if constexpr (std::is_same_v<T, DetachedSet>) {
          return ListSet{std::make_shared<SetListOp>(SetListOp{c.elem_id, c.value})};
        } else {
          static_assert(std::is_same_v<T, DetachedStyleStart>);
          // The fields are filled by position, and StyleOp starts with start and end where
          // DetachedStyleStart starts with key and value. Swapping start and end would still
          // compile.
          return StyleStart{std::make_shared<StyleOp>(StyleOp{c.start, c.end, c.key, c.value, c.info})};
        }
      },
      op);
}

}  // namespace

DetachedOp detach_op(const ContainerTable& arena, const Op& op) {
  std::optional<ContainerID> container = arena.id_of(op.container);
  if (!container) panic(kUnwrapNone);
  // Built before the return moves the container out, since detach_content reads its type.
  DetachedContent content = detach_content(*container, op.content);
  return DetachedOp{std::move(*container), op.counter, std::move(content)};
}

DetachedChange detach_change(const ContainerTable& arena, const Change& change) {
  DetachedChange out;
  // The header is filled field by field so that the ops are not copied with it; a field added to
  // Change has to be added here too.
  out.header.id = change.id;
  out.header.lamport = change.lamport;
  out.header.deps = change.deps;
  out.header.timestamp = change.timestamp;
  out.header.commit_msg = change.commit_msg;
  out.ops.reserve(change.ops.size());
  for (const Op& op : change.ops) out.ops.push_back(detach_op(arena, op));
  return out;
}

Op attach_op(ContainerTable& arena, const DetachedOp& op) {
  OpContent content = std::visit(
      [](const auto& c) -> OpContent {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, DetachedMapOp>) {
          return MapOp{std::make_shared<MapSet>(MapSet{c.key, c.value})};
        } else if constexpr (std::is_same_v<T, DetachedListOp>) {
          return attach_list(c);
        } else if constexpr (std::is_same_v<T, TreeOp> || std::is_same_v<T, CounterOp>) {
          return c;
        } else {
          static_assert(std::is_same_v<T, DetachedUnknownOp>);
          return UnknownOp{c.prop, std::make_shared<UnknownOpValue>(c.value)};
        }
      },
      op.content);
  // The counter stays as it was; only the container index is new, and it belongs to this arena.
  return Op{op.counter, arena.register_container(op.container), std::move(content)};
}

}  // namespace kelm
