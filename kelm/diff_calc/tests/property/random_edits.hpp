// Random edits of three peers over every container kind: a movable list (insert, delete, move,
// set), a tree (create, move, delete), a text (insert, delete, mark), a map, a list (insert,
// delete) and a counter; a step may also take another peer's changes. The peers pass changes
// as their op logs hold them, with container indexes that agree only for the roots, so no step
// makes a child container (the checkout convergence test does, through real updates).
#pragma once

#include <rapidcheck.h>

#include "../diff_peers.hpp"
#include "base/testing/uniform_draws.hpp"

namespace kelm::test {

using base::testing::uniform_in_range;

enum Action : int {
  kOrderInsert, kOrderDelete, kOrderMove, kOrderSet, kTreeCreate, kTreeMove, kTreeDelete,
  kTextInsert, kTextDelete, kTextMark, kSync, kMapSet, kListInsert, kListDelete, kCount, kActionCount
};

struct Step {
  int peer = 0;
  int action = 0;
  int a = 0, b = 0;
};

inline void showValue(const Step& s, std::ostream& os) {
  os << "{peer " << s.peer << " action " << s.action << " a " << s.a << " b " << s.b << "}";
}

// A step's number as an index below n (named apart from change_builder.hpp's at(), a batch may hold both).
inline std::uint64_t step_index(int x, std::uint64_t n) { return static_cast<std::uint64_t>(x) % n; }

// The live nodes of a tree, parents before their children.
inline std::vector<TreeID> live_nodes(const TreeHandler& tree) {
  std::vector<TreeID> nodes;
  std::vector<TreeParentId> parents{TreeParentId::root()};
  for (std::size_t i = 0; i < parents.size(); ++i) {
    for (TreeID child : tree.children(parents[i])) {
      nodes.push_back(child);
      parents.push_back(TreeParentId::node(child));
    }
  }
  return nodes;
}

// Peer: a DiffPeer or any peer with the same handlers, `doc` and `take_from`.
template <class Peer>
base::Result<void, KelmError> tree_edit(Peer& p, Transaction& t, const Step& s) {
  std::vector<TreeID> nodes = live_nodes(p.outline);
  std::vector<TreeParentId> parents{TreeParentId::root()};
  for (TreeID node : nodes) parents.push_back(TreeParentId::node(node));
  TreeParentId parent = parents[step_index(s.b, parents.size())];
  if (s.action == kTreeCreate) {
    WF_TRY(TreeID made, p.outline.create(&t, parent, step_index(s.a, p.outline.children(parent).size() + 1)));
    (void)made;
    return {};
  }
  if (nodes.empty()) return {};
  TreeID node = nodes[step_index(s.a, nodes.size())];
  if (s.action == kTreeDelete) return p.outline.delete_node(&t, node);
  auto moved = p.outline.move_to(&t, node, parent, 0);
  // A move below the node itself is refused and changes nothing.
  if (!moved && moved.error().kind() == KelmErrorKind::TreeError) return {};
  return moved;
}

template <class Peer>
base::Result<void, KelmError> run(std::vector<Peer>& peers, const Step& s) {
  Peer& p = peers[static_cast<std::size_t>(s.peer)];
  if (s.action == kSync) return p.take_from(peers[static_cast<std::size_t>((s.peer + 1 + s.a % 2) % 3)]);
  return with_transaction(p.doc, [&](Transaction& t) -> base::Result<void, KelmError> {
    const std::uint64_t n = p.order.len(), text_len = p.text.len_unicode();
    switch (s.action) {
      case kOrderInsert: return p.order.insert(&t, step_index(s.a, n + 1), KelmValue(s.b));
      case kOrderDelete: return n == 0 ? base::Result<void, KelmError>() : p.order.delete_range(&t, step_index(s.a, n), 1);
      case kOrderMove: return n == 0 ? base::Result<void, KelmError>() : p.order.mov(&t, step_index(s.a, n), step_index(s.b, n));
      case kOrderSet: return n == 0 ? base::Result<void, KelmError>() : p.order.set(&t, step_index(s.a, n), KelmValue(s.b));
      case kTreeCreate:
      case kTreeMove:
      case kTreeDelete: return tree_edit(p, t, s);
      case kMapSet: return p.meta.insert(&t, std::string(1, char('k' + s.a % 3)), KelmValue(s.b));
      case kListInsert: return p.cues.insert(&t, step_index(s.a, p.cues.len() + 1), KelmValue(s.b));
      case kListDelete: return p.cues.len() == 0 ? base::Result<void, KelmError>() : p.cues.delete_range(&t, step_index(s.a, p.cues.len()), 1);
      case kCount: return p.count.increment(&t, double(s.b % 7) - 3);
      case kTextInsert: return p.text.insert(&t, step_index(s.a, text_len + 1), std::string(1 + s.b % 3, char('a' + s.peer)));
      case kTextDelete: {
        if (text_len == 0) return {};
        std::uint64_t pos = step_index(s.a, text_len);
        return p.text.delete_range(&t, pos, std::min<std::uint64_t>(1 + s.b % 3, text_len - pos));
      }
      default: {
        if (text_len < 2) return {};
        std::uint64_t start = step_index(s.a, text_len - 1);
        std::uint64_t end = start + 1 + step_index(s.b, text_len - start);
        if (end > text_len) end = text_len;
        // bold grows at its end, link at neither; a null value takes the style off
        const char* key = s.b % 2 == 0 ? "bold" : "link";
        return p.text.mark(&t, start, end, key, s.b % 5 == 0 ? KelmValue::null() : KelmValue(s.b % 3));
      }
    }
  });
}


inline rc::Gen<std::vector<Step>> random_steps(int most) {
  return rc::gen::container<std::vector<Step>>(
      *rc::gen::inRange(1, most),
      rc::gen::build<Step>(rc::gen::set(&Step::peer, uniform_in_range(0, 3)),
                           rc::gen::set(&Step::action, uniform_in_range(0, int(kActionCount))),
                           rc::gen::set(&Step::a, uniform_in_range(0, 100)),
                           rc::gen::set(&Step::b, uniform_in_range(0, 100))));
}

}  // namespace kelm::test
