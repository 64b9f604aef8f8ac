// The change summary a transaction can keep beside its event hints: one record per op that says
// how to take it back, folded at commit into what reverts each container. A run of inserts into
// one text or list stays one inline record, so typing builds no delta.
//
//   kelm::ChangeSummaryState summary = kelm::ChangeSummaryState::empty();
//   kelm::push_change_summary_record(summary, kelm::CompactInsert{text, 3, 5});
//   kelm::push_change_summary_record(summary, kelm::CompactInsert{text, 8, 2});   // {3, 7}
//   kelm::Diff back = kelm::compact_insert_revert(ContainerType::text(), 3, 7);  // Retain 3, delete 7
//
// No document of this application switches summaries on (a transaction goes from Undecided to
// Off at its first op); the records, their push rules and sizes serve one that does. A tree op is
// kept as a DiffRecord; a movable-list op as a MovableListRecord of the elements it touched.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/container/movable_list/movable_list_state.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/internal_string.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/event/diff.hpp"

namespace kelm {

// `len` items inserted at `pos` of a text or list.
struct CompactInsert {
  ContainerIdx container;
  std::uint32_t pos = 0;
  std::uint32_t len = 0;
  friend bool operator==(const CompactInsert&, const CompactInsert&) = default;
};

// A diff that reverts one op; a map op also names its key and the value it left there.
struct DiffRecord {
  ContainerIdx container;
  std::optional<std::pair<InternalString, std::optional<KelmValue>>> map_entry;
  Diff revert;
};

struct CounterRecord {
  ContainerIdx container;
  double increment = 0;
};

// One movable-list op by the elements it touched, read from the list before the op (a deleted
// range's elements, the neighbours around them) and completed from it after the op (the elements
// an insert made, the element a set or a move left at its index).
struct MovableListRecord {
  enum class Op : std::uint8_t { Insert, Set, Move, Delete };
  ContainerIdx container;
  ContainerID id;
  Op op = Op::Insert;
  // Insert and Delete: position and length; Set: the index twice; Move: from and to.
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  // Delete: the elements of the range, in order.
  std::vector<MovableListElemView> removed;
  // Set and Move: the element the op named, as it stood before it.
  std::vector<MovableListElemView> named;
  // Set and Move: the element the op touched as it stands after the op; at commit, every
  // record that removed nothing lists here each element of `ids` as it then stands.
  std::vector<MovableListElemView> current;
  // Up to two elements on each side of the touched elements before the op (walking away from
  // them); only when the op touched elements.
  std::optional<MovableListNeighbours> before;
  std::optional<MovableListNeighbours> after;
  std::unordered_set<CompactIdLp, CompactIdLpHash> ids;
  // A path from a root reached the list when the op was applied; the first is cleared at commit
  // for a list the transaction made.
  bool local = false;
  bool trailing = false;
};

using ChangeSummaryRecord = std::variant<CompactInsert, DiffRecord, CounterRecord, MovableListRecord>;

// What a record is estimated to hold, for the commit's byte budget.
std::uint64_t estimate_change_summary_record(const ChangeSummaryRecord& record);

class ChangeSummaryState {
 public:
  enum class Kind : std::uint8_t { Undecided, Off, Empty, Compact, Records };
  static ChangeSummaryState undecided() { return ChangeSummaryState(Kind::Undecided); }
  static ChangeSummaryState off() { return ChangeSummaryState(Kind::Off); }
  static ChangeSummaryState empty() { return ChangeSummaryState(Kind::Empty); }

  Kind kind() const { return kind_; }
  // Compact: the one inline record.
  const std::optional<CompactInsert>& compact() const { return compact_; }
  // Records: the list and the sum of their estimates.
  const std::vector<ChangeSummaryRecord>& records() const { return records_; }
  std::uint64_t bytes() const { return bytes_; }
  // The first op decides: the document keeps summaries (Empty) or not (Off).
  void decide(bool wanted);
  // A record that could not be made, or a rollback: no summary for this transaction.
  void turn_off();

 private:
  explicit ChangeSummaryState(Kind kind) : kind_(kind) {}
  friend void push_change_summary_record(ChangeSummaryState& state, ChangeSummaryRecord record);
  Kind kind_;
  std::optional<CompactInsert> compact_;
  std::vector<ChangeSummaryRecord> records_;
  std::uint64_t bytes_ = 0;
};

// Keeps one op's record: an insert right inside or at the end of the last inline run of the same
// container extends it; Undecided and Off drop the record.
void push_change_summary_record(ChangeSummaryState& state, ChangeSummaryRecord record);

// What takes back `len` items inserted at `pos` (Retain pos, then delete len; either omitted when
// 0). None for a kind other than text and list.
std::optional<Diff> compact_insert_revert(ContainerType type, std::uint32_t pos, std::uint32_t len);

}  // namespace kelm
