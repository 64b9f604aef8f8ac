/*
 * Checks that imported ops may only refer to things in their own causal history: a style end needs
 * a style start just before it, a movable list op needs its element, and a tree op needs its
 * parent or the node it deletes. Small builders turn op lists into changes, and tables of cases
 * run them through import_changes and compare the exact error text. Separate tests cover changes
 * released from the pending pool, the recording step alone, targets in trimmed history that are
 * looked up in a RootState, and a target in a block that cannot be parsed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kelm/oplog/history_cache/shallow_root_state.hpp"
#include "kelm/oplog/oplog.hpp"
#include "kelm/oplog/tests/unreadable_block.hpp"

namespace kelm::op_references_test {
namespace {

// Indices are built straight from a type and a number, without registering a container. kText and
// kOtherText share a type and differ only in the number, so a lookup that compares types alone
// would fail the cases below.
const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 0);
const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 1);
const ContainerIdx kOtherText = ContainerIdx::from_parts(ContainerType::text(), 2);
const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::movable_list(), 3);
const ContainerIdx kTree = ContainerIdx::from_parts(ContainerType::tree(), 4);

using Ops = std::vector<std::pair<ContainerIdx, OpContent>>;

// Builds a change whose ops cover consecutive counters from id.counter, each op starting where the
// one before ends. The lamport is left at its default, so tests that use a change without a normal
// import set it themselves.
Change change(ID id, Frontiers deps, Ops ops) {
  Change c;
  c.id = id;
  c.deps = std::move(deps);
  Counter counter = id.counter;
  for (auto& [container, content] : ops) {
    Op op{counter, container, std::move(content)};
    // The length has to be read before op is moved into the vector on the next line.
    counter += static_cast<Counter>(atom_len(op));
    c.ops.push_back(std::move(op));
  }
  return c;
}

Frontiers at(PeerID p, Counter c) { return Frontiers::from_id({p, c}); }

std::pair<ContainerIdx, OpContent> map_set(std::int64_t v) {
  return {kMap, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("k"), KelmValue(v)})}};
}
// Takes the container as an argument so that a case can create an element in a different list than
// the one it is later moved in.
std::pair<ContainerIdx, OpContent> list_insert(ContainerIdx c, std::int64_t v) {
  return {c, ListInsert{make_list_insert_slice({KelmValue(v)}), 0}};
}
std::pair<ContainerIdx, OpContent> style_start(ContainerIdx c) {
  return {c, StyleStart{std::make_shared<const StyleOp>(StyleOp{0, 1, InternalString("bold"), KelmValue(true), 0})}};
}
std::pair<ContainerIdx, OpContent> style_end(ContainerIdx c) { return {c, StyleEnd{}}; }
// Elements are named by peer and lamport, not by counter: IdLp{1, 0} appears as L0@1 in the
// errors, while 0@1 is an op id.
std::pair<ContainerIdx, OpContent> move(IdLp element) { return {kList, ListMove{0, element, 1}}; }
std::pair<ContainerIdx, OpContent> set(IdLp element) {
  return {kList, ListSet{std::make_shared<const SetListOp>(SetListOp{element, KelmValue(std::int64_t(9))})}};
}
std::pair<ContainerIdx, OpContent> tree(TreeOpKind kind, TreeID target, std::optional<TreeID> parent) {
  return {kTree, TreeOp{std::make_shared<const TreeOpData>(TreeOpData{kind, target, parent, Bytes{0x80}})}};
}
// Without a parent the node refers to nothing else, so such a create passes on its own.
std::pair<ContainerIdx, OpContent> create(TreeID target, std::optional<TreeID> parent = std::nullopt) {
  return tree(TreeOpKind::Create, target, parent);
}

// A case imports history, which has to be applied in full, and then batch. The expected error is
// compared as a whole, including the id of the op that is blamed.
struct Case {
  const char* name;
  std::vector<Change> history;  // imported first, must pass
  std::vector<Change> batch;
  std::string error;  // empty: the batch passes
};

// Two conditions guard list elements. With no dependencies 0@2 has lamport 0, and element L0@1
// also has 0, so it cannot be older than the move. After two ops of its own, 2@2 has lamport 2,
// which is above 0, but the element is still refused because peer 1 is not in that op's history.
std::vector<Case> cases() {
  // Being in the log or in the same batch is not enough; only dependencies and earlier ops of the
  // same change count. In the last case both ops are bad, the move at 0@2 and the style end at
  // 1@2, and the error names 1@2 because style ends are checked before list elements, whatever the
  // op order.
  return {
      {"no references", {}, {change({1, 0}, {}, {map_set(1), map_set(2)})}, ""},
      {"style end at counter 0", {}, {change({1, 0}, {}, {style_end(kText)})},
       "Decode error: (Text style end anchor 0@1 is not preceded by a style start anchor in the same text)"},
      {"style end right after its start in one change", {}, {change({1, 0}, {}, {style_start(kText), style_end(kText)})}, ""},
      {"style end after a start stored earlier", {change({1, 0}, {}, {style_start(kText)})},
       {change({1, 1}, at(1, 0), {style_end(kText)})}, ""},
      {"style end after a start of another text", {change({1, 0}, {}, {style_start(kOtherText)})},
       {change({1, 1}, at(1, 0), {style_end(kText)})},
       "Decode error: (Text style end anchor 1@1 is not preceded by a style start anchor in the same text)"},
      {"style end after an op of another kind", {}, {change({1, 0}, {}, {map_set(1), style_end(kText)})},
       "Decode error: (Text style end anchor 1@1 is not preceded by a style start anchor in the same text)"},
      {"move of an element in the history", {change({1, 0}, {}, {list_insert(kList, 1)})},
       {change({2, 0}, at(1, 0), {move(IdLp{1, 0}), set(IdLp{1, 0})})}, ""},
      {"move of an element inserted earlier in the same change", {},
       {change({1, 0}, {}, {list_insert(kList, 1), move(IdLp{1, 0})})}, ""},
      {"move of an element whose lamport is not below the move's", {change({1, 0}, {}, {list_insert(kList, 1)})},
       {change({2, 0}, {}, {move(IdLp{1, 0})})},
       "Decode error: (Movable list op 0@2 targets element L0@1, which is not in the list's causal history)"},
      {"move of an element created by a map op", {change({1, 0}, {}, {map_set(1)})},
       {change({2, 0}, at(1, 0), {move(IdLp{1, 0})})},
       "Decode error: (Movable list op 0@2 targets element L0@1, which is not in the list's causal history)"},
      {"set of an element of another list", {change({1, 0}, {}, {list_insert(ContainerIdx::from_parts(ContainerType::movable_list(), 9), 1)})},
       {change({2, 0}, at(1, 0), {set(IdLp{1, 0})})},
       "Decode error: (Movable list op 0@2 targets element L0@1, which is not in the list's causal history)"},
      {"move of a concurrent element with a lower lamport",
       {change({1, 0}, {}, {list_insert(kList, 1)}), change({2, 0}, {}, {map_set(1), map_set(2)})},
       {change({2, 2}, at(2, 1), {move(IdLp{1, 0})})},
       "Decode error: (Movable list op 2@2 targets element L0@1, which is not in the list's causal history)"},
      {"move of an element nobody created", {change({2, 0}, {}, {map_set(1), map_set(2)})},
       {change({2, 2}, at(2, 1), {move(IdLp{7, 0})})},
       "Decode error: (Movable list op 2@2 targets element L0@7, which is not in the list's causal history)"},
      {"tree node under a parent in the history", {change({1, 0}, {}, {create(TreeID{1, 0})})},
       {change({2, 0}, at(1, 0), {create(TreeID{2, 0}, TreeID{1, 0})})}, ""},
      {"tree node under a parent created earlier in the same change", {},
       {change({1, 0}, {}, {create(TreeID{1, 0}), create(TreeID{1, 1}, TreeID{1, 0})})}, ""},
      {"tree node under a concurrent parent", {change({1, 0}, {}, {create(TreeID{1, 0})})},
       {change({2, 0}, {}, {create(TreeID{2, 0}, TreeID{1, 0})})},
       "Decode error: (Tree op 0@2 names parent 0@1, which is not in the tree's causal history)"},
      {"tree node under a parent created in another change of the same import", {},
       {change({1, 0}, {}, {create(TreeID{1, 0})}), change({2, 0}, {}, {create(TreeID{2, 0}, TreeID{1, 0})})},
       "Decode error: (Tree op 0@2 names parent 0@1, which is not in the tree's causal history)"},
      {"tree delete of a node in the history", {change({1, 0}, {}, {create(TreeID{1, 0})})},
       {change({2, 0}, at(1, 0), {tree(TreeOpKind::Delete, TreeID{1, 0}, std::nullopt)})}, ""},
      {"tree delete of a node nobody created", {},
       {change({2, 0}, {}, {tree(TreeOpKind::Delete, TreeID{5, 3}, std::nullopt)})},
       "Decode error: (Tree op 0@2 deletes node 3@5, which is not in the tree's causal history)"},
      {"tree delete of a node created earlier in the same change", {},
       {change({2, 0}, {}, {create(TreeID{2, 0}), tree(TreeOpKind::Delete, TreeID{2, 0}, std::nullopt)})}, ""},
      {"tree parent named by a map op's id", {change({1, 0}, {}, {map_set(1)})},
       {change({2, 0}, at(1, 0), {create(TreeID{2, 0}, TreeID{1, 0})})},
       "Decode error: (Tree op 0@2 names parent 0@1, which is not in the tree's causal history)"},
      {"tree parent of another tree", {change({1, 0}, {}, {{ContainerIdx::from_parts(ContainerType::tree(), 8), TreeOp{std::make_shared<const TreeOpData>(TreeOpData{TreeOpKind::Create, TreeID{1, 0}, std::nullopt, Bytes{0x80}})}}})},
       {change({2, 0}, at(1, 0), {create(TreeID{2, 0}, TreeID{1, 0})})},
       "Decode error: (Tree op 0@2 names parent 0@1, which is not in the tree's causal history)"},
      {"tree parent created concurrently but moved by an op in the history",
       {change({1, 0}, {}, {create(TreeID{1, 0})}), change({3, 0}, {}, {create(TreeID{3, 0})}),
        change({3, 1}, Frontiers{ID{3, 0}, ID{1, 0}}, {tree(TreeOpKind::Move, TreeID{1, 0}, TreeID{3, 0})})},
       {change({2, 0}, at(3, 1), {create(TreeID{2, 0}, TreeID{1, 0})})}, ""},
      {"first failing list decides: style ends before moves",
       {change({1, 0}, {}, {map_set(1)})},
       {change({2, 0}, {}, {move(IdLp{1, 0}), style_end(kText)})},
       "Decode error: (Text style end anchor 1@2 is not preceded by a style start anchor in the same text)"},
  };
}

TEST(OpReferences, ImportedReferencesAreCheckedAgainstTheHistory) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    OpLog log;
    auto history = log.import_changes(c.history);
    ASSERT_TRUE(history) << history.error().to_string();
    // A history that is left waiting would not be in the graph, and the case would then test
    // something else than its name says.
    ASSERT_TRUE(history->pending.empty());
    std::string before = log.dump();
    auto result = log.import_changes(c.batch);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error().to_string();
      // A change that waits has not had its references checked yet, so passing must also mean that
      // nothing was parked.
      EXPECT_TRUE(result->pending.empty());
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind(), KelmErrorKind::DecodeError);
      // The text is compared in full because several cases differ only in which op or target is
      // named.
      EXPECT_EQ(result.error().to_string(), c.error);
      // A refused import leaves the op log exactly as it was.
      EXPECT_EQ(log.dump(), before);
    }
  }
}

TEST(OpReferences, PendingChangeIsCheckedWhenItsDependencyArrives) {
  OpLog log;
  ASSERT_TRUE(log.import_changes({change({1, 0}, {}, {create(TreeID{1, 0})})}));
  // Waits for 0@3, then names a parent its history never held.
  auto waiting = log.import_changes({change({2, 0}, at(3, 0), {create(TreeID{2, 0}, TreeID{1, 0})})});
  ASSERT_TRUE(waiting);
  EXPECT_FALSE(waiting->pending.empty());
  std::string before = log.dump();
  // 0@3 has no dependencies, so it does not bring 0@1 into the history of the waiting change. The
  // error then names 0@2, an op that is not in this batch.
  auto released = log.import_changes({change({3, 0}, {}, {map_set(1)})});
  ASSERT_FALSE(released);
  EXPECT_EQ(released.error().to_string(),
            "Decode error: (Tree op 0@2 names parent 0@1, which is not in the tree's causal history)");
  // The new change is not stored and the waiting one stays in the pool, just as before the call.
  EXPECT_EQ(log.dump(), before);
}

TEST(OpReferences, RecordingSkipsWhatTheChangeItselfProvides) {
  // Each op takes one counter, so the list runs from 5@1 to 13@1. The style end at 6 follows the
  // start at 5, but the one at 7 follows another end. The parent 8@1 and the deleted node 9@1 are
  // created by this change, and the deleted root is no node to look up.
  Change c = change({1, 5}, at(1, 4),
                    {style_start(kText), style_end(kText), style_end(kText), create(TreeID{1, 8}),
                     create(TreeID{1, 9}, TreeID{1, 8}), create(TreeID{1, 10}, TreeID{7, 7}),
                     tree(TreeOpKind::Delete, TreeID{1, 9}, std::nullopt),
                     tree(TreeOpKind::Move, TreeID{1, 8}, kDeletedTreeRoot), move(IdLp{4, 2})});
  // The recording step is called without an import, so the lamport is set here. The lamports of
  // the ops are derived from it.
  c.lamport = 20;
  PendingReferences refs;
  record_op_references(c, refs);
  ASSERT_EQ(refs.style_ends.size(), 1u);
  EXPECT_EQ(refs.style_ends[0].op, (ID{1, 7}));
  // Of the five tree ops only the create at 10@1 names a node from outside the change, 7@7.
  ASSERT_EQ(refs.tree_nodes.size(), 1u);
  EXPECT_EQ(refs.tree_nodes[0].op, (ID{1, 10}));
  EXPECT_EQ(refs.tree_nodes[0].node, (TreeID{7, 7}));
  EXPECT_EQ(refs.tree_nodes[0].kind, TreeReferenceKind::Parent);
  ASSERT_EQ(refs.elements.size(), 1u);
  EXPECT_EQ(refs.elements[0].op, (ID{1, 13}));
  // The move is the ninth op, at offset 13 - 5 = 8, so its lamport is 20 + 8 = 28. It is recorded
  // because the later lookup compares it with the lamport of the element, here 2.
  EXPECT_EQ(refs.elements[0].op_lamport, 28u);
  EXPECT_EQ(refs.elements[0].element, (IdLp{4, 2}));
}

// The state a trimmed history starts from, holding what each case puts in it.
class RootState : public ShallowRootState {
 public:
  // These three lists are the whole content of the state. They start empty, so a case that fills
  // nothing describes a start state that holds no targets.
  std::vector<ID> style_starts;
  std::vector<ShallowListElement> elements;
  std::vector<ShallowTreeNode> nodes;

  std::vector<ContainerIdx> containers() const override { return {kText, kList, kTree}; }
  // Map entries are not among the reference targets tested here, so an empty answer is enough. The
  // same goes for the list item and text chunk queries below.
  base::Result<std::vector<ShallowMapEntry>, KelmError> map_entries(ContainerIdx) const override {
    return std::vector<ShallowMapEntry>{};
  }
  base::Result<std::vector<ShallowListElement>, KelmError> movable_list_elements(ContainerIdx list) const override {
    // Answers for kList alone; another list gets an empty result and not an error, meaning that it
    // holds no such element.
    return list == kList ? elements : std::vector<ShallowListElement>{};
  }
  base::Result<std::vector<ShallowTreeNode>, KelmError> tree_nodes(ContainerIdx tree) const override {
    return tree == kTree ? nodes : std::vector<ShallowTreeNode>{};
  }
  base::Result<std::vector<ShallowListItem>, KelmError> list_items_in_span(ContainerIdx, ShallowSpan) const override {
    return std::vector<ShallowListItem>{};
  }
  base::Result<std::vector<RichtextElement>, KelmError> text_chunks_in_span(ContainerIdx, ShallowSpan) const override {
    return std::vector<RichtextElement>{};
  }
  base::Result<std::vector<RichtextElement>, KelmError> text_chunks(ContainerIdx) const override {
    return std::vector<RichtextElement>{};
  }
  base::Result<std::optional<std::pair<SharedStyleOp, std::uint64_t>>, KelmError> style_start(ContainerIdx text,
                                                                                            ID anchor) const override {
    std::optional<std::pair<SharedStyleOp, std::uint64_t>> out;
    // Both the text and the exact anchor id have to match. An empty optional means that no style
    // starts there, which is different from a failed lookup.
    if (text == kText && std::find(style_starts.begin(), style_starts.end(), anchor) != style_starts.end()) {
      out.emplace(std::make_shared<const RichtextStyleOp>(RichtextStyleOp{"bold", KelmValue(true)}), 0);
    }
    return out;
  }
};

struct ShallowCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and work only on the
  // state passed to them.
  void (*fill)(RootState&);
  Change change;
  std::string error;  // empty: the change passes
};

// The history is trimmed before 5@1 and 2@3; the kept history starts with 5@1. A target in the
// trimmed part holds only when the state the kept history starts from holds it.
TEST(OpReferences, TrimmedTargetsAreLookedUpInTheKeptStartState) {
  // The cases come in pairs, with the same change once against a state that holds the target and
  // once against an empty one. The targets are trimmed ops: 1@3 for the style end at 2@3, and the
  // element and node with counter 2 of peer 1. As all of them lie below 5@1 in the history, only
  // the start state decides.
  const ShallowCase cases[] = {
      {"style end after a start the start state holds", [](RootState& r) { r.style_starts = {ID{3, 1}}; },
       change({3, 2}, at(1, 5), {style_end(kText)}), ""},
      {"style end after a trimmed op that is no style start", [](RootState&) {},
       change({3, 2}, at(1, 5), {style_end(kText)}),
       "Decode error: (Text style end anchor 2@3 is not preceded by a style start anchor in the same text)"},
      {"move of an element the start state holds",
       [](RootState& r) { r.elements = {ShallowListElement{CompactIdLp::make(1, 2), KelmValue(1), IdLp{1, 2}, IdLp{1, 2}}}; },
       change({2, 0}, at(1, 5), {move(IdLp{1, 2})}), ""},
      {"move of a trimmed element the start state does not hold", [](RootState&) {},
       change({2, 0}, at(1, 5), {move(IdLp{1, 2})}),
       "Decode error: (Movable list op 0@2 targets element L2@1, which is not in the list's causal history)"},
      {"tree node under a parent the start state holds",
       [](RootState& r) { r.nodes = {ShallowTreeNode{TreeID{1, 2}, std::nullopt, Bytes{0x80}, IdFull{1, 2, 2}}}; },
       change({2, 0}, at(1, 5), {create(TreeID{2, 0}, TreeID{1, 2})}), ""},
      {"tree node under a trimmed parent the start state does not hold", [](RootState&) {},
       change({2, 0}, at(1, 5), {create(TreeID{2, 0}, TreeID{1, 2})}),
       "Decode error: (Tree op 0@2 names parent 2@1, which is not in the tree's causal history)"},
  };
  for (const ShallowCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpLog log;
    // The first kept change depends on the last trimmed op of each peer, 4@1 and 1@3. Through it a
    // change on 5@1 has the trimmed ops of both peers in its history.
    Change first = change({1, 5}, Frontiers{ID{1, 4}, ID{3, 1}}, {map_set(1)});
    first.lamport = 5;
    // The version vector gives the exclusive ends of the trimmed part, counters 0..4 of peer 1 and
    // 0..1 of peer 3, and the frontier names the first kept op.
    auto loaded = log.load_trimmed_history(VersionVector{{1, 5}, {3, 2}}, at(1, 5), {first});
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    auto root = std::make_shared<RootState>();
    c.fill(*root);
    // The state has to be in place before the import, since the references are checked during that
    // call. The object returned by lock() is a temporary that ends with this statement, so it is
    // not held while the import runs.
    log.history_cache().lock()->set_shallow_root_state(root);
    auto result = log.import_changes({c.change});
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error().to_string();
      EXPECT_TRUE(result->pending.empty());
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().to_string(), c.error);
    }
  }
}

// A target inside a stored block that does not parse: the import fails with the block's
// failure, not with a reference text that blames the op.
TEST(OpReferences, TargetInAnUnreadableBlockReportsTheBlockFailure) {
  auto arena = std::make_shared<SimpleContainerTable>();
  // The list is registered in a real container table here, unlike the fixed indices above, and the
  // returned index is used for both the insert and the later move.
  ContainerIdx list = arena->register_container(ContainerID::root("list", ContainerType::movable_list()));
  OpLog source{{}, arena};
  ASSERT_TRUE(source.import_changes({change({1, 0}, {}, {list_insert(list, 1)})}));
  // The log that comes back holds 0@1 in a block that fails to parse. The move below is valid in
  // itself, with the element in its history, so the lookup has to read that block.
  auto loaded = test::load_with_unreadable_block(source, ID{1, 0});
  auto result = loaded->import_changes({change({2, 0}, at(1, 0), {{list, ListMove{0, IdLp{1, 0}, 1}}})});
  ASSERT_FALSE(result);
  // rfind with position 0 can only match at the very start, so this is a prefix test. The parse
  // failure that follows the colon is left open, and the message is printed if the prefix differs.
  EXPECT_EQ(result.error().to_string().rfind("Decode error: (cannot parse change block 0@1: ", 0), 0u)
      << result.error().to_string();
}

}  // namespace
}  // namespace kelm::op_references_test
