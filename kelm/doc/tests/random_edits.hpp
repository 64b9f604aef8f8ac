// Random edits of every container kind the document diffs cover, and syncing two documents by
// the updates one lacks, for the tests that check documents converge.
#pragma once

#include <random>

#include "kelm/doc/kelm_doc.hpp"

namespace kelm::testing {

using Rng = std::mt19937;

// Draws from 0 to n - 1, both ends included, so n must be at least 1: for n = 0 the unsigned n - 1
// wraps to the largest value. Callers pass len + 1 for an insert position, which lets it fall at
// the end, and check for an empty container before passing len.
inline std::uint64_t pick(Rng& rng, std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng); }

// One random edit of the kinds the documents diff: map keys, list items and nested maps, text
// and its marks, counters, movable-list elements, tree nodes.
inline base::Result<void, KelmError> random_edit(KelmDoc& doc, Rng& rng) {
  static const char* keys[] = {"a", "b", "c", "d"};
  // One to three edits share one transaction, and the first that fails ends the lambda with its
  // error.
  return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    for (std::uint64_t n = 1 + pick(rng, 3); n > 0; --n) {
      // The draw runs from 0 to 9, so the default case stands for 9 alone.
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
            // Since pos is below the length, at least one item can go and the range stays inside
            // the list: with 5 items and pos 4, min(2, 1) is 1, the draw is 0 and one item is
            // deleted.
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
            // The accented letter is one Unicode character but two bytes in UTF-8, so positions
            // counted in characters and in bytes drift apart.
            WF_TRY_VOID(text.insert(&t, pick(rng, len + 1), pick(rng, 2) ? "xy" : "é"));
          }
          break;
        }
        case 6: {
          // The cast comes before the subtraction, so a draw of 0 to 4 becomes -2 to 2 without
          // unsigned wrap; an increment of zero is possible.
          WF_TRY_VOID(doc.get_counter("counter").increment(&t, static_cast<double>(pick(rng, 5)) - 2));
          break;
        }
        case 7: {
          MovableListHandler order = doc.get_movable_list("order");
          const std::uint64_t len = order.len();
          const KelmValue value(static_cast<double>(pick(rng, 50)));
          // An empty list can only take the insert, as the other cases draw an index below len.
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
          // Walks the tree breadth first while the vector grows; the index stays valid when
          // push_back reallocates, where an iterator would not.
          for (std::size_t i = 0; i < nodes.size(); ++i) {
            for (TreeID child : outline.children(TreeParentId::node(nodes[i]))) nodes.push_back(child);
          }
          // With nodes present, a third of the draws create, a sixth delete and half move a node
          // to the root.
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
          // The end lies between start + 1 and len - 1: with len 5 and start 3 it can only be 4.
          WF_TRY_VOID(text.mark(&t, start, start + 1 + pick(rng, len - start - 1), pick(rng, 2) ? "bold" : "link", value));
          break;
        }
      }
    }
    return {};
  });
}

// One way only: from stays unchanged, so two documents that both have new ops need a call in each
// direction.
inline base::Result<void, KelmError> sync_from(KelmDoc& to, const KelmDoc& from) {
  WF_TRY(Bytes blob, from.export_updates(to.oplog_vv()));
  WF_TRY(ImportStatus status, to.import(blob));
  (void)status;
  return {};
}

}  // namespace kelm::testing
