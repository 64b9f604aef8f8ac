// Operations: what one edit does to one container, and the counters it occupies.
//
//   kelm::Op op{10, list_idx, kelm::ListInsert{kelm::make_list_insert_slice(values), 0}};
//   kelm::atom_len(op);                       // number of values: counters 10..10+n-1
//   kelm::Op tail = kelm::op_slice(op, 2, 4);  // values 2 and 3 at counter 12, pos 2
//   std::vector<kelm::Op> ops;
//   kelm::push_op_merging(ops, std::move(op)); // joins typing runs into one op
//
// Contents are plain values; their larger payloads (map sets, tree moves, styles, list values,
// text bytes) sit behind shared handles, so copying an op is cheap and copies share payloads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// A list insert holds at most this many values.
inline constexpr std::uint64_t kMaxValuesInListOp = 0xFFFFFFFFULL;

using ValueArena = std::vector<KelmValue>;

// The values of a list insert: one value held inline, or a range of a shared value arena.
class ValueSlice {
 public:
  static ValueSlice single(KelmValue value);
  static ValueSlice range(std::shared_ptr<ValueArena> arena, std::uint32_t start, std::uint32_t end);

  bool is_single() const { return single_.has_value(); }
  std::uint32_t len() const { return is_single() ? 1 : end_ - start_; }
  std::uint32_t start() const { return start_; }
  std::uint32_t end() const { return end_; }
  const std::shared_ptr<ValueArena>& arena() const { return arena_; }
  const KelmValue& single_value() const { return *single_; }
  // The values in order; stops when a range reaches past its arena.
  std::vector<KelmValue> values() const;
  // Calls f for every value in order without copying.
  void for_each(const std::function<void(const KelmValue&)>& f) const;
  // The values [from, to) of this slice, sharing the arena.
  ValueSlice sub(std::uint32_t from, std::uint32_t to) const;
  // Appends other's values (value_slice_merge).
  void merge(const ValueSlice& other);
  // Whether merge would keep both in one run without copying (the op merge rule).
  bool can_join(const ValueSlice& other) const;
  // Points a range over old_arena at new_arena instead (identity, not contents).
  void repoint(const std::shared_ptr<ValueArena>& old_arena, std::shared_ptr<ValueArena> new_arena);

  friend bool operator==(const ValueSlice& a, const ValueSlice& b) { return a.values() == b.values(); }

 private:
  std::optional<KelmValue> single_;
  std::shared_ptr<ValueArena> arena_;
  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
};

// One value inline, or an empty/larger range over a new arena.
ValueSlice make_list_insert_slice(std::vector<KelmValue> values);

// Inserted text: a byte range of a shared, append-only UTF-8 buffer.
struct TextSlice {
  std::shared_ptr<std::string> buffer;
  std::uint32_t start = 0;
  std::uint32_t end = 0;

  static TextSlice from_text(std::string_view text);
  std::string_view bytes() const { return std::string_view(*buffer).substr(start, end - start); }
  std::uint32_t byte_len() const { return end - start; }
  friend bool operator==(const TextSlice& a, const TextSlice& b) { return a.bytes() == b.bytes(); }
};

struct ListInsert {
  ValueSlice slice;
  std::uint32_t pos = 0;
  friend bool operator==(const ListInsert&, const ListInsert&) = default;
};

struct ListInsertText {
  TextSlice slice;
  std::uint32_t unicode_len = 0;
  std::uint32_t pos = 0;
  friend bool operator==(const ListInsertText&, const ListInsertText&) = default;
};

// Deletes |signed_len| elements: forwards each atom at pos, backwards atom k at pos - k. The
// deleted ids run from id_start upwards (forwards) or downwards (backwards).
struct CompactDeleteSpan {
  ID id_start;
  std::int32_t pos = 0;
  std::int32_t signed_len = 0;
  std::uint32_t len() const {
    return signed_len < 0 ? std::uint32_t(-std::int64_t(signed_len)) : std::uint32_t(signed_len);
  }
  bool is_forward_or_single() const { return signed_len > 0 || signed_len == 1 || signed_len == -1; }
  bool is_backward_or_single() const { return signed_len < 0 || signed_len == 1; }
  friend bool operator==(const CompactDeleteSpan&, const CompactDeleteSpan&) = default;
};

struct ListDelete {
  CompactDeleteSpan span;
  friend bool operator==(const ListDelete&, const ListDelete&) = default;
};

struct ListMove {
  std::uint32_t from = 0;
  IdLp elem_id;
  std::uint32_t to = 0;
  friend bool operator==(const ListMove&, const ListMove&) = default;
};

