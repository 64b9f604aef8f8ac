// The reference check of imported ops (see op_references.hpp).
//
// A target the stored history does not hold is looked up in the state the kept history starts
// from when the history is trimmed, and the store's recorded block failure is the answer when
// a stored block could not be read.
//
// A tree op that names a node another change of the same import creates is checked like any
// other reference: the node must be in the op's causal history. Letting such references pass
// unchecked would accept an op under a parent its author could not have seen (a concurrent
// change of the same batch), which the tree's state and diff must never meet.
#include "kelm/oplog/op_references.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "kelm/oplog/oplog.hpp"
#include "kelm/version/causal_history.hpp"

namespace kelm {

namespace {

// What the op at a referenced id turned out to be.
enum class TargetStatus : std::uint8_t { WrongKind = 0, Found = 1, Missing = 2 };

struct ResolvedTarget {
  ID creator;
  ContainerIdx container;
  TargetStatus status = TargetStatus::Missing;
};

const Op* stored_op_at(const ChangeStore& store, ID id) {
  auto ref = store.get_change(id);
  return ref ? change_op_at(ref->change(), id.counter) : nullptr;
}

// The counter of the op of `peer` whose lamport is exactly `lamport`, if the log holds one.
std::optional<Counter> counter_at_lamport(const ChangeDag& dag, PeerID peer, Lamport lamport) {
  Counter lo = dag.shallow_start_vv().get_or_zero(peer);
  Counter hi = dag.vv().get_or_zero(peer);
  // Lamports grow with the counter inside one peer: find the last counter at or below.
  while (lo < hi) {
    Counter mid = lo + (hi - lo) / 2;
    auto l = dag.lamport_of(ID{peer, mid});
    if (!l) return std::nullopt;
    if (*l <= lamport) lo = mid + 1;
    else hi = mid;
  }
  if (lo == dag.shallow_start_vv().get_or_zero(peer)) return std::nullopt;
  auto l = dag.lamport_of(ID{peer, lo - 1});
  if (!l || *l != lamport) return std::nullopt;
  return lo - 1;
}

bool tree_parent_kind_deleted(const TreeOpData& op) {
  return op.kind == TreeOpKind::Delete || (op.parent && *op.parent == kDeletedTreeRoot);
}

class ReferenceChecker {
 public:
  explicit ReferenceChecker(const OpLog& log) : log_(log), trimmed_(!log.dag().shallow_start_vv().empty()) {}

  base::Result<void, KelmError> check_style_end(const StyleEndReference& ref) const {
    WF_TRY(bool holds, style_end_holds(ref));
    if (holds) return {};
    return base::Err(KelmError::decode_error("Text style end anchor " + to_string(ref.op) +
                                             " is not preceded by a style start anchor in the same text"));
  }

  base::Result<void, KelmError> check_element(const ElementReference& ref) {
    WF_TRY(bool holds, element_holds(ref));
    if (holds) return {};
    return base::Err(KelmError::decode_error("Movable list op " + to_string(ref.op) + " targets element " +
                                             to_string(ref.element) + ", which is not in the list's causal history"));
  }

  base::Result<void, KelmError> check_tree(const TreeReference& ref) {
    WF_TRY(bool holds, tree_reference_holds(ref));
    if (holds) return {};
    return base::Err(KelmError::decode_error(
        tree_op_not_in_history_message(ref.op, ref.kind == TreeReferenceKind::Deleted, ref.node)));
  }

 private:
  // A target the store does not hold: an unreadable block is the reason when there is one;
  // otherwise only a trimmed history may hold it, in the state its kept history starts from.
  base::Result<void, KelmError> missing_target() const { return log_.store().check_block_failure(); }

  base::Result<bool, KelmError> style_end_holds(const StyleEndReference& ref) const {
    if (ref.op.counter <= 0) return false;
    ID start{ref.op.peer, ref.op.counter - 1};
    if (const Op* op = stored_op_at(log_.store(), start)) {
      return op->container == ref.container && std::holds_alternative<StyleStart>(op->content);
    }
    WF_TRY_VOID(missing_target());
    if (!trimmed_) return false;
    WF_TRY(auto style, log_.history_cache().lock()->shallow_style_start(ref.container, start));
    return style.has_value();
  }

  base::Result<bool, KelmError> element_holds(const ElementReference& ref) {
    const ResolvedTarget target = resolve_element(ref.element);
    if (target.status == TargetStatus::Missing) {
      WF_TRY_VOID(missing_target());
      if (ref.element.lamport >= ref.op_lamport || !trimmed_) return false;
      WF_TRY(auto elements, log_.history_cache().lock()->shallow_movable_list_elements(ref.container));
      return std::any_of(elements.begin(), elements.end(),
                         [&](const ShallowListElement& e) { return e.element.to_idlp() == ref.element; });
    }
    if (ref.element.lamport >= ref.op_lamport) return false;
    return target.status == TargetStatus::Found && target.container == ref.container &&
           in_causal_history_of(log_, target.creator, ref.op);
  }

  base::Result<bool, KelmError> tree_reference_holds(const TreeReference& ref) {
    const ResolvedTarget target = resolve_node(ref.node);
    if (target.status == TargetStatus::Found && target.container == ref.container &&
        in_causal_history_of(log_, target.creator, ref.op)) {
      return true;
    }
    if (target.status == TargetStatus::Missing) {
      WF_TRY_VOID(missing_target());
      if (trimmed_) {
        WF_TRY(auto nodes, log_.history_cache().lock()->shallow_tree_nodes(ref.container));
        if (std::any_of(nodes.begin(), nodes.end(), [&](const ShallowTreeNode& n) { return n.target == ref.node; })) {
          return true;
        }
      }
    }
    // Another op that attached the node (a move of it) may be the one this op saw.
    const std::vector<ID>& attaching = tree_ops_targeting(ref.container, ref.node);
    return std::any_of(attaching.begin(), attaching.end(),
                       [&](ID id) { return in_causal_history_of(log_, id, ref.op); });
  }

