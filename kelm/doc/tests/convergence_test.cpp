// Documents editing concurrently at random and exchanging updates since each other's version
// vector, in random pairs, with snapshots joining midway, end with equal deep values.
#include <gtest/gtest.h>

#include <random>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm {
namespace {

using Rng = std::mt19937;

std::uint64_t pick(Rng& rng, std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); }

// One random edit of the kinds the documents diff: map keys, list items and nested maps, text
// and its marks, counters, movable-list elements, tree nodes.
base::Result<void, KelmError> random_edit(KelmDoc& doc, Rng& rng) {
  static const char* keys[] = {"a", "b", "c", "d"};
  return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    for (std::uint64_t n = 1 + pick(rng, 3); n > 0; --n) {
      switch (pick(rng, 10)) {
        case 0: {
          WF_TRY_VOID(doc.get_map("map").insert(&t, keys[pick(rng, 4)], KelmValue(static_cast<double>(pick(rng, 100)))));
          break;
        }
        case 1: {
          MapHandler map = doc.get_map("map");
          const std::string key = keys[pick(rng, 4)];
          if (map.get_value().as_map().count(key)) WF_TRY_VOID(map.remove(&t, key));
          break;
        }
        case 2: {
          ListHandler list = doc.get_list("list");
          WF_TRY_VOID(list.insert(&t, pick(rng, list.len() + 1), KelmValue::string(std::string(1, 'a' + pick(rng, 26)))));
          break;
        }
        case 3: {
          ListHandler list = doc.get_list("list");
          if (list.len() > 0) {
            const std::uint64_t pos = pick(rng, list.len());
            WF_TRY_VOID(list.delete_range(&t, pos, 1 + pick(rng, std::min<std::uint64_t>(2, list.len() - pos))));
          }
          break;
        }
        case 4: {
          ListHandler list = doc.get_list("list");
          WF_TRY(Handler child, list.insert_container(&t, pick(rng, list.len() + 1), Handler(MapHandler())));
          MapHandler item = *child.get_if<MapHandler>();
          WF_TRY_VOID(item.insert(&t, "at", KelmValue(static_cast<double>(pick(rng, 9)))));
          break;
        }
        case 5: {
          TextHandler text = doc.get_text("text");
          const std::uint64_t len = text.len_unicode();
          if (len > 0 && pick(rng, 3) == 0) {
            const std::uint64_t pos = pick(rng, len);
            WF_TRY_VOID(text.delete_range(&t, pos, 1 + pick(rng, std::min<std::uint64_t>(3, len - pos))));
          } else {
            WF_TRY_VOID(text.insert(&t, pick(rng, len + 1), pick(rng, 2) ? "xy" : "é"));
          }
          break;
        }
        case 6: {
          WF_TRY_VOID(doc.get_counter("counter").increment(&t, static_cast<double>(pick(rng, 5)) - 2));
          break;
        }
        case 7: {
          MovableListHandler order = doc.get_movable_list("order");
          const std::uint64_t len = order.len();
          const KelmValue value(static_cast<double>(pick(rng, 50)));
          switch (len == 0 ? 0 : pick(rng, 4)) {
            case 0: WF_TRY_VOID(order.insert(&t, pick(rng, len + 1), value)); break;
            case 1: WF_TRY_VOID(order.delete_range(&t, pick(rng, len), 1)); break;
            case 2: WF_TRY_VOID(order.mov(&t, pick(rng, len), pick(rng, len))); break;
            default: WF_TRY_VOID(order.set(&t, pick(rng, len), value)); break;
          }
          break;
        }
        case 8: {
          TreeHandler outline = doc.get_tree("outline");
          std::vector<TreeID> nodes = outline.children(TreeParentId::root());
          for (std::size_t i = 0; i < nodes.size(); ++i) {
            for (TreeID child : outline.children(TreeParentId::node(nodes[i]))) nodes.push_back(child);
          }
          if (nodes.empty() || pick(rng, 3) == 0) {
            TreeParentId parent = nodes.empty() ? TreeParentId::root() : TreeParentId::node(nodes[pick(rng, nodes.size())]);
            WF_TRY(TreeID made, outline.create(&t, parent, 0));
            (void)made;
          } else if (pick(rng, 4) == 0) {
            WF_TRY_VOID(outline.delete_node(&t, nodes[pick(rng, nodes.size())]));
          } else {
            // A move below the node itself is refused and changes nothing.
            auto moved = outline.move_to(&t, nodes[pick(rng, nodes.size())], TreeParentId::root(), 0);
            if (!moved) return moved;
          }
          break;
        }
        default: {
          TextHandler text = doc.get_text("text");
          const std::uint64_t len = text.len_unicode();
          if (len < 2) break;
          const std::uint64_t start = pick(rng, len - 1);
          const KelmValue value = pick(rng, 4) == 0 ? KelmValue::null() : KelmValue(static_cast<double>(pick(rng, 3)));
          WF_TRY_VOID(text.mark(&t, start, start + 1 + pick(rng, len - start - 1), pick(rng, 2) ? "bold" : "link", value));
          break;
        }
      }
    }
    return {};
  });
}

base::Result<void, KelmError> sync_from(KelmDoc& to, const KelmDoc& from) {
  WF_TRY(Bytes blob, from.export_updates(to.oplog_vv()));
  WF_TRY(ImportStatus status, to.import(blob));
  (void)status;
  return {};
}

TEST(DocumentConvergence, RandomConcurrentEditsConvergeInEveryPeer) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rng rng(seed);
    std::vector<std::unique_ptr<KelmDoc>> docs;
    for (PeerID p = 1; p <= 3; ++p) docs.push_back(std::make_unique<KelmDoc>(p));
    for (int round = 0; round < 30; ++round) {
      for (auto& doc : docs) ASSERT_TRUE(random_edit(*doc, rng).ok());
      KelmDoc& a = *docs[pick(rng, docs.size())];
      KelmDoc& b = *docs[pick(rng, docs.size())];
      if (&a != &b) {
        auto synced = sync_from(a, b);
        ASSERT_TRUE(synced.ok()) << synced.error().to_string();
      }
      // A newcomer joins from a snapshot of one of them.
      if (round == 15) {
        auto snapshot = docs[0]->export_blob(ExportSnapshot{});
        ASSERT_TRUE(snapshot.ok());
        docs.push_back(std::make_unique<KelmDoc>(9));
        ASSERT_TRUE(docs.back()->import(*snapshot).ok());
      }
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (auto& to : docs) {
        for (auto& from : docs) {
          if (to != from) ASSERT_TRUE(sync_from(*to, *from).ok());
        }
      }
    }
    const KelmValue first = *docs[0]->get_deep_value();
    for (auto& doc : docs) {
      EXPECT_EQ(doc->oplog_vv(), docs[0]->oplog_vv());
      EXPECT_EQ(*doc->get_deep_value(), first) << to_json_text(*doc->get_deep_value()) << "\n" << to_json_text(first);
    }
    // The converged state also survives a snapshot round trip.
    KelmDoc loaded(20);
    ASSERT_TRUE(loaded.import(*docs[1]->export_blob(ExportSnapshot{})).ok());
    EXPECT_EQ(*loaded.get_deep_value(), first);
  }
}

}  // namespace
}  // namespace kelm
