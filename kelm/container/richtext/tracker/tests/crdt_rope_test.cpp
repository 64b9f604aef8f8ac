/*
 * Tests the rope at three levels: spans and chunks alone, single rope operations with exact leaf
 * counts, and whole documents edited concurrently. For the last, a small replica replays each op
 * by hiding what its author had not seen, applying it at its recorded position and then restoring
 * what was hidden. Replicas that receive the same ops in different causal orders must end with the
 * same text.
 */
#include "kelm/container/richtext/tracker/crdt_rope.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <random>
#include <string>

namespace kelm::crdt_rope_test {
namespace {

// The rope's callers keep an index from ids to leaves; these tests find leaves by a walk.
std::optional<Leaf> find_leaf(const CrdtRope& rope, ID id) {
  std::optional<Leaf> found;
  // Every lookup walks the whole tree, so it sees the current leaves even after earlier operations
  // have split or merged them.
  rope.tree().for_each([&](Leaf leaf, const FugueSpan& s) {
    if (s.contains(id.peer, id.counter)) found = leaf;
  });
  return found;
}

// The returned function keeps a reference to the rope, so it must not outlive it.
LeafOfId walk_index(const CrdtRope& rope) {
  return [&rope](ID id) { return find_leaf(rope, id); };
}

// One update per leaf that holds units of the forward span.
std::vector<SpanStatusUpdate> updates_for(const CrdtRope& rope, PeerID peer, Counter start, Counter end,
                                          std::int16_t delta, std::optional<bool> future) {
  std::vector<SpanStatusUpdate> out;
  rope.tree().for_each([&](Leaf leaf, const FugueSpan& s) {
    if (s.id.peer != peer) return;
    // Clips the wanted range to this leaf: for units 3 to 8 and a leaf holding 5 to 12, exclusive
    // ends, the update covers 5 to 8. Leaves outside the range give `a >= b` and are dropped.
    Counter a = std::max(start, s.id.counter), b = std::min<Counter>(end, s.id.counter + s.rle_len());
    if (a < b) out.push_back({leaf, IdSpan(peer, a, b), delta, future});
  });
  return out;
}

FugueSpan text_span(PeerID peer, Counter counter, Lamport lamport, std::uint32_t start, std::uint32_t end) {
  FugueSpan s;
  // `IdFull` takes the lamport before the counter, the reverse of this helper's parameters.
  s.id = IdFull{peer, lamport, counter};
  s.content = RichtextChunk::text(start, end);
  return s;
}

// Units within a span implicitly follow one another, and both slicing and merging depend on it. A
// slice from 3 gets unit 2 as its left origin and a lamport raised by 3. In return, a span may
// merge only if its left origin is the last unit before it and its right origin and status match.
TEST(FugueSpan, ChunkSlicesAndMerges) {
  EXPECT_EQ(RichtextChunk::text(10, 20).slice(2, 5), RichtextChunk::text(12, 15));
  EXPECT_EQ(RichtextChunk::unknown(5).slice(1, 3), RichtextChunk::unknown(2));
  auto anchor = RichtextChunk::style_anchor(3, AnchorType::Start);
  EXPECT_EQ(anchor.slice(0, 1), anchor);
  EXPECT_TRUE(RichtextChunk::text(10, 12).can_merge(RichtextChunk::text(12, 15)));
  EXPECT_FALSE(RichtextChunk::text(10, 12).can_merge(RichtextChunk::text(13, 15)));
  auto u = RichtextChunk::unknown(3);
  u.merge_right(RichtextChunk::unknown(4));
  EXPECT_EQ(u, RichtextChunk::unknown(7));
  EXPECT_FALSE(anchor.can_merge(anchor));

  FugueSpan s = text_span(1, 0, 0, 0, 5);
  s.origin_left = compact_id(9, 9);
  EXPECT_EQ(s.slice(0, 2).origin_left, s.origin_left);
  EXPECT_EQ(s.slice(3, 5).origin_left, compact_id(1, 2));
  EXPECT_EQ(s.slice(3, 5).id.lamport, 3u);
  FugueSpan next = text_span(1, 5, 5, 5, 8);
  next.origin_left = compact_id(1, 4);
  EXPECT_TRUE(s.can_merge(next));
  FugueSpan moved = next;
  moved.origin_left = compact_id(1, 3);
  EXPECT_FALSE(s.can_merge(moved));
  FugueSpan other_right = next;
  other_right.origin_right = compact_id(2, 0);
  EXPECT_FALSE(s.can_merge(other_right));
  FugueSpan deleted = next;
  deleted.status.delete_times = 1;
  EXPECT_FALSE(s.can_merge(deleted));
}

// A reversed range names the last unit first and ends one below the first, so units 10 to 12
// become 12 down to 9, exclusive. An anchor counts as one unit, and an empty span must not step
// down to 9.
TEST(FugueSpan, IdRangesAsADeletionNamesThem) {
  auto anchor = text_span(1, 7, 7, 0, 0);
  anchor.content = RichtextChunk::style_anchor(3, AnchorType::Start);
  auto unknown = text_span(1, 0, 0, 0, 0);
  unknown.content = RichtextChunk::unknown(4);
  const struct {
    const char* name;
    FugueSpan span;
    bool reversed;
    IdSpan ids;
  } cases[] = {
      {"text forward", text_span(1, 10, 0, 5, 8), false, IdSpan(1, 10, 13)},
      {"text reversed", text_span(1, 10, 0, 5, 8), true, IdSpan(1, 12, 9)},
      {"anchor forward", anchor, false, IdSpan(1, 7, 8)},
      {"anchor reversed", anchor, true, IdSpan(1, 7, 6)},
      {"unknown content", unknown, false, IdSpan(1, 0, 4)},
      {"empty reversed stays put", text_span(1, 10, 0, 5, 5), true, IdSpan(1, 10, 10)},
  };
  for (const auto& c : cases) EXPECT_EQ(span_id_range(c.span, c.reversed), c.ids) << c.name;
}

TEST(CrdtRope, TypingMergesAndDeletesNotifyInOrder) {
  CrdtRope rope;
  for (Counter c = 0; c < 5; ++c) rope.insert(static_cast<std::uint64_t>(c), text_span(1, c, c, c, c + 1), walk_index(rope));
  EXPECT_EQ(rope.tree().size(), 1u);
  EXPECT_EQ(rope.active_len(), 5u);
  // Position 1 lies inside the single leaf, which is cut around the new unit. The order is now 0,
  // 5, 1, 2, 3, 4 in three leaves.
  auto placed = rope.insert(1, text_span(1, 5, 5, 5, 6), walk_index(rope));  // after a cursor move: no merge
  EXPECT_EQ(placed.split.size(), 1u);
  EXPECT_EQ(rope.tree().size(), 3u);
  std::vector<Counter> seen;
  // Positions 1 to 3 hold units 5, 1 and 2. A reversed delete reports them from the far end, one
  // call per unit even where two share a leaf.
  rope.remove(ID{1, 100}, 1, 3, true, [&](const FugueSpan& s) { seen.push_back(s.id.counter); });
  EXPECT_EQ(seen, (std::vector<Counter>{2, 1, 5}));  // last unit first
  EXPECT_EQ(rope.active_len(), 3u);
  EXPECT_EQ(rope.id_at(1)->first, (ID{1, 3}));
  // Deleting again over the deleted units touches only live ones.
  seen.clear();
  // Units 0, 3 and 4 are still visible, so positions 0 and 1 are units 0 and 3. The deleted units
  // between them take up no position and are not reported again.
  rope.remove(ID{1, 200}, 0, 2, false, [&](const FugueSpan& s) { seen.push_back(s.id.counter); });
  EXPECT_EQ(seen, (std::vector<Counter>{0, 3}));
  EXPECT_TRUE(rope.tree().check_invariants());
}

TEST(CrdtRope, UnknownContentGetsRealIdRowsWhenDeleted) {
  CrdtRope rope;
  FugueSpan unknown;
  unknown.id = IdFull{kPeerIdMax, 0xFFFFFFFFu, 0};
  unknown.content = RichtextChunk::unknown(10);
  rope.push(unknown);
  // The unknown units carry placeholder ids, so the id passed with the delete is what gets
  // recorded for them, together with their offset in the unknown content.
  rope.remove(ID{4, 50}, 2, 2, false, nullptr);
  // With units 2 and 3 gone, visible position 5 is unknown unit 7. It does not adjoin the first
  // deletion and needs a row of its own.
  rope.remove(ID{4, 70}, 5, 1, false, nullptr);
  ASSERT_EQ(rope.unknown_real_ids().size(), 2u);
  EXPECT_EQ(rope.unknown_real_ids()[0].counter, 50);
  EXPECT_EQ(rope.unknown_real_ids()[0].base, 2);
  EXPECT_EQ(rope.active_len(), 7u);
}

TEST(CrdtRope, DiffStatusLeavesStatusAlone) {
  CrdtRope rope;
  Leaf leaf = rope.insert(0, text_span(1, 0, 0, 0, 4), walk_index(rope)).leaf;
  // The `true` flag sends the change to the diff status only, which is why the visible length
  // stays 4. The leaf is still cut around units 1 and 2, making two new leaves.
  auto made = rope.update({SpanStatusUpdate{leaf, IdSpan(1, 1, 3), 1, std::nullopt}}, true);
  EXPECT_EQ(made.size(), 2u);  // 0 | 1 2 | 3
  // The total is 1 although the changed piece holds two units, so it does not count units.
  EXPECT_EQ(rope.tree().total().changed, 1);
  EXPECT_EQ(rope.active_len(), 4u);
  rope.clear_diff_status();
  EXPECT_EQ(rope.tree().total().changed, 0);
  std::vector<SpanStatusUpdate> reversed;  // 3..0 covers units 1..3
  // Turns each forward range into the same units named backwards: 1 to 4 becomes 3 down to 0, with
  // both ends lowered by one because the end is exclusive.
  for (auto& u : updates_for(rope, 1, 1, 4, 0, true)) reversed.push_back({u.leaf, IdSpan(1, u.span.counter.end - 1, u.span.counter.start - 1), 0, true});
  rope.update(reversed, false);
  EXPECT_EQ(rope.active_len(), 1u);
  EXPECT_TRUE(rope.tree().check_invariants());
}

// A small replica that replays position-based ops at their own versions: units of ops outside
// an op's version are hidden (future, or un-deleted) while it is applied.
struct Op {
  // Names the first unit; the op takes `len` consecutive counters and lamports from here.
  IdFull id;
  bool insert;
  // Counts only the units visible to the author at `version`, so it means nothing in a replica
  // that has seen more until the extra ops are hidden.
  std::uint64_t pos;
  std::uint32_t len;
  std::uint32_t text_start;  // insert: where its characters sit in the shared store
  ID target;                 // delete: the id of the first unit it deletes
  // For each peer, the counter just past the last op the author had applied. A missing peer means
  // that nothing from it was known.
  std::map<PeerID, Counter> version;
};

// Holds a rope together with the bookkeeping needed to replay ops: the ops applied so far, the
// units each delete hit, and the next counter per peer. An op must pass `can_apply` before
// `apply`, which does not check it, and must outlive the replica because only its address is kept.
class Replica {
 public:
  explicit Replica(const std::string* store) : store_(store) {}

