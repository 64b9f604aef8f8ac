// Inserting changes (see change_store.hpp).
//
// A change that starts past the end of its peer's last block in memory starts a block of its own
// instead of stopping the program with "counter should be continuous": that happens when the
// block between them is in the table but could not be read (the op log's checks pass, since the
// graph is built from the block headers). The unreadable block's failure is recorded and
// reported by check_block_failure; stopping would let one corrupt stored block end the process.
//
// The pieces of a split change never merge into the piece before them, although a one-op piece
// that extends the previous piece's last op would pass the rule that lets such an op into a
// full block: that rule would glue every piece of a long insertion back into one over-size
// change (a 10,000-character paste would become one block of 10,000 bytes instead of three of
// at most 4,096). The split's promise, blocks near the limit, wins over the one-op rule.
//
// A rollback that finds a journalled block held as bytes only (a flush inside the scope wrote
// it and dropped its changes) parses the bytes and restores the block from them, instead of
// stopping as on a block that should hold changes: the bytes are the block's own, written by
// this store, and stopping there would end the process for a flush in the middle of an import.
#include "kelm/oplog/change_store/change_store.hpp"

#include <algorithm>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

namespace {

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a + b < a ? ~0ULL : a + b; }

constexpr std::string_view kInsertChangeSpan = "change_store insert_change";
DiagnosticFields id_field(ID id) { return {{"id", to_string(id)}}; }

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

ChangeStore::ChangeStore(std::shared_ptr<ContainerTable> arena, std::optional<SharedBlockCache> cache)
    : arena_(std::move(arena)) {
  if (cache) {
    MemKvSettings settings = MemKvSettings::defaults();
    settings.block_cache = std::move(*cache);
    kv_ = SharedKvStore::create(std::move(settings));
  }
}

ChangeStore::ChangeStore(const ChangeStore& other) { *this = other; }

ChangeStore& ChangeStore::operator=(const ChangeStore& other) {
  if (this == &other) return *this;
  Lock names(other.root_names_mutex_.m);
  Lock kv(other.kv_mutex_.m);
  Lock inner(other.inner_mutex_.m);
  Lock vv(other.vv_mutex_.m);
  arena_ = other.arena_;
  root_names_ = other.root_names_;
  root_names_tracked_.store(other.root_names_tracked_.load(std::memory_order_acquire), std::memory_order_release);
  // A copy stands in for the same document's store: it decodes through the same cache.
  kv_ = other.kv_.clone_shared();
  kv_.with([cache = other.block_cache()](MemKvStore& s) { s.set_block_cache(cache); });
  inner_ = other.inner_;
  kv_vv_ = other.kv_vv_;
  failure_ = other.failure_;
  warn_ = other.warn_;
  merge_interval_ = other.merge_interval_;
  merge_interval_cell_ = other.merge_interval_cell_;
  return *this;
}

ContainerTable& ChangeStore::arena_or_die() const {
  if (!arena_) panic("a change store without an arena holds a block in bytes only");
  return *arena_;
}

void ChangeStore::warn(std::string_view target, std::string message, std::optional<ID> block,
                       const KelmError* err, std::string_view id_field) const {
  StoreWarning w{target, std::move(message), block, err ? err->to_string() : std::string(), id_field};
  // Every warning reaches the engine's diagnostic sink; a store's own sink hears it too.
  DiagnosticFields fields;
  if (w.block_id) fields.emplace_back(id_field, to_string(*w.block_id));
  if (err) fields.emplace_back("err", w.err);
  emit_warning(w.target, w.message, std::move(fields));
  if (warn_) warn_(w);
}

KelmError ChangeStore::fail_block(ID block, const KelmError& error) const {
  failure_.record(block, error);
  auto recorded = failure_.check();
  if (recorded) panic("a recorded block failure is reported by check_block_failure");
  return recorded.error();
}

KelmError ChangeStore::missing_change_error(ID id) const {
  if (auto failure = failure_.check(); !failure) return failure.error();
  return KelmError::not_found_error("the change store does not hold " + to_string(id));
}

bool ChangeStore::unchecked_blocks() const {
  Lock inner(inner_mutex_.m);
  return inner_.unchecked_blocks;
}

void ChangeStore::mark_cleared() {
  Lock inner(inner_mutex_.m);
  inner_.blocks.clear();
  inner_.cleared = true;
}

namespace {

// A change's id, causal place, time and message, without its ops.
Change header_of(const Change& change) {
  Change header;
  header.id = change.id;
  header.lamport = change.lamport;
  header.deps = change.deps;
  header.timestamp = change.timestamp;
  header.commit_msg = change.commit_msg;
  return header;
}

}  // namespace