  const ResolvedTarget& resolve_element(IdLp element) {
    auto it = element_memo_.find(element);
    if (it != element_memo_.end()) return it->second;
    ResolvedTarget target;
    if (auto counter = counter_at_lamport(log_.dag(), element.peer, element.lamport)) {
      ID id{element.peer, *counter};
      if (const Op* op = stored_op_at(log_.store(), id)) {
        target = {id, op->container,
                  std::holds_alternative<ListInsert>(op->content) ? TargetStatus::Found : TargetStatus::WrongKind};
      }
    }
    return element_memo_.emplace(element, target).first->second;
  }

  const ResolvedTarget& resolve_node(TreeID node) {
    auto it = node_memo_.find(node);
    if (it != node_memo_.end()) return it->second;
    ResolvedTarget target;
    if (const Op* op = stored_op_at(log_.store(), node.id())) {
      const auto* tree = std::get_if<TreeOp>(&op->content);
      bool creates = tree && tree->op->target == node;
      target = {node.id(), op->container, creates ? TargetStatus::Found : TargetStatus::WrongKind};
    }
    return node_memo_.emplace(node, target).first->second;
  }

  // The ids of the stored tree ops of a container that attach the node somewhere, in id order.
  const std::vector<ID>& tree_ops_targeting(ContainerIdx container, TreeID node) {
    if (!tree_history_) {
      tree_history_.emplace();
      log_.store().for_each_change([&](const Change& change) {
        for (const Op& op : change.ops) {
          const auto* tree = std::get_if<TreeOp>(&op.content);
          if (!tree || tree_parent_kind_deleted(*tree->op)) continue;
          (*tree_history_)[{container_key(op.container), tree->op->target}].push_back(ID{change.id.peer, op.counter});
        }
      });
      for (auto& [key, ids] : *tree_history_) std::sort(ids.begin(), ids.end());
    }
    static const std::vector<ID> kNone;
    auto it = tree_history_->find({container_key(container), node});
    return it != tree_history_->end() ? it->second : kNone;
  }

  static std::uint32_t container_key(ContainerIdx idx) { return idx.to_u32(); }

  const OpLog& log_;
  bool trimmed_;
  std::map<IdLp, ResolvedTarget> element_memo_;
  std::map<TreeID, ResolvedTarget> node_memo_;
  std::optional<std::map<std::pair<std::uint32_t, TreeID>, std::vector<ID>>> tree_history_;
};

}  // namespace

bool in_causal_history_of(const OpLog& log, ID earlier, ID op) {
  if (earlier.peer == op.peer && earlier.counter < op.counter) return true;
  DagNodePtr node = log.dag().get_node(op);
  if (!node) return false;
  auto vv = log.dag().node_vv(node);
  return vv && any_id_in_causal_history(std::span<const ID>(&earlier, 1), op, *vv);
}

void record_op_references(const Change& change, PendingReferences& refs, bool with_tree) {
  std::set<std::pair<std::uint32_t, TreeID>> touched_nodes;
  const Op* previous = nullptr;
  for (const Op& op : change.ops) {
    ID id{change.id.peer, op.counter};
    Lamport lamport = change.lamport + static_cast<Lamport>(op.counter - change.id.counter);
    if (std::holds_alternative<StyleEnd>(op.content)) {
      bool after_its_start = previous && previous->container == op.container &&
                             previous->counter == op.counter - 1 &&
                             std::holds_alternative<StyleStart>(previous->content);
      if (!after_its_start) refs.style_ends.push_back({id, op.container});
    } else if (const auto* move = std::get_if<ListMove>(&op.content)) {
      refs.elements.push_back({id, move->elem_id, op.container, lamport});
    } else if (const auto* set = std::get_if<ListSet>(&op.content)) {
      refs.elements.push_back({id, set->op->elem_id, op.container, lamport});
    } else if (const auto* tree = std::get_if<TreeOp>(&op.content); tree && with_tree) {
      const TreeOpData& data = *tree->op;
      auto local = [&](TreeID node) { return touched_nodes.count({op.container.to_u32(), node}) > 0; };
      if (data.kind == TreeOpKind::Delete) {
        if (!local(data.target)) refs.tree_nodes.push_back({id, data.target, op.container, TreeReferenceKind::Deleted});
      } else {
        if (data.parent && *data.parent != kDeletedTreeRoot && !local(*data.parent)) {
          refs.tree_nodes.push_back({id, *data.parent, op.container, TreeReferenceKind::Parent});
        }
        touched_nodes.insert({op.container.to_u32(), data.target});
      }
    }
    previous = &op;
  }
}

base::Result<void, KelmError> check_imported_op_references(const OpLog& log, PendingReferences refs) {
  if (refs.empty()) return {};
  ReferenceChecker checker(log);
  for (const StyleEndReference& ref : refs.style_ends) WF_TRY_VOID(checker.check_style_end(ref));
  for (const ElementReference& ref : refs.elements) WF_TRY_VOID(checker.check_element(ref));
  for (const TreeReference& ref : refs.tree_nodes) WF_TRY_VOID(checker.check_tree(ref));
  return {};
}

}  // namespace kelm
