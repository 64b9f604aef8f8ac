#include "kelm/oplog/change_store/change_store.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a + b < a ? ~0ULL : a + b; }

std::uint64_t piece_estimate(const Change& c) {
  std::uint64_t deps = c.deps.len();
  return 4 + 4 * (deps > 0 ? deps - 1 : 0);
}

// Atoms of op that fit into budget estimated bytes.
std::uint32_t atoms_that_fit(const Op& op, std::uint64_t budget) {
  std::uint64_t len = atom_len(op);
  bool per_byte = std::holds_alternative<ListInsertText>(op.content) ||
                  op.container.container_type() == ContainerType::text();
  std::uint64_t n = per_byte ? budget : budget / 4;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, std::min(n, len)));
}

}  // namespace

std::shared_ptr<ChangesBlock> ChangeStore::writable(BlockMap::iterator it, BlockJournal* journal) {
  const ID key = it->first;
  if (journal && key.counter < journal->base_vv.get_or_zero(key.peer) && !journal->saved_blocks.count(key)) {
    journal->saved_blocks.emplace(key, std::make_shared<ChangesBlock>(*it->second));
  }
  if (it->second.use_count() > 1) it->second = std::make_shared<ChangesBlock>(*it->second);
  // The caller changes the block: its encoded form and the table's copy no longer match.
  it->second->bytes.reset();
  it->second->flushed = false;
  return it->second;
}

void ChangeStore::new_block(Change change, std::uint64_t estimate) {
  auto block = std::make_shared<ChangesBlock>();
  block->peer = change.id.peer;
  block->counter_start = change.id.counter;
  block->counter_end = change.ctr_end();
  block->lamport_start = change.lamport;
  block->lamport_end = change.lamport + atom_len(change);
  block->estimated_size = estimate;
  ID key = change.id;
  block->changes.push_back(std::move(change));
  blocks_[key] = std::move(block);
}

std::int64_t ChangeStore::insert_change(Change change, bool split_when_exceeds, bool is_local,
                                        BlockJournal* journal) {
  std::uint64_t estimate = change_estimated_storage_size(change);
  if (split_when_exceeds && estimate > kChangeBlockSizeLimit) return insert_split(std::move(change), is_local, journal);
  return insert_unsplit(std::move(change), estimate, is_local, journal);
}

std::int64_t ChangeStore::insert_unsplit(Change change, std::uint64_t estimate, bool is_local, BlockJournal* journal) {
  auto it = blocks_.lower_bound(change.id);
  if (it == blocks_.begin() || std::prev(it)->second->peer != change.id.peer) {
    std::int64_t ts = change.timestamp;
    new_block(std::move(change), estimate);
    return ts;
  }
  --it;
  if (it->second->counter_end != change.id.counter) panic("counter should be continuous");
  std::int64_t interval = is_local ? merge_interval_ : 0;
  std::uint64_t total = sat_add(it->second->estimated_size, estimate);
  const ChangesBlock& peek = *it->second;
  bool mergeable = !peek.changes.empty() && change_can_merge_right(peek.changes.back(), change, interval);
  bool extends_last_op = change.ops.size() == 1 && !peek.changes.empty() && !peek.changes.back().ops.empty() &&
                         op_can_merge(peek.changes.back().ops.back(), change.ops.front());
  bool merge = mergeable && (total <= kChangeBlockSizeLimit || (extends_last_op && !splitting_));
  bool append = !merge && total <= kChangeBlockSizeLimit;
  if (!merge && !append) {
    std::int64_t ts = change.timestamp;
    new_block(std::move(change), estimate);
    return ts;
  }
  auto block = writable(it, journal);
  Lamport lamport_end = change.lamport + atom_len(change);
  Counter counter_end = change.ctr_end();
  std::int64_t ts = change.timestamp;
  if (merge) {
    Change& last = block->changes.back();
    ts = last.timestamp;
    for (Op& op : change.ops) {
      std::uint64_t op_size = op_estimated_storage_size(op);
      if (!push_op_merging(last.ops, std::move(op))) block->estimated_size = sat_add(block->estimated_size, op_size);
    }
  } else {
    block->changes.push_back(std::move(change));
    block->estimated_size = total;
  }
  block->counter_end = counter_end;
  block->lamport_end = lamport_end;
  return ts;
}