ChangesBlock& ChangeStore::writable(BlockMap::iterator it, BlockJournal* journal) {
  const ID key = it->first;
  if (journal && key.counter < journal->base_vv.get_or_zero(key.peer) && !journal->saved_blocks.count(key)) {
    SavedBlock saved;
    auto header = std::make_shared<ChangesBlock>(*it->second);
    if (header->changes && !header->changes->empty()) {
      saved.change_count = header->changes->size();
      // Its header and last op only: a run of single-op updates merges into one long change,
      // and copying all its ops made each import cost the history before it.
      const Change& last = header->changes->back();
      Change kept = header_of(last);
      if (!last.ops.empty()) kept.ops.push_back(last.ops.back());
      saved.last = std::move(kept);
      header->changes.reset();
    }
    saved.block = std::move(header);
    journal->saved_blocks.emplace(key, std::move(saved));
  }
  if (it->second.use_count() > 1) it->second = std::make_shared<ChangesBlock>(*it->second);
  // The caller changes the block: its encoded form and the table's copy no longer match.
  auto changes = block_changes_mut(*it->second, arena_.get());
  if (!changes) panic("the last block of a peer is parsed before it is appended to");
  it->second->flushed = false;
  return *it->second;
}

void ChangeStore::new_block(Change& change, std::uint64_t estimate) {
  auto block = std::make_shared<ChangesBlock>();
  block->peer = change.id.peer;
  block->counter_start = change.id.counter;
  block->counter_end = change.ctr_end();
  block->lamport_start = change.lamport;
  block->lamport_end = change.lamport + atom_len(change);
  block->estimated_size = estimate;
  ID key = change.id;
  block->changes = std::make_shared<std::vector<Change>>();
  block->changes->push_back(std::move(change));
  inner_.blocks[key] = std::move(block);
}

std::int64_t ChangeStore::insert_change(Change change, bool split_when_exceeds, bool is_local,
                                        BlockJournal* journal) {
  return store_change(change, split_when_exceeds, is_local, journal);
}

std::int64_t ChangeStore::append_local_change(Change& change) {
  std::int64_t ts = store_change(change, true, true, nullptr);
  change.ops.clear();
  return ts;
}

std::int64_t ChangeStore::store_change(Change& change, bool split_when_exceeds, bool is_local, BlockJournal* journal) {
  track_root_names(change);
  DiagnosticSpan span(kInnerKvTarget, kInsertChangeSpan, DiagnosticLevel::Info, [&] { return id_field(change.id); });
  Lock inner(inner_mutex_.m);
  // The peer's last block may still sit only in the table; append to it rather than beside it.
  // A local edit finds it in memory with the one lookup that also places the change.
  auto it = inner_.blocks.lower_bound(change.id);
  auto follows_peer_block = [&] {
    if (it == inner_.blocks.begin()) return false;
    const ChangesBlock& before = *std::prev(it)->second;
    return before.peer == change.id.peer && before.counter_end >= change.id.counter;
  };
  if (change.id.counter > 0 && !follows_peer_block()) {
    inner.unlock();
    (void)load_block_before_id(change.id.peer, change.id.counter - 1);
    inner.lock();
    it = inner_.blocks.lower_bound(change.id);
  }
  std::uint64_t estimate = change_estimated_storage_size(change);
  if (split_when_exceeds && estimate > kChangeBlockSizeLimit) return insert_split(change, is_local, journal);
  return insert_unsplit(change, it, estimate, is_local, journal);
}

std::int64_t ChangeStore::insert_unsplit(Change& change, BlockMap::iterator it, std::uint64_t estimate, bool is_local,
                                         BlockJournal* journal) {
  BlockMap& blocks = inner_.blocks;
  auto start_new = [&] {
    std::int64_t ts = change.timestamp;
    new_block(change, estimate);
    return ts;
  };
  if (it == blocks.begin() || std::prev(it)->second->peer != change.id.peer) return start_new();
  --it;
  if (it->second->counter_end > change.id.counter) panic("counter should be continuous");
  // A gap: the block in between could not be loaded; the change starts a block of its own.
  if (it->second->counter_end < change.id.counter) return start_new();
  if (!it->second->parsed()) {
    auto parsed = parse_in_map(it);
    if (!parsed) return start_new();  // recorded; the bad block is left as it is
  }
  std::int64_t interval = is_local ? merge_interval() : 0;
  std::uint64_t total = sat_add(it->second->estimated_size, estimate);
  const std::vector<Change>& peek = it->second->change_list();
  // The block ends where its last change does.
  bool mergeable = !peek.empty() && change_can_merge_right(peek.back(), it->second->counter_end, change, interval);
  // A full block still takes a change that only extends its last op (asked only then).
  auto extends_last_op = [&] {
    return change.ops.size() == 1 && !peek.back().ops.empty() && op_can_merge(peek.back().ops.back(), change.ops.front());
  };
  bool merge = mergeable && (total <= kChangeBlockSizeLimit || (!inner_.splitting && extends_last_op()));
  bool append = !merge && total <= kChangeBlockSizeLimit;
  if (!merge && !append) return start_new();
  ChangesBlock& block = writable(it, journal);
  std::vector<Change>& changes = *block.changes;
  Lamport lamport_end = change.lamport + atom_len(change);
  Counter counter_end = change.ctr_end();
  std::int64_t ts = change.timestamp;
  if (merge) {
    Change& last = changes.back();
    ts = last.timestamp;
    for (Op& op : change.ops) {
      if (!push_op_merging(last.ops, std::move(op))) {
        block.estimated_size = sat_add(block.estimated_size, op_estimated_storage_size(last.ops.back()));
      }
    }
  } else {
    changes.push_back(std::move(change));
    block.estimated_size = total;
  }
  block.counter_end = counter_end;
  block.lamport_end = lamport_end;
  return ts;
}

