#include "kelm/container/richtext/tracker/tracker.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

namespace kelm {
namespace {

std::string visible(const Tracker& t, const std::string& store, bool diff_side = false) {
  std::string out;
  t.rope().tree().for_each([&](Leaf, const FugueSpan& s) {
    bool future = s.status.future;
    std::int16_t deleted = s.status.delete_times;
    if (diff_side && s.diff_status.has_value) {
      future = s.diff_status.future;
      deleted = s.diff_status.delete_times;
    }
    if (!future && deleted == 0 && s.content.is_text()) out.append(store, s.content.start(), s.rle_len());
  });
  return out;
}

// Every unit of every span is found at its own leaf through the id index (the placeholder only
// at its span edges: it is a billion units long).
bool index_matches_rope(const Tracker& t) {
  bool ok = true;
  t.rope().tree().for_each([&](Leaf leaf, const FugueSpan& s) {
    if (s.content == RichtextChunk::move_anchor()) return;
    std::vector<Counter> probes;
    if (s.is_unknown()) {
      probes = {s.id.counter, s.id.counter + static_cast<Counter>(s.rle_len()) - 1};
    } else {
      for (std::uint32_t k = 0; k < s.rle_len(); ++k) probes.push_back(s.id.counter + static_cast<Counter>(k));
    }
    for (Counter c : probes) ok = ok && t.id_index().leaf_of_id(ID{s.id.peer, c}) == leaf;
  });
  return ok;
}

TEST(Tracker, FreshTrackerHoldsThePlaceholderAndSplitsIt) {
  Tracker t;
  EXPECT_EQ(t.rope().active_len(), Tracker::kUnknownLen);
  t.insert(IdFull{1, 0, 0}, 5, RichtextChunk::text(0, 2));
  EXPECT_EQ(t.rope().tree().size(), 3u);
  EXPECT_TRUE(index_matches_rope(t));
  t.remove(ID{1, 2}, ID{kPeerIdMax, 0}, 0, 2, false);
  EXPECT_TRUE(t.deleted_unknown());
  EXPECT_EQ(t.rope().unknown_real_ids().size(), 1u);
  // The delete is recorded against the placeholder's own ids.
  auto pieces = t.id_index().iter_span(IdSpan(1, 2, 4));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(std::get<DeletePiece>(pieces[0]).target, IdSpan(kPeerIdMax, 0, 2));
  EXPECT_TRUE(index_matches_rope(t));
  // The same insert replayed as a unit changes nothing.
  std::size_t leaves = t.rope().tree().size();
  t.insert_unit(IdFull{1, 0, 0}, 3, RichtextChunk::text(0, 1));
  EXPECT_EQ(t.rope().tree().size(), leaves);
}

TEST(Tracker, CheckoutRetreatsAndForwardsAndDiffStatusShowsTheEnd) {
  std::string store = "abcXY";
  Tracker t;
  t.insert(IdFull{1, 0, 0}, 0, RichtextChunk::text(0, 3));          // abc
  VersionVector a = t.current_version();
  t.remove(ID{1, 3}, ID{1, 1}, 1, 1, false);                          // ac
  t.insert(IdFull{2, 4, 0}, 2, RichtextChunk::text(3, 5));          // acXY
  VersionVector b = t.current_version();
  EXPECT_EQ(visible(t, store), "acXY");
  t.checkout(a, false);
  EXPECT_EQ(visible(t, store), "abc");
  t.checkout(b, false);
  EXPECT_EQ(visible(t, store), "acXY");
  t.checkout(a, false);
  t.checkout(b, true);
  EXPECT_EQ(t.current_version(), a);
  EXPECT_EQ(visible(t, store), "abc");
  EXPECT_EQ(visible(t, store, true), "acXY");
  EXPECT_GT(t.rope().tree().total().changed, 0);
  // Settled, the end is the tracker's version: it shows it without a diff status and checks
  // out from there both ways.
  t.settle_diff_status(b);
  EXPECT_EQ(t.current_version(), b);
  EXPECT_EQ(visible(t, store), "acXY");
  EXPECT_EQ(t.rope().tree().total().changed, 0);
  EXPECT_EQ(t.rope().active_len(), 4u + Tracker::kUnknownLen);
  t.checkout(a, false);
  EXPECT_EQ(visible(t, store), "abc");
  t.checkout(b, false);
  EXPECT_EQ(visible(t, store), "acXY");
  EXPECT_TRUE(t.rope().tree().check_invariants());
}

TEST(Tracker, PartlyReplayedDeletesReplayOnlyTheirRest) {
  std::string store = "abcdefgh";
  Tracker t;
  t.insert(IdFull{1, 0, 0}, 0, RichtextChunk::text(0, 8));
  t.remove(ID{2, 0}, ID{1, 1}, 1, 2, false);  // the first two counters of a five-unit delete
  t.remove(ID{2, 0}, ID{1, 1}, 1, 5, false);  // the whole op again: only its last three units
  EXPECT_EQ(visible(t, store), "agh");
  EXPECT_EQ(t.applied_version().get_or_zero(2), 5);
  auto pieces = t.id_index().iter_span(IdSpan(2, 0, 5));
  ASSERT_EQ(pieces.size(), 1u);  // the two replays joined into one delete of b..f
  EXPECT_EQ(std::get<DeletePiece>(pieces[0]).target, IdSpan(1, 1, 6));

  // Reversed: the replayed prefix is the last units, so the target start stays.
  Tracker r;
  r.insert(IdFull{1, 0, 0}, 0, RichtextChunk::text(0, 8));
  r.remove(ID{2, 0}, ID{1, 4}, 4, 2, true);  // its first two counters: f, then e
  r.remove(ID{2, 0}, ID{1, 1}, 1, 5, true);
  EXPECT_EQ(visible(r, store), "agh");
  EXPECT_TRUE(index_matches_rope(r));
}

TEST(Tracker, MovesRetreatAndForward) {
  std::string store = "abc";
  Tracker t;
  t.insert(IdFull{1, 0, 0}, 0, RichtextChunk::text(0, 3));
  VersionVector before = t.current_version();
  t.move_item(IdFull{1, 3, 3}, ID{1, 0}, 0, 3);  // a moves behind c: an anchor at the end
  EXPECT_EQ(visible(t, store), "bc");
  EXPECT_EQ(t.rope().active_len(), 3u + Tracker::kUnknownLen);
  t.checkout(before, false);
  EXPECT_EQ(visible(t, store), "abc");
  EXPECT_EQ(t.rope().active_len(), 3u + Tracker::kUnknownLen);
}

// One edit of a peer, replayed by every tracker (its own name: kelm::Op is the stored op).
struct ReplayedOp {
  IdFull id;
  bool insert;
  std::uint64_t pos;
  std::uint32_t len;
  std::uint32_t text_start;
  ID target;
  VersionVector version;
};

// Peers edit concurrently; a tracker replaying every op at its own version converges to the
// same text in every causal order.
TEST(Tracker, ReplayAtOwnVersionsConvergesAcrossOrders) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 15; ++round) {
    std::string store;
    std::vector<std::unique_ptr<ReplayedOp>> ops;
    const int peers = 3 + static_cast<int>(rng() % 3);
    std::vector<std::unique_ptr<Tracker>> replicas;
    std::vector<std::vector<const ReplayedOp*>> known(static_cast<std::size_t>(peers));
    for (int p = 0; p < peers; ++p) replicas.push_back(std::make_unique<Tracker>());
    auto can_apply = [](const Tracker& t, const ReplayedOp& op) {
      for (auto& [peer, end] : op.version.sorted_entries()) {
        if (t.applied_version().get_or_zero(peer) < end) return false;
      }
      return t.applied_version().get_or_zero(op.id.peer) == op.id.counter;
    };
    auto apply = [](Tracker& t, const ReplayedOp& op) {
      t.checkout(op.version, false);
      if (op.insert) {
        t.insert(op.id, op.pos, RichtextChunk::text(op.text_start, op.text_start + op.len));
      } else {
        t.remove(op.id.id(), op.target, op.pos, op.len, false);
      }
    };
    auto sync = [&](Tracker& t) {
      for (bool progress = true; progress;) {
        progress = false;
        for (auto& op : ops) {
          if (t.applied_version().get_or_zero(op->id.peer) <= op->id.counter && can_apply(t, *op)) {
            VersionVector all = t.applied_version();
            apply(t, *op);
            all.insert(op->id.peer, op->id.counter + static_cast<Counter>(op->len));
            t.checkout(all, false);
            progress = true;
          }
        }
      }
    };
    Lamport lamport = 0;
    for (int step = 0; step < 50; ++step) {
      auto p = rng() % static_cast<unsigned>(peers);
      Tracker& t = *replicas[p];
      PeerID peer = 10 + p;
      auto op = std::make_unique<ReplayedOp>();
      op->version = t.applied_version();
      op->id = IdFull{peer, lamport++, t.applied_version().get_or_zero(peer)};
      std::uint64_t len = t.rope().active_len() - Tracker::kUnknownLen;
      if (len == 0 || rng() % 3 != 0) {
        op->insert = true;
        op->pos = rng() % (len + 1);
        op->len = 1 + rng() % 3;
        op->text_start = static_cast<std::uint32_t>(store.size());
        for (std::uint32_t i = 0; i < op->len; ++i) store.push_back(static_cast<char>('a' + rng() % 26));
      } else {
        op->insert = false;
        op->pos = rng() % len;
        op->len = 1;
        op->target = t.rope().id_at(op->pos)->first;
      }
      apply(t, *op);
      ops.push_back(std::move(op));
      if (rng() % 4 == 0) sync(*replicas[rng() % static_cast<unsigned>(peers)]);
    }
    for (auto& t : replicas) sync(*t);
    std::string want = visible(*replicas[0], store);
    for (auto& t : replicas) {
      ASSERT_EQ(visible(*t, store), want) << "round " << round;
      ASSERT_TRUE(index_matches_rope(*t)) << "round " << round;
    }
    for (int order = 0; order < 4; ++order) {
      Tracker fresh;
      std::vector<ReplayedOp*> pending;
      for (auto& op : ops) pending.push_back(op.get());
      VersionVector all;
      while (!pending.empty()) {
        std::vector<std::size_t> ready;
        for (std::size_t i = 0; i < pending.size(); ++i) {
          if (can_apply(fresh, *pending[i])) ready.push_back(i);
        }
        ASSERT_FALSE(ready.empty());
        std::size_t pick = ready[rng() % ready.size()];
        apply(fresh, *pending[pick]);
        all.insert(pending[pick]->id.peer, pending[pick]->id.counter + static_cast<Counter>(pending[pick]->len));
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
      }
      fresh.checkout(all, false);
      ASSERT_EQ(visible(fresh, store), want) << "round " << round << " order " << order;
    }
  }
}

}  // namespace
}  // namespace kelm