struct SetListOp {
  IdLp elem_id;
  KelmValue value;
  friend bool operator==(const SetListOp&, const SetListOp&) = default;
};
struct ListSet {
  std::shared_ptr<const SetListOp> op;
  friend bool operator==(const ListSet& a, const ListSet& b) { return *a.op == *b.op; }
};

using TextStyleInfo = std::uint8_t;
struct StyleOp {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  InternalString key;
  KelmValue value;
  TextStyleInfo info = 0;
  friend bool operator==(const StyleOp&, const StyleOp&) = default;
};
struct StyleStart {
  std::shared_ptr<const StyleOp> op;
  friend bool operator==(const StyleStart& a, const StyleStart& b) { return *a.op == *b.op; }
};
struct StyleEnd {
  friend bool operator==(const StyleEnd&, const StyleEnd&) = default;
};

struct MapSet {
  InternalString key;
  std::optional<KelmValue> value;  // none deletes the key
  friend bool operator==(const MapSet&, const MapSet&) = default;
};
struct MapOp {
  std::shared_ptr<const MapSet> op;
  friend bool operator==(const MapOp& a, const MapOp& b) { return *a.op == *b.op; }
};

enum class TreeOpKind : std::uint8_t { Create, Move, Delete };
// The reserved parent of deleted nodes.
inline constexpr TreeID kDeletedTreeRoot{kPeerIdMax, INT32_MAX};
struct TreeOpData {
  TreeOpKind kind = TreeOpKind::Create;
  TreeID target;
  std::optional<TreeID> parent;  // none = root; Delete has none
  Bytes position;                // fractional index bytes (Create, Move)
  friend bool operator==(const TreeOpData&, const TreeOpData&) = default;
};
struct TreeOp {
  std::shared_ptr<const TreeOpData> op;
  friend bool operator==(const TreeOp& a, const TreeOp& b) { return *a.op == *b.op; }
};

struct CounterOp {
  double delta = 0;
  friend bool operator==(const CounterOp&, const CounterOp&) = default;
};

// An op of a kind this engine does not know, kept as it was read so it can be written back.
// Payloads that name keys or nest values keep those decoded (a block's key indexes mean
// nothing outside it): `encoded` then holds only the fixed fields before the key and value.
struct UnknownOpValue {
  std::uint8_t value_kind = 0;
  Bytes encoded;
  std::optional<InternalString> key;  // a style start's key
  std::optional<KelmValue> value;     // a nested value (value, style start, list set)
  friend bool operator==(const UnknownOpValue&, const UnknownOpValue&) = default;
};
struct UnknownOp {
  std::int32_t prop = 0;
  std::shared_ptr<const UnknownOpValue> value;
  friend bool operator==(const UnknownOp& a, const UnknownOp& b) {
    return a.prop == b.prop && *a.value == *b.value;
  }
};

// The closed set of contents, list kinds first (see is_list_content).
using OpContent = std::variant<ListInsert, ListInsertText, ListDelete, ListMove, ListSet,
                               StyleStart, StyleEnd, MapOp, TreeOp, CounterOp, UnknownOp>;

inline bool is_list_content(const OpContent& c) { return c.index() <= 6; }
// The sub-kind number of the newer contents (counter 0, unknown 1), used by size estimates.
inline std::uint32_t future_sub_kind(const OpContent& c) {
  return std::holds_alternative<CounterOp>(c) ? 0 : 1;
}

struct Op {
  Counter counter = 0;
  ContainerIdx container;
  OpContent content;
  friend bool operator==(const Op&, const Op&) = default;
};

std::uint32_t atom_len(const OpContent& content);
inline std::uint32_t atom_len(const Op& op) { return atom_len(op.content); }
inline Counter op_end(const Op& op) { return saturating_counter_add(op.counter, atom_len(op)); }

// The part of a content covering atoms [from, to); stops on ranges the kind cannot cut.
OpContent op_content_slice(const OpContent& content, std::uint32_t from, std::uint32_t to);
Op op_slice(const Op& op, std::uint32_t from, std::uint32_t to);

// Whether next continues last so that push_op_merging joins them.
bool op_can_merge(const Op& last, const Op& next);
// Appends op, joining it into the last op when the op merge rule allows. True when merged.
bool push_op_merging(std::vector<Op>& ops, Op&& op);

// Calls f with every container id the content introduces as a value.
void for_each_op_container(const OpContent& content, const std::function<void(const ContainerID&)>& f);

// Estimated bytes an op content holds beyond its record (saturating).
std::uint64_t op_content_estimated_size(const OpContent& content);

std::string debug_string(const Op& op);

}  // namespace kelm
