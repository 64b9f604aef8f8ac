/*
 * Turns tree parents, sibling keys, diffs and deltas into DebugForm values, which callers render
 * with plain(). The larger forms are built from the smaller ones: a diff calls the overload for
 * its items, an item calls action_form, and that calls the overloads for parents and positions.
 * The two action_form overloads differ in how they tell actions apart, by the kind field of a
 * TreeDiffItem and by the variant alternative of a TreeDeltaAction. Nothing here keeps state, and
 * the inputs are only read.
 */
#include "kelm/container/tree/debug_forms.hpp"

#include <type_traits>

namespace kelm {
namespace {

// A present position is printed bare, with no wrapper around it, and an absent one becomes the
// none form.
DebugForm position_form(const std::optional<FractionalIndex>& position) {
  return position ? debug_form(*position) : DebugForm::none();
}
DebugForm tree_id_form(TreeID id) { return DebugForm::atom(debug_string(id)); }

DebugForm action_form(const TreeDiffItem& item) {
  switch (item.kind) {
    case TreeDiffItem::Kind::Create:
      return DebugForm::record("Create", {{"parent", debug_form(item.parent)},
                                          {"index", DebugForm::unsigned_number(item.index)},
                                          {"position", position_form(item.position)}});
    case TreeDiffItem::Kind::Move:
      return DebugForm::record("Move", {{"parent", debug_form(item.parent)},
                                        {"index", DebugForm::unsigned_number(item.index)},
                                        {"position", position_form(item.position)},
                                        {"old_parent", debug_form(item.old_parent)},
                                        {"old_index", DebugForm::unsigned_number(item.old_index)}});
    // Delete leaves the switch and is built by the return below, so a kind outside the three would
    // also print as Delete.
    case TreeDiffItem::Kind::Delete: break;
  }
  return DebugForm::record("Delete", {{"old_parent", debug_form(item.old_parent)},
                                      {"old_index", DebugForm::unsigned_number(item.old_index)}});
}

DebugForm action_form(const TreeDeltaAction& action) {
  // The lambda names its return type because its branches must agree on one type for std::visit.
  return std::visit(
      [](const auto& a) -> DebugForm {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, tree_delta::Create>) {
          return DebugForm::record("Create", {{"parent", debug_form(a.parent)}, {"position", debug_form(a.position)}});
        } else if constexpr (std::is_same_v<T, tree_delta::UnCreate>) {
          return DebugForm::atom("UnCreate");
        } else if constexpr (std::is_same_v<T, tree_delta::Move>) {
          return DebugForm::record("Move", {{"parent", debug_form(a.parent)}, {"position", debug_form(a.position)}});
        } else {
          // Delete and MoveInDelete carry the same fields, so they share this branch and differ in
          // the name only. Another alternative added to the variant would land here too and print
          // as MoveInDelete unless it gets a branch of its own above.
          const char* name = std::is_same_v<T, tree_delta::Delete> ? "Delete" : "MoveInDelete";
          return DebugForm::record(name, {{"parent", debug_form(a.parent)},
                                          {"position", DebugForm::optional(a.position, [](const FractionalIndex& p) {
                                             return debug_form(p);
                                           })}});
        }
      },
      action);
}

}  // namespace

DebugForm debug_form(const TreeParentId& parent) {
  switch (parent.kind()) {
    case TreeParentId::Kind::Node: return DebugForm::tuple("Node", {DebugForm::atom(debug_string(parent.id()))});
    case TreeParentId::Kind::Root: return DebugForm::atom("Root");
    case TreeParentId::Kind::Deleted: return DebugForm::atom("Deleted");
    case TreeParentId::Kind::Unexist: return DebugForm::atom("Unexist");
  }
  // Reached only if kind() holds a value outside the enumerators above; it gives the function a
  // result on that path as well.
  return DebugForm::atom("Unexist");
}

DebugForm debug_form(const FractionalIndex& index) {
  return DebugForm::tuple("FractionalIndex", {DebugForm::bytes(index.bytes())});
}

DebugForm debug_form(const NodePosition& position) {
  return DebugForm::record("NodePosition", {{"position", debug_form(position.position)},
                                            {"idlp", DebugForm::atom(debug_string(position.idlp))}});
}

DebugForm debug_form(const TreeDiffItem& item) {
  return DebugForm::record("TreeDiffItem", {{"target", tree_id_form(item.target)}, {"action", action_form(item)}});
}

DebugForm debug_form(const TreeDiff& diff) {
  std::vector<DebugForm> items;
  for (const TreeDiffItem& item : diff) items.push_back(debug_form(item));
  return DebugForm::record("TreeDiff", {{"diff", DebugForm::list(std::move(items))}});
}

DebugForm debug_form(const TreeDeltaItem& item) {
  return DebugForm::record("TreeDeltaItem",
                           {{"target", tree_id_form(item.target)},
                            {"action", action_form(item.action)},
                            {"last_effective_move_op_id", DebugForm::atom(debug_string(item.last_effective_move_op_id))}});
}

std::string tree_delta_debug_string(const TreeDelta& delta) {
  std::string out = "TreeDelta{ diff: [\n";
  // The separator is a comma, a space and a line break, and it follows the last item too. Tests
  // compare the text exactly, so the space before the line break matters.
  for (const TreeDeltaItem& item : delta) out += "\t" + debug_form(item).plain() + ", \n";
  return out + "]}";
}

DebugForm debug_form(const NodePosition& start, const NodePosition& end) {
  // Both ends are rendered to text first and joined into one atom, so the range has no fields that
  // a caller could lay out separately.
  return DebugForm::atom(debug_form(start).plain() + ".." + debug_form(end).plain());
}

}  // namespace kelm