  bool knows(const Op& op) const { return applied_.count(key(op.id.id())) != 0; }
  bool can_apply(const Op& op) const {
    for (auto& [peer, end] : op.version) {
      if (vv(peer) < end) return false;
    }
    // Demanding the exact next counter rejects an op that was already applied as well as one that
    // would leave a gap.
    return vv(op.id.peer) == op.id.counter;
  }
  Counter vv(PeerID peer) const {
    auto it = vv_.find(peer);
    return it == vv_.end() ? 0 : it->second;
  }
  const std::map<PeerID, Counter>& version() const { return vv_; }

  // Brings the rope to the op's version, applies the op there and then brings back everything
  // hidden. The op itself is not among the hidden changes, so its effect stays.
  void apply(const Op& op) {
    std::vector<SpanStatusUpdate> hide, show;
    for (const Op* other : ops_) {
      auto it = op.version.find(other->id.peer);
      // Testing the first counter is enough because a version ends on op boundaries; an op is
      // either wholly known to the author or not at all.
      if (it != op.version.end() && other->id.counter < it->second) continue;
      if (other->insert) {
        Counter end = other->id.counter + static_cast<Counter>(other->len);
        // An unseen insert is marked as future instead of being removed, so its units keep their
        // place in the rope while taking up no position.
        hidden_.push_back({other->id.peer, other->id.counter, end, 0, true});
      } else {
        for (auto& [peer, start, n] : deleted_[key(other->id.id())]) {
          // An unseen delete gives back one delete count. If a seen op deleted the same unit too,
          // the count goes from 2 to 1 and the unit stays hidden, as the author saw it.
          hidden_.push_back({peer, start, start + n, -1, std::nullopt});
        }
      }
    }
    change(hidden_, 1);
    if (op.insert) {
      rope_.insert(op.pos, [&] {
        FugueSpan s;
        s.id = op.id;
        s.content = RichtextChunk::text(op.text_start, op.text_start + op.len);
        return s;
      }(), walk_index(rope_));
    } else {
      // Remembers the units this delete hit, since later ops that did not know of it must undo
      // exactly these.
      auto& pieces = deleted_[key(op.id.id())];
      rope_.remove(op.target, op.pos, op.len, false, [&](const FugueSpan& s) {
        pieces.push_back({s.id.peer, s.id.counter, static_cast<Counter>(s.rle_len())});
      });
    }
    // Reverses the same list of changes. The leaves are looked up afresh, because the op just
    // applied may have split the ones found before.
    change(hidden_, -1);
    hidden_.clear();
    ops_.push_back(&op);
    applied_.insert(key(op.id.id()));
    vv_[op.id.peer] = op.id.counter + static_cast<Counter>(op.len);
    // Keeps the next free lamport: an op of 3 units starting at 4 raises it to 7, while an older
    // op leaves it alone.
    lamport_ = std::max<Lamport>(lamport_, op.id.lamport + op.len);
  }