std::int64_t ChangeStore::insert_split(Change& change, bool is_local, BlockJournal* journal) {
  (void)is_local;  // pieces are stored as remote ones: they never merge on a time interval
  const std::uint32_t total_len = atom_len(change);
  std::uint32_t inserted = 0;
  std::int64_t last_ts = change.timestamp;
  Change piece = header_of(change);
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
    inner_.splitting = !first_piece;
    std::uint64_t estimate = change_estimated_storage_size(piece);
    // Each piece is stored as a change of its own.
    DiagnosticSpan span(kInnerKvTarget, kInsertChangeSpan, DiagnosticLevel::Info, [&] { return id_field(piece.id); });
    last_ts = insert_unsplit(piece, inner_.blocks.lower_bound(piece.id), estimate, false, journal);
    inner_.splitting = false;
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

void ChangeStore::rollback(BlockJournal journal) {
  Lock kv(kv_mutex_.m);
  Lock inner(inner_mutex_.m);
  for (auto it = inner_.blocks.begin(); it != inner_.blocks.end();) {
    if (it->first.counter >= journal.base_vv.get_or_zero(it->first.peer)) {
      // A block made inside the scope leaves the table too, should a flush have written it.
      if (it->second->flushed) kv_locked_remove(kv_, id_to_key_bytes(it->first));
      it = inner_.blocks.erase(it);
    } else {
      ++it;
    }
  }
  // The table no longer holds the scope's writes as the store's: it holds each peer's blocks
  // only up to the scope's start, and a restored block not at all until the next flush
  // rewrites it under its key.
  VersionVector table_ends = journal.base_vv;
  for (auto& [key, saved] : journal.saved_blocks) {
    auto restored = std::make_shared<ChangesBlock>(*saved.block);
    if (saved.change_count) {
      // The scope appended to the list or extended its last change: the list's first changes
      // are still the block's own.
      auto now = inner_.blocks.find(key);
      if (now == inner_.blocks.end()) panic("a block appended to during the scope stays cached");
      // A flush inside the scope may have left the block as bytes only.
      std::shared_ptr<const ChangesBlock> held = now->second;
      if (!held->parsed()) {
        auto parsed = std::make_shared<ChangesBlock>(*held);
        if (!arena_ || !ensure_block_parsed(*parsed, *arena_)) panic("internal error: a journalled block does not parse");
        held = std::move(parsed);
      }
      const std::vector<Change>& current = held->change_list();
      if (current.size() < *saved.change_count) panic("internal error: a journalled block lost the changes it held");
      auto list = std::make_shared<std::vector<Change>>(current.begin(),
                                                        current.begin() + static_cast<std::ptrdiff_t>(*saved.change_count));
      // The scope appended ops to the last change or merged into its last op: the ops up to
      // that one (found by its counter) are still the change's own.
      std::vector<Op>& ops = list->back().ops;
      if (saved.last->ops.empty()) {
        ops.clear();
      } else {
        const Op& was_last = saved.last->ops.front();
        auto at = std::partition_point(ops.begin(), ops.end(), [&](const Op& op) { return op.counter < was_last.counter; });
        if (at == ops.end() || at->counter != was_last.counter) panic("internal error: a journalled change lost the ops it held");
        *at = was_last;
        ops.erase(at + 1, ops.end());
      }
      restored->changes = std::move(list);
    }
    restored->flushed = false;
    inner_.blocks[key] = std::move(restored);
    if (key.counter < table_ends.get_or_zero(key.peer)) table_ends.insert(key.peer, key.counter);
  }
  Lock vv(vv_mutex_.m);
  VersionVector lowered;
  for (const auto& [peer, end] : kv_vv_.sorted_entries()) {
    const Counter kept = std::min(end, table_ends.get_or_zero(peer));
    if (kept > 0) lowered.insert(peer, kept);
  }
  kv_vv_ = std::move(lowered);
}

std::string ChangeStore::dump() const {
  (void)load_blocks_in_range(KeyBound::unbounded(), KeyBound::unbounded(), false);
  Lock inner(inner_mutex_.m);
  std::string out;
  for (auto it = inner_.blocks.begin(); it != inner_.blocks.end(); ++it) {
    const ChangesBlock& b = *it->second;
    out += "block " + to_string(it->first) + " " + std::to_string(b.counter_start) + ".." +
           std::to_string(b.counter_end) + " lamport " + std::to_string(b.lamport_start) + ".." +
           std::to_string(b.lamport_end) + " size " + std::to_string(b.estimated_size) + "\n";
    if (!b.parsed() && !parse_in_map(it)) {
      out += "  (unparsable)\n";
      continue;
    }
    for (const Change& c : it->second->change_list()) out += "  " + debug_string(c) + " deps " + debug_string(c.deps) + "\n";
  }
  return out;
}

}  // namespace kelm
