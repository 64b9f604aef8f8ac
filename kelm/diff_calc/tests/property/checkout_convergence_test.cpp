// Three documents edit every container kind (marked text, a map with child texts, a list, a
// movable list, a tree, a counter), exchange updates at random and check themselves out at
// random versions of their past and back, over 20 seeds. Every checkout shows the value and the
// marks the document had at that version, the way back shows the latest again, and once all
// have everything they show the same value and marks.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/handler/handler.hpp"
#include "shown_roots.hpp"

namespace kelm {
namespace checkout_convergence {
namespace {

// A document shows the roots its handlers registered, empty or not: a version read before a
// root was first asked for compares equal without the empty ones.
KelmValue shown(const KelmValue& value) { return test::without_empty_roots(value); }

// The script with the winning styles of its runs, e.g. "ab{bold=I64(1);}c": the deep value
// shows no marks. Neighbouring runs of equal styles are joined, as peers may split them apart.
std::string marked_text(KelmDoc& doc) {
  const AttachedRef& ref = doc.get_text("script").attached();
  std::lock_guard lock(ref.doc->state_lock());
  auto* text = std::get_if<RichtextState>(&ref.doc->state_locked(ref.idx));
  if (!text) return "";
  const RichtextRope& rope = text->rope();
  auto runs = rope.slice_delta(0, rope.len_unicode(), IndexKind::Unicode);
  if (!runs) return "unreadable";
  std::vector<std::pair<std::string, std::string>> joined;  // text, styles
  for (const StyledText& run : *runs) {
    std::string styles;
    for (const auto& [key, set] : run.styles)
      if (!set.empty() && !set.winner()->value.is_null()) styles += key + "=" + debug_string(set.winner()->value) + ";";
    if (!joined.empty() && joined.back().second == styles) joined.back().first += run.text;
    else joined.emplace_back(run.text, styles);
  }
  std::string out;
  for (const auto& [part, styles] : joined) out += styles.empty() ? part : part + "{" + styles + "}";
  return out;
}

// What a peer shows at one version: its value and its marks.
struct Shown {
  KelmValue value;
  std::string marks;
  friend bool operator==(const Shown& a, const Shown& b) { return shown(a.value) == shown(b.value) && a.marks == b.marks; }
};
std::string describe(const Shown& s) { return debug_string(s.value) + " " + s.marks; }

base::Result<Shown, KelmError> shown_by(KelmDoc& doc) {
  WF_TRY(KelmValue value, doc.get_deep_value());
  return Shown{std::move(value), marked_text(doc)};
}

struct Peer {
  explicit Peer(PeerID id) : doc(id) {}
  KelmDoc doc;
  std::vector<std::pair<Frontiers, Shown>> seen;  // each version the document was at

