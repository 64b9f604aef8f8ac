/*
 * Collects how to take back each op of a transaction while keeping plain typing cheap. The state
 * moves one way: Undecided to Off or Empty, Empty to Compact or Records, Compact to Records, and
 * turn_off can end it from anywhere. A push folds an insert into the latest run where it can, and
 * otherwise appends a record and adds its estimate to a saturating byte total.
 */
#include "kelm/txn/change_summary.hpp"

#include <limits>

#include "kelm/core/size_estimate.hpp"
#include "kelm/event/diff_estimate.hpp"

namespace kelm {
namespace {

// The fixed part of every record's estimate: its slot in the record list.
constexpr std::uint64_t kRecordBase = 248;
// A movable-list record's container id, and one slot of its element-id set (with its control byte).
constexpr std::uint64_t kIdRecord = 24;
constexpr std::uint64_t kIdSlot = 17;

// Whether `next` continues the run `run`: same container, starting inside it or at its end, and
// the length still fits 32 bits.
bool extends(const CompactInsert& run, const CompactInsert& next) {
  // For a run at 3 of length 5, an insert at 4 or 8 extends it, while one at 2 or 9 does not. An
  // insert inside the run only lengthens it, because the inserted items still form one unbroken
  // stretch.
  if (!(run.container == next.container)) return false;
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{run.pos} + run.len,
                                                    std::numeric_limits<std::uint32_t>::max());
  if (next.pos < run.pos || next.pos > end) return false;
  return std::uint64_t{run.len} + next.len <= std::numeric_limits<std::uint32_t>::max();
}

}  // namespace

std::uint64_t estimate_change_summary_record(const ChangeSummaryRecord& record) {
  SizeEstimate e;
  e.add(kRecordBase);
  if (const auto* list = std::get_if<MovableListRecord>(&record)) {
    e.add(kIdRecord).add_container_id(list->id);
    auto add_views = [&](const std::vector<MovableListElemView>& views) {
      e.add_vector(views);
      for (const MovableListElemView& view : views) e.add_value_in_slot(view.value);
    };
    add_views(list->removed);
    add_views(list->current);
    if (list->before) add_views(list->before->views);
    // Counts the table's slots, not only the used ones: 8 buckets holding 3 ids add 136 bytes.
    e.add(saturating_mul(std::max<std::uint64_t>(list->ids.bucket_count(), list->ids.size()), kIdSlot));
  } else if (const auto* diff = std::get_if<DiffRecord>(&record)) {
    e.add(estimate(diff->revert));
    if (diff->map_entry) {
      e.add(diff->map_entry->first.view().size());
      if (diff->map_entry->second) {
        const std::uint64_t value = estimate_value_size(*diff->map_entry->second);
        // The comparison keeps this unsigned subtraction from wrapping when the value is estimated
        // below one value record.
        e.add(value > SizeEstimate::kValueRecord ? value - SizeEstimate::kValueRecord : 0);
      }
    }
  }
  return e.total();
}

void ChangeSummaryState::decide(bool wanted) {
  // Only the first call has an effect; a state already decided keeps its kind.
  if (kind_ == Kind::Undecided) kind_ = wanted ? Kind::Empty : Kind::Off;
}

void ChangeSummaryState::turn_off() {
  // Off is final: decide and later pushes leave it unchanged.
  kind_ = Kind::Off;
  compact_.reset();
  records_.clear();
  bytes_ = 0;
}

void push_change_summary_record(ChangeSummaryState& state, ChangeSummaryRecord record) {
  using Kind = ChangeSummaryState::Kind;
  const auto* insert = std::get_if<CompactInsert>(&record);
  auto append = [&](ChangeSummaryRecord r) {
    state.bytes_ = saturating_add(state.bytes_, estimate_change_summary_record(r));
    state.records_.push_back(std::move(r));
  };
  switch (state.kind_) {
    case Kind::Undecided:
    case Kind::Off: return;
    case Kind::Empty:
      if (insert) {
        state.kind_ = Kind::Compact;
        state.compact_ = *insert;
        return;
      }
      state.kind_ = Kind::Records;
      append(std::move(record));
      return;
    case Kind::Compact:
      if (insert && extends(*state.compact_, *insert)) {
        state.compact_->len += insert->len;
        return;
      }
      state.kind_ = Kind::Records;
      // The earlier run goes in first, so that the list keeps the order of the ops, which the fold
      // at commit relies on.
      append(*state.compact_);
      state.compact_.reset();
      append(std::move(record));
      return;
    case Kind::Records:
      if (insert && !state.records_.empty()) {
        if (auto* last = std::get_if<CompactInsert>(&state.records_.back()); last && extends(*last, *insert)) {
          // bytes_ needs no update, because an insert record is estimated at the fixed base
          // whatever its length.
          last->len += insert->len;
          return;
        }
      }
      append(std::move(record));
      return;
  }
}

std::optional<Diff> compact_insert_revert(ContainerType type, std::uint32_t pos, std::uint32_t len) {
  auto build = [&](auto delta) {
    if (pos > 0) delta.append_retain(pos);
    if (len > 0) delta.append_item(decltype(delta)::Item::deletion(len));
    return delta;
  };
  if (type.kind() == ContainerKind::Text) return Diff::text(build(TextDelta()));
  if (type.kind() == ContainerKind::List) return Diff::list(build(ListDelta()));
  return std::nullopt;
}

}  // namespace kelm
