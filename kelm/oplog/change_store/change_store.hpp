// ChangeStore: every change of a document, grouped into blocks of consecutive changes of one
// peer, each near 4096 estimated bytes.
//
//   kelm::ChangeStore store;
//   store.insert_change(change, /*split_when_exceeds=*/true, /*is_local=*/false, nullptr);
//   auto ref = store.get_change({peer, 12});   // the stored change holding 12@peer
//   store.for_each_change([](const kelm::Change& c) { ... });
//
// A change that continues its peer's last change (change_can_merge_right) is merged into it;
// otherwise it is appended to its peer's last block, or starts a new block when that block is
// full; a change over the limit is split into pieces that each fit.
//
// Rollback: pass a BlockJournal (made at the start of a scope) to insert_change and hand it to
// rollback() to put every block back as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/change/change.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct ChangesBlock {
  PeerID peer = 0;
  Counter counter_start = 0;
  Counter counter_end = 0;
  Lamport lamport_start = 0;
  Lamport lamport_end = 0;
  std::uint64_t estimated_size = 0;
  std::vector<Change> changes;
};

// A stored change: its block (shared, never changed while a reader holds it) and index.
struct ChangeRef {
  std::shared_ptr<const ChangesBlock> block;
  std::size_t index = 0;
  const Change& change() const { return block->changes[index]; }
};

// What a rollback scope needs to put the store back.
struct BlockJournal {
  VersionVector base_vv;
  // Blocks that existed when the scope began, as they were before their first change.
  std::map<ID, std::shared_ptr<const ChangesBlock>> saved_blocks;
};

class ChangeStore {
 public:
  ChangeStore() = default;

  void set_merge_interval(std::int64_t interval) { merge_interval_ = interval; }
  std::int64_t merge_interval() const { return merge_interval_; }

  // Stores a change that starts at its peer's end counter. Returns the timestamp under which it
  // is now stored (the earlier change's when merged into it).
  std::int64_t insert_change(Change change, bool split_when_exceeds, bool is_local, BlockJournal* journal);

  std::optional<ChangeRef> get_change(ID id) const;
  // The changes covering [start, end) of a peer, each cut to the span, in counter order.
  std::vector<Change> changes_in_span(PeerID peer, Counter start, Counter end) const;
  void for_each_change(const std::function<void(const Change&)>& f) const;
  std::size_t block_count() const { return blocks_.size(); }
  std::vector<std::shared_ptr<const ChangesBlock>> blocks() const;

  // Puts every block back as it was when the journal's scope began.
  void rollback(BlockJournal journal);

  // Every block and change in a stable order.
  std::string dump() const;

 private:
  using BlockMap = std::map<ID, std::shared_ptr<ChangesBlock>>;
  std::int64_t insert_unsplit(Change change, std::uint64_t estimate, bool is_local, BlockJournal* journal);
  std::int64_t insert_split(Change change, bool is_local, BlockJournal* journal);
  void new_block(Change change, std::uint64_t estimate);
  // The peer's last block as a private copy, recorded in the journal first.
  std::shared_ptr<ChangesBlock> writable(BlockMap::iterator it, BlockJournal* journal);

  BlockMap blocks_;
  bool splitting_ = false;  // inserting a later piece of a split change
  std::int64_t merge_interval_ = 1000;
};

}  // namespace kelm