  std::string text() const {
    std::string out;
    rope_.tree().for_each([&](Leaf, const FugueSpan& s) {
      // Units that are deleted or in the future stay in the tree, so they have to be skipped here.
      // The chunk's start is an offset into the shared store.
      if (s.is_activated() && s.content.is_text()) out.append(*store_, s.content.start(), s.rle_len());
    });
    return out;
  }
  std::uint64_t visible() const { return rope_.active_len(); }
  Lamport lamport() const { return lamport_; }
  const CrdtRope& rope() const { return rope_; }

 private:
  struct Change {
    PeerID peer;
    Counter start, end;
    std::int16_t delta;
    std::optional<bool> future;
  };
  // Applies the changes (sign 1) or takes them back (sign -1).
  void change(const std::vector<Change>& changes, int sign) {
    // All updates are gathered before any is applied, because applying one can split leaves while
    // the walk is still looking for them.
    std::vector<SpanStatusUpdate> all;
    for (const Change& c : changes) {
      std::optional<bool> future;
      // Taking a change back flips the flag. An empty value stays empty, so undoing a delete never
      // touches the future state.
      if (c.future) future = sign > 0 ? *c.future : !*c.future;
      auto part = updates_for(rope_, c.peer, c.start, c.end, static_cast<std::int16_t>(c.delta * sign), future);
      all.insert(all.end(), part.begin(), part.end());
    }
    rope_.update(all, false);
  }
  static std::pair<PeerID, Counter> key(ID id) { return {id.peer, id.counter}; }
  std::vector<Change> hidden_;
  // Points to the string object and not to its characters, so the store may grow while replicas
  // use it.
  const std::string* store_;
  CrdtRope rope_;
  std::vector<const Op*> ops_;
  std::set<std::pair<PeerID, Counter>> applied_;
  std::map<std::pair<PeerID, Counter>, std::vector<std::tuple<PeerID, Counter, Counter>>> deleted_;
  std::map<PeerID, Counter> vv_;
  Lamport lamport_ = 0;
};

TEST(CrdtRope, ConcurrentInsertsAtOnePlaceOrderBySmallerPeerFirst) {
  std::string store = "xAB";
  std::vector<Op> ops = {
      {IdFull{5, 0, 0}, true, 0, 1, 0, {}, {}},
      {IdFull{9, 1, 0}, true, 1, 1, 1, {}, {{5, 1}}},  // peer 9 types A after x
      {IdFull{3, 1, 0}, true, 1, 1, 2, {}, {{5, 1}}},  // peer 3 types B after x, concurrently
  };
  // Both inserts follow x directly, so the peer id decides: 3 comes before 9 whichever arrives
  // first.
  for (auto order : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 1}}) {
    Replica r(&store);
    for (int i : order) r.apply(ops[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.text(), "xBA");
  }
  // Text typed after a concurrent insert stays attached to it instead of interleaving.
  std::string store2 = "xABC";
  std::vector<Op> ops2 = {
      {IdFull{5, 0, 0}, true, 0, 1, 0, {}, {}},
      {IdFull{9, 1, 0}, true, 1, 1, 1, {}, {{5, 1}}},
      {IdFull{9, 2, 1}, true, 2, 1, 2, {}, {{5, 1}, {9, 1}}},
      {IdFull{3, 1, 0}, true, 1, 1, 3, {}, {{5, 1}}},
  };
  // Peer 9 types A and then B, while peer 3 puts C at the same spot. C must land before the pair
  // in every order, including the one where it arrives between A and B.
  for (auto order : {std::vector<int>{0, 1, 2, 3}, std::vector<int>{0, 3, 1, 2}, std::vector<int>{0, 1, 3, 2}}) {
    Replica r(&store2);
    for (int i : order) r.apply(ops2[static_cast<std::size_t>(i)]);
    EXPECT_EQ(r.text(), "xCAB");
  }
}

// Four peers edit concurrently and sync now and then; every causal replay order converges.
TEST(CrdtRope, ConcurrentEditsConvergeInEveryReplayOrder) {
  // The fixed seed makes each run draw the same edits, so a reported round can be repeated.
  std::mt19937 rng(31337);
  for (int round = 0; round < 20; ++round) {
    std::string store;
    // Replicas keep raw pointers to ops, so each op lives on the heap and stays put when this
    // vector grows.
    std::vector<std::unique_ptr<Op>> ops;
    // A round has between three and five peers.
    const int peers = 3 + static_cast<int>(rng() % 3);
    std::vector<Replica> replicas(static_cast<std::size_t>(peers), Replica(&store));
    // Brings one replica up to date with every op made so far. An op depends only on ops created
    // earlier, so walking in creation order meets its dependencies first; the last pass just
    // confirms that nothing is left.
    auto sync = [&](Replica& into) {
      bool progress = true;
      while (progress) {
        progress = false;
        for (auto& op : ops) {
          if (!into.knows(*op) && into.can_apply(*op)) {
            into.apply(*op);
            progress = true;
          }
        }
      }
    };
    for (int step = 0; step < 60; ++step) {
      auto p = rng() % static_cast<unsigned>(peers);
      Replica& r = replicas[p];
      auto op = std::make_unique<Op>();
      PeerID peer = 10 + p;
      // Taken before the op is applied, so the version describes what the author saw and leaves
      // out the op itself.
      op->version = r.version();
      op->id = IdFull{peer, r.lamport(), r.vv(peer)};
      // An empty text forces an insert, as a delete would have no unit to pick. Otherwise about
      // two edits in three are inserts.
      if (r.visible() == 0 || rng() % 3 != 0) {
        op->insert = true;
        op->pos = rng() % (r.visible() + 1);
        op->len = 1 + rng() % 3;
        op->text_start = static_cast<std::uint32_t>(store.size());
        for (std::uint32_t i = 0; i < op->len; ++i) store.push_back(static_cast<char>('a' + rng() % 26));
      } else {
        op->insert = false;
        op->pos = rng() % r.visible();
        op->len = 1;
        op->target = r.rope().id_at(op->pos)->first;
      }
      r.apply(*op);
      // Moving the pointer leaves the `Op` at the address the replica has just stored.
      ops.push_back(std::move(op));
      if (rng() % 4 == 0) sync(replicas[rng() % static_cast<unsigned>(peers)]);
    }
    // After this final exchange every replica holds all ops, though each got them in its own
    // order.
    for (auto& r : replicas) sync(r);
    std::string want = replicas[0].text();
    EXPECT_FALSE(want.empty());
    for (auto& r : replicas) ASSERT_EQ(r.text(), want) << "round " << round;
    // Replays the whole history into fresh replicas, picking at random among the ops that can be
    // applied next, so concurrent ops arrive in orders the live replicas may never have had.
    for (int order = 0; order < 5; ++order) {
      Replica fresh(&store);
      std::vector<Op*> pending;
      for (auto& op : ops) pending.push_back(op.get());
      while (!pending.empty()) {
        std::vector<std::size_t> ready;
        for (std::size_t i = 0; i < pending.size(); ++i) {
          if (fresh.can_apply(*pending[i])) ready.push_back(i);
        }
        // Some pending op must always be ready, since versions refer only to ops in this list. The
        // check also keeps the modulo below from dividing by zero.
        ASSERT_FALSE(ready.empty());
        std::size_t pick = ready[rng() % ready.size()];
        fresh.apply(*pending[pick]);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
      }
      ASSERT_EQ(fresh.text(), want) << "round " << round << " order " << order;
      ASSERT_TRUE(fresh.rope().tree().check_invariants());
    }
  }
}

}  // namespace
}  // namespace kelm::crdt_rope_test
