/*
 * Brings the estimated memory of a document's containers down towards a target by dropping decoded
 * states and keeping their encoded records. A pass sweeps the held containers in index order from
 * a saved cursor, sparing recently used ones at first and fewer with each further sweep. Two
 * bounded logs link the passes: an adaptive pass logs its evictions by epoch, and a reload soon
 * afterwards protects that container from later adaptive passes. Sizes are remembered per slot, so
 * the estimate measures only states that have none.
 */
#include "kelm/doc_state/compaction.hpp"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "kelm/container_state/container_wrapper.hpp"
#include "kelm/container_state/state_size.hpp"
#include "kelm/core/size_estimate.hpp"
#include "kelm/doc_state/document_state.hpp"
#include "kelm/doc_state/whole_state.hpp"

namespace kelm {

namespace {

// Stops at zero: 5 minus 8 gives 0, where plain unsigned subtraction would wrap to a huge number.
std::uint64_t saturating_minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

// ---- the bounded logs ----

std::optional<std::uint64_t> EpochLog::get(ContainerIdx idx) const {
  auto it = map_.find(idx);
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint64_t> EpochLog::take(ContainerIdx idx) {
  auto it = map_.find(idx);
  if (it == map_.end()) return std::nullopt;
  std::uint64_t epoch = it->second;
  // Only the map entry goes. Its queue entry stays behind as a stale one, which current() tells
  // apart.
  map_.erase(it);
  return epoch;
}

// A queue entry counts only while the map holds the same epoch for its index. After (7, 3) and
// then (7, 5) are recorded, the map says 5 and the entry (7, 3) is stale.
bool EpochLog::current(const std::pair<ContainerIdx, std::uint64_t>& entry) const {
  auto it = map_.find(entry.first);
  return it != map_.end() && it->second == entry.second;
}

void EpochLog::insert(ContainerIdx idx, std::uint64_t epoch, bool keep_larger) {
  if (auto it = map_.find(idx); it != map_.end()) {
    it->second = keep_larger ? std::max(it->second, epoch) : epoch;
  } else {
    // Makes room before the new entry goes in, oldest first. A stale front is dropped without
    // touching the map; only a current one frees a place.
    while (map_.size() >= kMaxEntries && !queue_.empty()) {
      const auto front = queue_.front();
      queue_.pop_front();
      if (current(front)) map_.erase(front.first);
    }
    map_.emplace(idx, epoch);
  }
  queue_.emplace_back(idx, epoch);
  // Rewriting a known index lengthens the queue but not the map, so the queue needs its own bound.
  // The rebuild keeps the order of age.
  if (queue_.size() > kMaxQueue) {
    std::deque<std::pair<ContainerIdx, std::uint64_t>> kept;
    for (const auto& entry : queue_) {
      if (current(entry)) kept.push_back(entry);
    }
    queue_ = std::move(kept);
  }
}

void CompactionBook::note_reload(ContainerIdx idx) {
  if (eviction_log.empty()) return;
  // Taking the entry out makes one eviction count for at most one reload.
  std::optional<std::uint64_t> evicted_at = eviction_log.take(idx);
  // The gap is counted in passes: evicted in pass 4 and reloaded while pass 6 is the latest gives
  // 2, which is compared with the window.
  if (!evicted_at || saturating_minus(pass_epoch, *evicted_at) > kThrashWindow) return;
  protection.raise(idx, saturating_add(pass_epoch, kProtectionSpan));
  thrash_detected = true;
}

// ---- the store's memory ----

namespace {

// The links of a hash-map node beside its entry.
constexpr std::uint64_t kStoreNodeLinks = 16;

}  // namespace

// Encoded records are not part of this sum, so writing one during a pass does not raise the
// estimate.
std::uint64_t DocumentState::estimated_memory() {
  SizeEstimate e;
  e.add(saturating_mul(store_.bucket_count(), sizeof(void*)));
  e.add(saturating_mul(store_.size(), sizeof(std::pair<const ContainerIdx, Stored>) + kStoreNodeLinks));
  for (auto& [idx, slot] : store_) {
    e.add(slot.cached.counted_size);
    if (!slot.state) continue;
    // A remembered size is taken as it stands, so it has to be cleared whenever the state changes.
    if (!slot.state_size) slot.state_size = estimated_state_size(*slot.state);
    e.add(*slot.state_size);
  }
  return e.total();
}

std::uint64_t DocumentState::cached_bytes() const {
  std::uint64_t total = 0;
  for (const auto& [idx, slot] : store_) {
    // Counts a record only beside a decoded state, where the container is held twice; a record
    // alone is not counted.
    if (slot.state && slot.record) total = saturating_add(total, slot.record->capacity());
  }
  return total;
}

bool DocumentState::is_decoded(ContainerIdx idx) const {
  auto it = store_.find(idx);
  return it != store_.end() && it->second.state.has_value();
}

bool DocumentState::is_flushed(ContainerIdx idx) const {
  auto it = store_.find(idx);
  return it != store_.end() && it->second.record != nullptr;
}

// ---- the pass ----

CompactionOutcome DocumentState::compact(std::uint64_t target_bytes, const std::unordered_set<ContainerIdx>& keep,
                                         CompactionMode mode) {
  CompactionOutcome out;
  // Handed over once and cleared, even when the pass returns early below.
  out.thrash_detected = std::exchange(book_.thrash_detected, false);
  std::uint64_t remaining = estimated_memory();
  // Returns before the epoch moves on, so calls with nothing to do do not age the logs.
  if (target_bytes >= remaining || store_.empty()) return out;

  book_.pass_epoch = saturating_add(book_.pass_epoch, 1);
  const std::uint64_t epoch = book_.pass_epoch;
  // A protection still holds in the pass equal to its limit, which matches the >= test in the
  // sweep.
  book_.protection.erase_if([&](std::uint64_t until) { return until < epoch; });
  book_.eviction_log.erase_if(
      [&](std::uint64_t at) { return saturating_minus(epoch, at) >= CompactionBook::kEvictionLogAge; });
  const std::uint64_t in_use = book_.access_epoch;
  // Containers the open edit scope created go only with the scope.
  std::unordered_set<ContainerIdx> created;
  if (local_undo_) {
    for (const auto& [idx, saved] : *local_undo_) {
      if (!saved) created.insert(idx);
    }
  }
  // A state served before may be dropped now.
  last_ = LastState{};

  // The held containers by arena index: the sweep's positions.
  std::vector<std::pair<std::uint32_t, ContainerIdx>> positions;
  positions.reserve(store_.size());
  for (const auto& [idx, slot] : store_) positions.emplace_back(idx.to_index(), idx);
  // The store is a hash map without a stable order; sorting lets the saved cursor mean the same
  // place in the next pass.
  std::sort(positions.begin(), positions.end(),
            [](const auto& a, const auto& b) { return std::pair(a.first, a.second.to_u32()) < std::pair(b.first, b.second.to_u32()); });
  const std::uint64_t end_position = std::uint64_t(positions.back().first) + 1;
  auto advance_cursor = [&](std::uint32_t position) {
    // Wraps after the highest index: with 9 as the highest, position 4 moves the cursor to 5 and
    // position 9 moves it to 0.
    book_.sweep_cursor = position + 1 >= end_position ? 0 : position + 1;
  };

  // Adaptive spares recent and touched states in the first sweep, recent ones in the second and
  // neither in the third, but protected ones throughout. Plain spares touched ones in its first
  // sweep only.
  const int sweeps = mode == CompactionMode::Adaptive ? 3 : 2;
  const int last_sweep = sweeps - 1;
  std::vector<ContainerIdx> evicted;
  std::vector<ContainerIdx> extend;
  bool reached = false;
  for (int sweep = 0; sweep < sweeps && !reached; ++sweep) {
    const auto start = std::lower_bound(positions.begin(), positions.end(), book_.sweep_cursor,
                                        [](const auto& p, std::uint64_t cursor) { return p.first < cursor; });
    // A cursor past the last held index finds the end, and the remainder turns that into 0. The
    // list is not empty here, since an empty store returned earlier.
    const std::size_t first = static_cast<std::size_t>(start - positions.begin()) % positions.size();
    for (std::size_t n = 0; n < positions.size() && remaining > target_bytes; ++n) {
      const auto [position, idx] = positions[(first + n) % positions.size()];
      Stored& slot = store_.at(idx);
      if (!slot.state) continue;
      const std::uint64_t before = slot.state_size ? *slot.state_size : estimated_state_size(*slot.state);
      // Caches go first, even for containers in keep, and that alone may reach the target with the
      // state still decoded.
      release_state_caches(*slot.state);
      const std::uint64_t after = estimated_state_size(*slot.state);
      slot.state_size = after;
      if (after < before) {
        out.freed_bytes = saturating_add(out.freed_bytes, before - after);
        remaining = saturating_minus(remaining, before - after);
        if (remaining <= target_bytes) {
          advance_cursor(position);
          reached = true;
          break;
        }
      }
      if (keep.count(idx) || created.count(idx) || state_is_empty(*slot.state)) continue;
      const bool recent = slot.last_access >= in_use;
      if (mode == CompactionMode::Adaptive) {
        std::optional<std::uint64_t> until = book_.protection.get(idx);
        if (until && *until >= epoch) {
          // Gathered in the first sweep only, so each index comes up once, and raised after the
          // sweeps.
          if (sweep == 0 && recent) extend.push_back(idx);
          // Reported from the last sweep only, when the target is still unmet after the earlier
          // ones.
          if (sweep == last_sweep) out.blocked_by_protection = true;
          continue;
        }
        if (sweep == 0 && (recent || slot.touched)) {
          // Spends the mark: a touched state that is not recent is passed over now and can go in
          // the next sweep.
          slot.touched = false;
          continue;
        }
        if (sweep == 1 && recent) continue;
      } else if (sweep == 0 && slot.touched) {
        slot.touched = false;
        continue;
      }
      const std::optional<ContainerID> id = arena_.idx_to_id(idx);
      if (!id) continue;
      // A deleted root that holds nothing has no record to come back from: the snapshot's state
      // leaves it out.
      if (id->is_root() && roots_ && roots_->is_deleted(*id) &&
          roots_->deleted_and_empty(*id, container_state_get_value(*slot.state))) {
        continue;
      }
      // A changed state is written first.
      const std::uint64_t gain = after;
      if (!slot.record) slot.record = std::make_shared<const Bytes>(record_bytes(idx));
      // What was read from the state goes with it, deep values kept above it included.
      changed(idx);
      // Must follow the writing of the record, which is what remains of the container from here
      // on.
      slot.state.reset();
      slot.state_size.reset();
      slot.touched = false;
      evicted.push_back(idx);
      // Adds only the size left after the caches went. With 500 before and 300 after, 200 was
      // counted above and 300 is counted here.
      out.freed_bytes = saturating_add(out.freed_bytes, gain);
      remaining = saturating_minus(remaining, gain);
      advance_cursor(position);
    }
    if (remaining <= target_bytes) reached = true;
  }

  if (!evicted.empty()) book_.evicted_since_load_all = true;
  // A plain pass wipes its evictions from both logs, so reloading one of them is not taken for
  // thrash.
  if (mode == CompactionMode::Plain) {
    for (ContainerIdx idx : evicted) {
      book_.eviction_log.erase(idx);
      book_.protection.erase(idx);
    }
  } else {
    for (ContainerIdx idx : extend) book_.protection.raise(idx, saturating_add(epoch, CompactionBook::kProtectionSpan));
    for (ContainerIdx idx : evicted) book_.eviction_log.record(idx, epoch);
  }
  return out;
}

}  // namespace kelm