std::int64_t ChangeStore::insert_split(Change change, bool is_local, BlockJournal* journal) {
  (void)is_local;  // pieces are stored as remote ones: they never merge on a time interval
  const std::uint32_t total_len = atom_len(change);
  std::uint32_t inserted = 0;
  std::int64_t last_ts = change.timestamp;
  Change piece;
  piece.id = change.id;
  piece.deps = change.deps;
  piece.lamport = change.lamport;
  piece.timestamp = change.timestamp;
  piece.commit_msg = change.commit_msg;
  std::uint64_t used = piece_estimate(piece);
  bool first_piece = true;

  auto close = [&] {
    std::uint32_t len = atom_len(piece);
    if (len == 0) return;
    Change next;
    next.id = ID{piece.id.peer, piece.ctr_end()};
    next.deps = Frontiers::from_id(ID{piece.id.peer, piece.ctr_end() - 1});
    next.lamport = piece.lamport + len;
    next.timestamp = piece.timestamp;
    next.commit_msg = piece.commit_msg;
    inserted += len;
    // Later pieces always start their own block: re-merging them would undo the split.
    splitting_ = !first_piece;
    std::uint64_t estimate = change_estimated_storage_size(piece);
    last_ts = insert_unsplit(std::move(piece), estimate, false, journal);
    splitting_ = false;
    first_piece = false;
    piece = std::move(next);
    used = piece_estimate(piece);
  };

  for (Op& op : change.ops) {
    std::uint64_t size = op_estimated_storage_size(op);
    if (size >= kChangeBlockSizeLimit - std::min(used, kChangeBlockSizeLimit)) close();
    while (size > kChangeBlockSizeLimit - std::min(used, kChangeBlockSizeLimit) &&
           (std::holds_alternative<ListInsertText>(op.content) || std::holds_alternative<ListInsert>(op.content))) {
      std::uint32_t n = atoms_that_fit(op, kChangeBlockSizeLimit - std::min(used, kChangeBlockSizeLimit));
      if (n >= atom_len(op)) break;
      push_op_merging(piece.ops, op_slice(op, 0, n));
      op = op_slice(op, n, atom_len(op));
      size = op_estimated_storage_size(op);
      close();
    }
    used = sat_add(used, size);
    push_op_merging(piece.ops, std::move(op));
  }
  if (!piece.ops.empty()) close();
  if (inserted != total_len) {
    panic("assertion `left == right` failed\n  left: " + std::to_string(inserted) + "\n right: " +
          std::to_string(total_len));
  }
  return last_ts;
}

std::optional<ChangeRef> ChangeStore::get_change(ID id) const {
  auto it = blocks_.upper_bound(id);
  if (it == blocks_.begin()) return std::nullopt;
  --it;
  const ChangesBlock& b = *it->second;
  if (b.peer != id.peer || id.counter < b.counter_start || id.counter >= b.counter_end) return std::nullopt;
  auto c = std::partition_point(b.changes.begin(), b.changes.end(),
                                [&](const Change& ch) { return ch.ctr_end() <= id.counter; });
  if (c == b.changes.end()) return std::nullopt;
  return ChangeRef{it->second, static_cast<std::size_t>(c - b.changes.begin())};
}

std::vector<Change> ChangeStore::changes_in_span(PeerID peer, Counter start, Counter end) const {
  std::vector<Change> out;
  Counter c = start;
  while (c < end) {
    auto ref = get_change(ID{peer, c});
    if (!ref) break;
    const Change& ch = ref->change();
    auto from = static_cast<std::uint32_t>(c - ch.id.counter);
    auto to = static_cast<std::uint32_t>(std::min(end, ch.ctr_end()) - ch.id.counter);
    out.push_back(from == 0 && to == atom_len(ch) ? ch : change_slice(ch, from, to));
    c = ch.id.counter + static_cast<Counter>(to);
  }
  return out;
}

void ChangeStore::for_each_change(const std::function<void(const Change&)>& f) const {
  for (const auto& [key, block] : blocks_) {
    for (const Change& c : block->changes) f(c);
  }
}

std::vector<std::shared_ptr<const ChangesBlock>> ChangeStore::blocks() const {
  std::vector<std::shared_ptr<const ChangesBlock>> out;
  for (const auto& [key, block] : blocks_) out.push_back(block);
  return out;
}

void ChangeStore::rollback(BlockJournal journal) {
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->first.counter >= journal.base_vv.get_or_zero(it->first.peer)) {
      // A block made inside the scope leaves the table too, should a flush have written it.
      if (it->second->flushed) kv_.remove(id_to_key_bytes(it->first));
      it = blocks_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [key, block] : journal.saved_blocks) {
    auto restored = std::make_shared<ChangesBlock>(*block);
    restored->flushed = false;  // the table may hold what the scope wrote
    blocks_[key] = std::move(restored);
  }
}

std::string ChangeStore::dump() const {
  std::string out;
  for (const auto& [key, b] : blocks_) {
    out += "block " + to_string(key) + " " + std::to_string(b->counter_start) + ".." + std::to_string(b->counter_end) +
           " lamport " + std::to_string(b->lamport_start) + ".." + std::to_string(b->lamport_end) + " size " +
           std::to_string(b->estimated_size) + "\n";
    for (const Change& c : b->changes) out += "  " + debug_string(c) + " deps " + debug_string(c.deps) + "\n";
  }
  return out;
}

}  // namespace kelm