  base::Result<void, KelmError> remember() {
    WF_TRY(Shown now, shown_by(doc));
    seen.emplace_back(doc.oplog_frontiers(), std::move(now));
    return {};
  }
};

base::Result<void, KelmError> tree_step(KelmDoc& doc, Transaction& t, std::mt19937& random, int action) {
  TreeHandler tree = doc.get_tree("outline");
  std::vector<TreeID> nodes;
  std::vector<TreeParentId> parents{TreeParentId::root()};
  for (std::size_t i = 0; i < parents.size(); ++i) {
    for (TreeID child : tree.children(parents[i])) {
      nodes.push_back(child);
      parents.push_back(TreeParentId::node(child));
    }
  }
  TreeParentId parent = parents[random() % parents.size()];
  if (action == 0 || nodes.empty()) {
    WF_TRY(TreeID made, tree.create(&t, parent, random() % (tree.children(parent).size() + 1)));
    (void)made;
    return {};
  }
  TreeID node = nodes[random() % nodes.size()];
  if (action == 1) return tree.delete_node(&t, node);
  auto moved = tree.move_to(&t, node, parent, 0);
  // A move below the node itself is refused and changes nothing.
  if (!moved && moved.error().kind() == KelmErrorKind::TreeError) return {};
  return moved;
}

base::Result<void, KelmError> edit_step(Peer& p, std::mt19937& random) {
  const int action = static_cast<int>(random() % 14);
  const std::string letters(1 + random() % 3, static_cast<char>('a' + p.doc.peer() % 26));
  return p.doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    TextHandler text = p.doc.get_text("script");
    MapHandler meta = p.doc.get_map("meta");
    ListHandler cues = p.doc.get_list("cues");
    MovableListHandler order = p.doc.get_movable_list("order");
    const std::uint64_t len = text.len_unicode(), n = order.len(), m = cues.len();
    switch (action) {
      case 0: return text.insert(&t, random() % (len + 1), letters);
      case 1: return len == 0 ? base::Result<void, KelmError>() : text.delete_range(&t, random() % len, 1);
      case 2: {
        if (len < 2) return {};
        std::uint64_t start = random() % (len - 1);
        return text.mark(&t, start, start + 1 + random() % (len - start), random() % 2 ? "bold" : "link",
                         KelmValue(static_cast<std::int64_t>(random() % 3)));
      }
      case 3: return meta.insert(&t, std::string(1, static_cast<char>('k' + random() % 3)), KelmValue(static_cast<std::int64_t>(random() % 9)));
      case 4: {
        WF_TRY(Handler child, meta.insert_container(&t, std::string(1, static_cast<char>('x' + random() % 2)), Handler(TextHandler())));
        TextHandler child_text = *child.get_if<TextHandler>();
        return child_text.insert(&t, 0, letters);
      }
      case 5: return cues.insert(&t, random() % (m + 1), KelmValue(static_cast<std::int64_t>(random() % 9)));
      case 6: return m == 0 ? base::Result<void, KelmError>() : cues.delete_range(&t, random() % m, 1);
      case 7: return order.insert(&t, random() % (n + 1), KelmValue(static_cast<std::int64_t>(random() % 9)));
      case 8: return n == 0 ? base::Result<void, KelmError>() : order.mov(&t, random() % n, random() % n);
      case 9: return n == 0 ? base::Result<void, KelmError>() : order.set(&t, random() % n, KelmValue(static_cast<std::int64_t>(random() % 9)));
      case 10: return n == 0 ? base::Result<void, KelmError>() : order.delete_range(&t, random() % n, 1);
      case 11: return p.doc.get_counter("count").increment(&t, static_cast<double>(random() % 5) - 2);
      default: return tree_step(p.doc, t, random, action - 12 + static_cast<int>(random() % 2));
    }
  });
}

base::Result<void, KelmError> sync(Peer& from, Peer& to) {
  WF_TRY(Bytes update, from.doc.export_updates(to.doc.oplog_vv()));
  WF_TRY(ImportStatus status, to.doc.import(update));
  (void)status;
  return {};
}

TEST(CheckoutConvergence, ThreePeersCheckOutTheirPastAndBackAndConverge) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::unique_ptr<Peer>> peers;
    for (PeerID id : {1, 2, 3}) peers.push_back(std::make_unique<Peer>(id));
    for (int step = 0; step < 120; ++step) {
      Peer& p = *peers[random() % 3];
      const unsigned what = random() % 10;
      if (what < 6) {
        ASSERT_TRUE(edit_step(p, random).ok());
        ASSERT_TRUE(p.remember().ok());
      } else if (what < 8) {
        ASSERT_TRUE(sync(*peers[random() % 3], p).ok());
        ASSERT_TRUE(p.remember().ok());
      } else if (!p.seen.empty()) {
        const auto& [version, value] = p.seen[random() % p.seen.size()];
        ASSERT_TRUE(p.doc.checkout(version).ok());
        auto there = shown_by(p.doc);
        ASSERT_TRUE(there.ok());
        ASSERT_TRUE(*there == value) << "step " << step << ": " << describe(*there) << " vs " << describe(value);
        ASSERT_TRUE(p.doc.checkout_to_latest().ok());
        auto back = shown_by(p.doc);
        ASSERT_TRUE(back.ok());
        ASSERT_TRUE(*back == p.seen.back().second) << "step " << step << ": " << describe(*back);
      }
    }
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(sync(*peers[i], *peers[(i + 1) % 3]).ok());
    }
    auto first = shown_by(peers[0]->doc);
    ASSERT_TRUE(first.ok());
    for (auto& p : peers) {
      auto now = shown_by(p->doc);
      ASSERT_TRUE(now.ok());
      EXPECT_TRUE(*now == *first) << describe(*now) << " vs " << describe(*first);
    }
  }
}

}  // namespace
}  // namespace checkout_convergence
}  // namespace kelm
