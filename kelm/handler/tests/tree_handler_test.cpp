/*
 * Drives tree edits through the handler and checks them against the tree state, the transaction's
 * ops and the event hints recorded with them. An attached node takes its id from the op that
 * creates it, so expected ids are written out by hand and depend on the order of the edits. Where
 * a transaction is open, the state already shows its edits. Detached trees get their edits with a
 * null transaction; copies into a map and refusals are checked too, and a random run at the end
 * compares both kinds of tree step by step.
 */
#include "kelm/handler/tree_handler.hpp"

#include <gtest/gtest.h>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::tree_handler_test {
namespace {

constexpr PeerID kPeer = 7;

// Each test starts from a new document with peer 7 and one empty root tree. `tree` comes from
// `doc`, so `doc` must stay declared first.
struct TreeFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(kPeer);
  // A listener, so that transactions keep their event hints.
  DocCore::SubscriptionId listener = doc->subscribe_events([](const DocEvent&) {});
  TreeHandler tree = *handler_for(doc, ContainerID::root("outline", ContainerType::tree())).get_if<TreeHandler>();

  // Reads the live state, which already holds the edits of a transaction still open.
  const TreeState& state() { return std::get<TreeState>(doc->state_locked(*tree.idx())); }
  std::vector<TreeID> state_children(TreeParentId parent) {
    std::vector<TreeID> out;
    for (const SiblingEntry& e : state().children(parent)) out.push_back(e.id);
    return out;
  }
  base::Result<Transaction, KelmError> begin() { return Transaction::start(doc); }
  // The hints the transaction recorded for the tree, one per tree op.
  const std::vector<EventHint>& hints(const Transaction& txn) { return *txn.hints_of(*tree.idx()); }
  TreeID make(Transaction& txn, TreeParentId parent, std::size_t index) {
    auto made = tree.create(&txn, parent, index);
    EXPECT_TRUE(made.ok()) << made.error().to_string();
    return *made;
  }
};

TEST_F(TreeFixture, CreateMoveAndDeleteFollowTheTreeState) {
  auto txn_held = begin();
  // Refers into the Result, so `txn_held` must outlive every use of `txn`.
  Transaction& txn = *txn_held;
  TreeID a = make(txn, TreeParentId::root(), 0);
  TreeID b = make(txn, TreeParentId::root(), 1);
  TreeID c = make(txn, TreeParentId::node(a), 0);
  // The fourth op, so its id has counter 3, though it becomes the first child: ids follow the
  // order of edits, not of siblings.
  TreeID first = make(txn, TreeParentId::root(), 0);  // before a
  EXPECT_EQ(a, (TreeID{kPeer, 0}));
  EXPECT_EQ(c, (TreeID{kPeer, 2}));
  EXPECT_EQ(state_children(TreeParentId::root()), (std::vector<TreeID>{first, a, b}));
  EXPECT_EQ(state_children(TreeParentId::node(a)), (std::vector<TreeID>{c}));

  // b under c; then a after first's successor (index 1 of [first, a] stays; index 1 of root).
  ASSERT_TRUE(tree.move_to(&txn, b, TreeParentId::node(c), 0).ok());
  EXPECT_EQ(*state().parent_of(b), TreeParentId::node(c));
  // The index counts the siblings without the moved node: taking `first` out of [first, a] leaves
  // [a], and 1 puts it behind `a`.
  ASSERT_TRUE(tree.move_to(&txn, first, TreeParentId::root(), 1).ok());
  EXPECT_EQ(state_children(TreeParentId::root()), (std::vector<TreeID>{a, first}));

  // One delete op covers the subtree: `b`, moved under `c` above, counts as deleted through its
  // parent, with no op of its own.
  ASSERT_TRUE(tree.delete_node(&txn, c).ok());
  EXPECT_EQ(state().is_node_deleted(c), std::optional<bool>(true));
  EXPECT_EQ(state().is_node_deleted(b), std::optional<bool>(true));  // below a deleted node
  EXPECT_TRUE(state_children(TreeParentId::node(a)).empty());

  // Every edit is one op with its hint: creates, moves with old places, the delete.
  const auto& ops = txn.ops();
  // Four creates, two moves and one delete, so hints 4 and 5 are the moves and 6 is the delete.
  ASSERT_EQ(ops.size(), 7u);
  const auto& move_b = std::get<TreeDiffItem>(hints(txn)[4]);
  EXPECT_EQ(move_b.kind, TreeDiffItem::Kind::Move);
  EXPECT_EQ(move_b.old_parent, TreeParentId::root());
  EXPECT_EQ(move_b.old_index, 2u);
  EXPECT_EQ(move_b.parent, TreeParentId::node(c));
  const auto& move_first = std::get<TreeDiffItem>(hints(txn)[5]);
  EXPECT_EQ(move_first.old_index, 0u);
  EXPECT_EQ(move_first.index, 1u);
  const auto& del = std::get<TreeDiffItem>(hints(txn)[6]);
  EXPECT_EQ(del.kind, TreeDiffItem::Kind::Delete);
  EXPECT_EQ(del.old_parent, TreeParentId::node(a));
  EXPECT_EQ(std::get<TreeOp>(ops[6].content).op->kind, TreeOpKind::Delete);
  EXPECT_EQ(ops[6].counter, 6);

  txn.commit();
  std::lock_guard lock(doc->state_lock());
  EXPECT_EQ(doc->oplog_locked().op_count(), 7u);
  // The version vector holds the next free counter, 7, while the frontier names the last op,
  // counter 6.
  EXPECT_EQ(doc->oplog_locked().vv().get_or_zero(kPeer), 7);
  EXPECT_EQ(doc->doc_state_locked().frontiers(), Frontiers::from_id(ID{kPeer, 6}));
}

TEST_F(TreeFixture, RefusedEditsLeaveStateAndTransactionUnchanged) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  TreeID a = make(txn, TreeParentId::root(), 0);
  TreeID b = make(txn, TreeParentId::node(a), 0);
  TreeID c = make(txn, TreeParentId::node(b), 0);
  ASSERT_TRUE(tree.delete_node(&txn, c).ok());
  const std::size_t ops_before = txn.ops().size();
  const TreeID missing{kPeer, 99};

  // `result` is a value, not a function: the edits run while the table is built, from top to
  // bottom, and the loop only reads what they gave. They can share one state because a refused
  // edit changes nothing, which the end of the test confirms.
  struct Case {
    const char* what;
    base::Result<void, KelmError> result;
    std::string text;
  };
  Case cases[] = {
      {"under own child", tree.move_to(&txn, a, TreeParentId::node(b), 0),
       "Movable Tree Error: `Cycle move` occurs when moving tree nodes."},
      {"under itself", tree.move_to(&txn, b, TreeParentId::node(b), 0),
       "Movable Tree Error: `Cycle move` occurs when moving tree nodes."},
      {"deleted node", tree.move_to(&txn, c, TreeParentId::root(), 0),
       "Movable Tree Error: TreeID TreeID { peer: 7, counter: 2 } is deleted or does not exist"},
      {"unknown node", tree.delete_node(&txn, missing),
       "Movable Tree Error: TreeID TreeID { peer: 7, counter: 99 } is deleted or does not exist"},
      {"unknown parent", tree.move_to(&txn, b, TreeParentId::node(missing), 0),
       "Movable Tree Error: The parent of tree node is not found TreeID { peer: 7, counter: 99 }"},
      {"index past the end", tree.move_to(&txn, b, TreeParentId::root(), 2),
       "Movable Tree Error: The index(2) should be <= the length of children (1)"},
      {"deleted pseudo-parent", tree.move_to(&txn, b, TreeParentId::deleted(), 0),
       "Movable Tree Error: The provided parent id is invalid"},
  };
  for (Case& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.what;
    EXPECT_EQ(c.result.error().to_string(), c.text) << c.what;
  }
  auto create_far = tree.create(&txn, TreeParentId::root(), 5);
  ASSERT_FALSE(create_far.ok());
  EXPECT_EQ(create_far.error().to_string(), "Movable Tree Error: The index(5) should be <= the length of children (1)");
  auto meta = tree.get_meta(missing);
  ASSERT_FALSE(meta.ok());
  EXPECT_EQ(meta.error().to_string(), "Movable Tree Error: TreeID TreeID { peer: 7, counter: 99 } doesn't exist");

  EXPECT_EQ(txn.ops().size(), ops_before);
  EXPECT_EQ(*state().parent_of(a), TreeParentId::root());
  EXPECT_EQ(*state().parent_of(b), TreeParentId::node(a));
}

TEST_F(TreeFixture, EditsNeedAnAttachedTreeAndATransaction) {
  TreeHandler detached;
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  // The detached tree has no state to work on, so even a valid transaction does not help.
  auto misuse = detached.tree_create_with_txn(txn, TreeParentId::root(), 0, DisabledPositionPolicy::GenerateWithoutJitter);
  ASSERT_FALSE(misuse.ok());
  EXPECT_EQ(misuse.error().to_string(),
            "The given method (inner_state) is not allowed when the container is detached. You should insert the "
            "container to the doc first.");
  // `txn` is still open on this document, and an attached tree given no transaction answers with
  // the duplicate-transaction error.
  auto no_txn = tree.create(nullptr, TreeParentId::root(), 0);
  ASSERT_FALSE(no_txn.ok());
  EXPECT_EQ(no_txn.error().kind(), KelmErrorKind::DuplicatedTransactionError);
  auto detached_move = detached.tree_op_move_with_position(txn, TreeID{kPeer, 0}, TreeParentId::root(), 0,
                                                         FractionalIndex::default_key(), 0);
  ASSERT_FALSE(detached_move.ok());
  EXPECT_EQ(detached_move.error().kind(), KelmErrorKind::MisuseDetachedContainer);
  DocCoreRef other = DocCore::create(8);
  auto foreign_held = Transaction::start(other);
  Transaction& foreign = *foreign_held;
  auto wrong_doc = tree.create(&foreign, TreeParentId::root(), 0);
  ASSERT_FALSE(wrong_doc.ok());
  EXPECT_EQ(wrong_doc.error().to_string(),
            "Context's client_id(" + std::to_string(kPeer) + ") does not match Container's client_id(8)");
  EXPECT_TRUE(foreign.ops().empty());
  // The ops' own refusals come before the mismatch.
  auto unknown_move = tree.tree_op_move_with_position(foreign, TreeID{kPeer, 99}, TreeParentId::root(), 0,
                                                      FractionalIndex::default_key(), 0);
  ASSERT_FALSE(unknown_move.ok());
  EXPECT_EQ(unknown_move.error().debug_string(), "TreeError(TreeNodeDeletedOrNotExist(TreeID { peer: 7, counter: 99 }))");
  // With positions disabled, the Refuse policy gives a tree error even for the foreign
  // transaction, so that check too comes before the one on documents.
  std::get<TreeState>(doc->state_locked(*tree.idx())).disable_fractional_index();
  auto not_enabled = tree.tree_create_with_txn(foreign, TreeParentId::root(), 0, DisabledPositionPolicy::Refuse);
  ASSERT_FALSE(not_enabled.ok());
  EXPECT_EQ(not_enabled.error().kind(), KelmErrorKind::TreeError);
  EXPECT_TRUE(foreign.ops().empty());
  // A document has one open transaction at a time, and `txn` still holds that place.
  auto second = Transaction::start(doc);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind(), KelmErrorKind::DuplicatedTransactionError);
}

TEST_F(TreeFixture, DisabledPositionGeneration) {
  std::get<TreeState>(doc->state_locked(*tree.idx())).disable_fractional_index();
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto refused = tree.tree_create_with_txn(txn, TreeParentId::root(), 0, DisabledPositionPolicy::Refuse);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(),
            "Movable Tree Error: Fractional index is not enabled, you should enable it first by "
            "`KelmTree::set_enable_fractional_index`");
  EXPECT_TRUE(txn.ops().empty());
  // The same create goes through under the other policy, which makes a position although the
  // feature is off; an only child gets the key with the single byte 80.
  auto made = tree.tree_create_with_txn(txn, TreeParentId::root(), 0, DisabledPositionPolicy::GenerateWithoutJitter);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(state().entry(*made)->position->to_string(), "80");
}

TEST_F(TreeFixture, CreatingBetweenEqualPositionsRespacesTheFollowingSiblings) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  const FractionalIndex same = FractionalIndex::default_key();
  // These ids are chosen by the test, and match the counters 0 to 2 the three creates take.
  TreeID a{kPeer, 0}, b{kPeer, 1}, c{kPeer, 2};
  ASSERT_TRUE(tree.tree_op_create_with_position(txn, a, TreeParentId::root(), 0, same).ok());
  ASSERT_TRUE(tree.tree_op_create_with_position(txn, b, TreeParentId::root(), 1, same).ok());
  ASSERT_TRUE(tree.tree_op_create_with_position(txn, c, TreeParentId::root(), 2, same).ok());
  // No key lies between `a` and `b`, as both are equal, so the new node gets one above `a`, and
  // `b` and `c` are moved to keys above that.
  auto made = tree.tree_create_with_txn(txn, TreeParentId::root(), 1, DisabledPositionPolicy::GenerateWithoutJitter);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(state_children(TreeParentId::root()), (std::vector<TreeID>{a, *made, b, c}));

  // One Create, then Moves of b and c to indexes 2 and 3 with keys above the new one.
  const auto& ops = txn.ops();
  ASSERT_EQ(ops.size(), 6u);
  EXPECT_EQ(std::get<TreeDiffItem>(hints(txn)[3]).kind, TreeDiffItem::Kind::Create);
  // Op 4 moves `b` at index 2 and op 5 moves `c` at 3, hence k - 2. Old and new index agree, since
  // the create before had already pushed them from 1 and 2; only their keys change.
  for (std::size_t k = 4; k < 6; ++k) {
    const auto& hint = std::get<TreeDiffItem>(hints(txn)[k]);
    EXPECT_EQ(hint.kind, TreeDiffItem::Kind::Move);
    EXPECT_EQ(hint.index, k - 2);
    EXPECT_EQ(hint.old_index, k - 2);
  }
  EXPECT_EQ(std::get<TreeDiffItem>(hints(txn)[4]).target, b);
  std::vector<FractionalIndex> keys;
  for (TreeID id : {*made, b, c}) keys.push_back(*state().entry(id)->position);
  EXPECT_TRUE(same < keys[0] && keys[0] < keys[1] && keys[1] < keys[2]);
}

TEST_F(TreeFixture, NeighboursWithNoKeyBetweenThemAreRespaced) {
  // 80 and 80 00: nothing sorts strictly between them, as peers' data may leave it.
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  TreeID a{kPeer, 0}, b{kPeer, 1};
  ASSERT_TRUE(tree.tree_op_create_with_position(txn, a, TreeParentId::root(), 0, FractionalIndex::from_bytes({0x80})).ok());
  ASSERT_TRUE(
      tree.tree_op_create_with_position(txn, b, TreeParentId::root(), 1, FractionalIndex::from_bytes({0x80, 0x00})).ok());
  // The public create() respaces as well: `a` keeps its key and `b` moves up to make room.
  auto made = tree.create(&txn, TreeParentId::root(), 1);
  ASSERT_TRUE(made.ok()) << made.error().to_string();
  EXPECT_EQ(state_children(TreeParentId::root()), (std::vector<TreeID>{a, *made, b}));
  ASSERT_EQ(txn.ops().size(), 4u);
  const auto& move = std::get<TreeDiffItem>(hints(txn)[3]);
  EXPECT_EQ(move.kind, TreeDiffItem::Kind::Move);
  EXPECT_EQ(move.target, b);
  EXPECT_EQ(move.index, 2u);
}

TEST(DetachedTree, ValueIsFlatAndBreadthFirst) {
  TreeHandler tree;
  EXPECT_EQ(tree.get_value(), KelmValue::list({}));
  TreeID a = *tree.create(nullptr, TreeParentId::root(), 0);
  TreeID b = *tree.create(nullptr, TreeParentId::root(), 1);
  // `c` is created last but under `a`, before `b` in depth-first order, so the flat list a, b, c
  // below shows a walk level by level.
  TreeID c = *tree.create(nullptr, TreeParentId::node(a), 0);
  MapHandler meta = *tree.get_meta(c);
  ASSERT_TRUE(meta.insert(nullptr, "cue", KelmValue(12)).ok());

  // Builds the expected entry of a node: a root has a null parent, and `index` counts among
  // siblings, not in the flat list.
  auto node = [](TreeID id, std::optional<TreeID> parent, KelmValue meta, int index) {
    KelmMap m;
    m["id"] = KelmValue::string(to_string(id));
    m["parent"] = parent ? KelmValue::string(to_string(*parent)) : KelmValue::null();
    m["meta"] = std::move(meta);
    m["index"] = KelmValue(index);
    return KelmValue::map(std::move(m));
  };
  // get_value() leaves the metadata as this fixed string; get_deep_value() puts the map itself in
  // its place.
  const KelmValue unresolved = KelmValue::string("UnResolved");
  EXPECT_EQ(tree.get_value(), KelmValue::list({node(a, std::nullopt, unresolved, 0), node(b, std::nullopt, unresolved, 1),
                                               node(c, a, unresolved, 0)}));
  KelmMap cue;
  cue["cue"] = KelmValue(12);
  EXPECT_EQ(tree.get_deep_value(),
            KelmValue::list({node(a, std::nullopt, KelmValue::map({}), 0), node(b, std::nullopt, KelmValue::map({}), 1),
                             node(c, a, KelmValue::map(cue), 0)}));
  // A detached node has a counter too, here 2 for the third create, with the largest 64-bit number
  // in place of a peer.
  EXPECT_EQ(to_string(c), "2@18446744073709551615");
  EXPECT_EQ(tree.node_parent(c), TreeParentId::node(a));
  EXPECT_EQ(tree.node_parent(a), TreeParentId::root());

  // The same checks as attached trees.
  auto cycle = tree.move_to(nullptr, a, TreeParentId::node(c), 0);
  ASSERT_FALSE(cycle.ok());
  EXPECT_EQ(cycle.error().to_string(), "Movable Tree Error: `Cycle move` occurs when moving tree nodes.");
  ASSERT_TRUE(tree.delete_node(nullptr, a).ok());
  EXPECT_EQ(tree.node_parent(a), TreeParentId::deleted());
  EXPECT_EQ(tree.get_value(), KelmValue::list({node(b, std::nullopt, unresolved, 0)}));
  // A node deleted along with its parent is still known to the tree; an id the tree never gave out
  // is lacking.
  EXPECT_FALSE(tree.lacks_node(c));
  EXPECT_TRUE(tree.lacks_node(TreeID{kPeer, 0}));
}

TEST_F(TreeFixture, InsertingADetachedTreeCopiesItBreadthFirst) {
  TreeHandler source;
  TreeID a = *source.create(nullptr, TreeParentId::root(), 0);
  TreeID c = *source.create(nullptr, TreeParentId::node(a), 0);
  // The order of creation here, a, c, b, d, differs from the breadth-first order a, b, c, d, so
  // the ids of the copy show which one was followed.
  TreeID b = *source.create(nullptr, TreeParentId::root(), 1);
  TreeID d = *source.create(nullptr, TreeParentId::node(a), 1);
  ASSERT_TRUE(source.get_meta(d)->insert(nullptr, "label", KelmValue::string("D")).ok());
  (void)b;
  (void)c;

  MapHandler root = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto inserted = root.insert_container(&txn, "outline", Handler(source));
  ASSERT_TRUE(inserted.ok()) << inserted.error().to_string();
  const TreeHandler& copy = *inserted->get_if<TreeHandler>();
  // The map set takes counter 0 and names the tree; nodes follow in breadth-first order:
  // a (1), b (2), c (3), d (4), then the metadata entry of d (5).
  EXPECT_EQ(copy.attached().id, ContainerID::normal(ID{kPeer, 0}, ContainerType::tree()));
  TreeID na{kPeer, 1}, nb{kPeer, 2}, nc{kPeer, 3}, nd{kPeer, 4};
  EXPECT_EQ(copy.children(TreeParentId::root()), (std::vector<TreeID>{na, nb}));
  EXPECT_EQ(copy.children(TreeParentId::node(na)), (std::vector<TreeID>{nc, nd}));
  EXPECT_EQ(copy.get_meta(nd)->get_value().as_map().at("label"), KelmValue::string("D"));
  EXPECT_EQ(txn.ops().size(), 6u);
  // The detached handle now knows where its content went; its own value is unchanged.
  EXPECT_EQ(source.attached_after_insert()->id, copy.attached().id);
  EXPECT_EQ(source.get_value().as_list().size(), 4u);
  // The document's value of the map reaches the tree and its metadata.
  KelmValue deep = root.get_deep_value();
  // The document nests nodes under `children`, so only the two roots are listed here, against four
  // in the detached tree's flat value.
  const KelmList& nodes = deep.as_map().at("outline").as_list();
  ASSERT_EQ(nodes.size(), 2u);
  const KelmValue& d_node = nodes[0].as_map().at("children").as_list()[1];
  EXPECT_EQ(d_node.as_map().at("meta").as_map().at("label"), KelmValue::string("D"));
}

TEST_F(TreeFixture, InsertingAnAttachedTreeCopiesItInPreOrder) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  TreeID a = make(txn, TreeParentId::root(), 0);
  TreeID b = make(txn, TreeParentId::root(), 1);
  // Depth first gives a, c, b and level by level a, b, c, so the new counters below tell the two
  // apart.
  TreeID c = make(txn, TreeParentId::node(a), 0);
  ASSERT_TRUE(tree.get_meta(b)->insert(&txn, "label", KelmValue::string("B")).ok());
  (void)c;
  MapHandler root = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  auto inserted = root.insert_container(&txn, "copy", Handler(tree));
  ASSERT_TRUE(inserted.ok()) << inserted.error().to_string();
  const TreeHandler& copy = *inserted->get_if<TreeHandler>();
  // Counters 0-3 are the source's edits, 4 the map set; then a (5), c (6), b (7).
  TreeID na{kPeer, 5}, nc{kPeer, 6}, nb{kPeer, 7};
  EXPECT_EQ(copy.children(TreeParentId::root()), (std::vector<TreeID>{na, nb}));
  EXPECT_EQ(copy.children(TreeParentId::node(na)), (std::vector<TreeID>{nc}));
  EXPECT_EQ(copy.get_meta(nb)->get_value().as_map().at("label"), KelmValue::string("B"));
}

TEST_F(TreeFixture, ContainersOfUnknownKindAreNotTransferred) {
  MapHandler root = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  MapHandler holder = *handler_for(doc, ContainerID::root("holder", ContainerType::map())).get_if<MapHandler>();
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  // A map that holds, one level down, a container of a kind this engine does not know.
  Handler inner = *holder.insert_container(&txn, "inner", Handler(MapHandler()));
  const ContainerIdx inner_idx = *inner.get_if<MapHandler>()->idx();
  // The op is shared, as it is written twice: into the inner map here and into a metadata map
  // below.
  auto odd = std::make_shared<const MapSet>(
      MapSet{InternalString("odd"), KelmValue::container(ContainerID::normal(ID{9, 9}, ContainerType::from_code(9)))});
  ASSERT_TRUE(txn.apply_local_op(inner_idx, MapOp{odd}, MapHint{"odd"}).ok());
  const std::size_t before = txn.ops().size();

  auto refused = root.insert_container(&txn, "copy", Handler(holder));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(),
            "Invalid argument (Cannot create a container of type Unknown(9): the type is unknown to this version of "
            "Kelm)");
  // The search below the container runs before the map set is recorded, so nothing has to be
  // undone.
  EXPECT_EQ(txn.ops().size(), before);
  EXPECT_EQ(root.len(), 0u);

  // A tree whose node metadata holds such a container is refused the same way.
  TreeID n = make(txn, TreeParentId::root(), 0);
  ASSERT_TRUE(tree.get_meta(n)->insert_container(&txn, "holder", Handler(MapHandler())).ok());
  // The metadata value only names the inserted map; it has to be resolved against the document to
  // get a handler that has an index.
  MapHandler node_holder = *with_arena_read(tree.get_meta(n)->get_value().as_map().at("holder"), doc)
                                .handler()
                                .get_if<MapHandler>();
  ASSERT_TRUE(txn.apply_local_op(*node_holder.idx(), MapOp{odd}, MapHint{"odd"}).ok());
  EXPECT_FALSE(check_transferable_descendants(Handler(tree)).ok());
}

TEST_F(TreeFixture, ContainersOfAnotherDocumentAreRefused) {
  DocCoreRef other = DocCore::create(8);
  Handler foreign = handler_for(other, ContainerID::root("t", ContainerType::tree()));
  MapHandler root = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto refused = root.insert_container(&txn, "x", foreign);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "Invalid argument (Cannot insert a container attached to another KelmDoc)");
  EXPECT_TRUE(txn.ops().empty());
}

}  // namespace
}  // namespace kelm::tree_handler_test

namespace kelm::tree_handler_test {
namespace {

// The same random edits on an attached tree (positions in the tree state) and on a detached one
// (plain child vectors) must give the same shape, refusals included.
TEST(TreeHandlerModel, AttachedAndDetachedTreesAgreeUnderRandomEdits) {
  DocCoreRef doc = DocCore::create(5);
  TreeHandler attached = *handler_for(doc, ContainerID::root("t", ContainerType::tree())).get_if<TreeHandler>();
  TreeHandler detached;
  // One transaction spans the run, so the attached tree is compared while its edits are
  // uncommitted.
  auto txn_held = Transaction::start(doc);
  Transaction& txn = *txn_held;
  // Both vectors grow together, so one index names the same node on both sides although the ids
  // differ. Deleted nodes stay in, to be picked again and refused.
  std::vector<TreeID> a_ids, d_ids;  // the same node, by creation order
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  // A xorshift generator: the fixed seed makes every run the same, and it must not be zero, or it
  // would stay zero. A range of 0 gives 0 instead of dividing by it.
  auto next = [&](std::uint64_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return n == 0 ? 0 : seed % n;
  };
  auto pick_parent = [&](bool attached_side) {
    std::uint64_t k = next(a_ids.size() + 1);
    if (k == a_ids.size()) return TreeParentId::root();
    return TreeParentId::node(attached_side ? a_ids[k] : d_ids[k]);
  };
  // Lists the children of the root and of each node ever created, as ranks in creation order
  // rather than ids, which differ between the trees.
  auto shape = [&](const TreeHandler& t, const std::vector<TreeID>& ids) {
    std::vector<std::vector<std::size_t>> out;
    auto rank = [&](TreeID id) { return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin()); };
    std::vector<TreeParentId> parents{TreeParentId::root()};
    for (TreeID id : ids) parents.push_back(TreeParentId::node(id));
    for (const TreeParentId& p : parents) {
      std::vector<std::size_t> kids;
      for (TreeID c : t.children(p)) kids.push_back(rank(c));
      out.push_back(kids);
    }
    return out;
  };
  int moved = 0, refused = 0;
  for (int step = 0; step < 1200; ++step) {
    const std::uint64_t roll = a_ids.empty() ? 0 : next(25);
    // Rolls 0 to 11 create, 12 to 23 move and 24 deletes, so about one edit in 25 removes a
    // subtree and the tree can grow. With no nodes yet the step creates.
    const int action = roll < 12 ? 0 : roll < 24 ? 1 : 2;
    // Kept so the detached side can rewind and draw the same numbers as the attached one. This
    // works only while both sides draw in the same order: node, parent, index.
    const std::uint64_t saved = seed;
    bool a_ok = false, d_ok = false;
    // Parent, then an index that is one past the end now and then (a refusal on both sides).
    auto place = [&](bool attached_side, const TreeHandler& t) {
      TreeParentId parent = pick_parent(attached_side);
      // With three children the index is 0 to 4, and a create at 4 is past the end.
      return std::make_pair(parent, static_cast<std::size_t>(next(t.children(parent).size() + 2)));
    };
    if (action == 0) {
      auto [ap, ai] = place(true, attached);
      auto a = attached.create(&txn, ap, ai);
      seed = saved;
      auto [dp, di] = place(false, detached);
      auto d = detached.create(nullptr, dp, di);
      a_ok = a.ok();
      d_ok = d.ok();
      // Ids are added after both sides have drawn, as the draws range over the size of `a_ids`. If
      // only one side succeeded, the check below ends the test.
      if (a_ok && d_ok) {
        a_ids.push_back(*a);
        d_ids.push_back(*d);
      }
    } else if (action == 1) {
      std::size_t who = next(a_ids.size());
      auto [ap, ai] = place(true, attached);
      auto a = attached.move_to(&txn, a_ids[who], ap, ai);
      seed = saved;
      // Drawn again after the rewind, not for its value, which is the same, but to bring the
      // generator to the point where the parent is drawn.
      who = next(a_ids.size());
      auto [dp, di] = place(false, detached);
      auto d = detached.move_to(nullptr, d_ids[who], dp, di);
      a_ok = a.ok();
      d_ok = d.ok();
      // A move refused by both must also be refused for the same reason.
      if (!a_ok && !d_ok) EXPECT_EQ(a.error().tree().kind(), d.error().tree().kind()) << step;
    } else {
      // One draw serves both sides, so nothing is rewound.
      std::size_t who = next(a_ids.size());
      a_ok = attached.delete_node(&txn, a_ids[who]).ok();
      d_ok = detached.delete_node(nullptr, d_ids[who]).ok();
    }
    ASSERT_EQ(a_ok, d_ok) << "step " << step << " action " << action;
    if (action == 1 && a_ok) ++moved;
    if (!a_ok) ++refused;
    ASSERT_EQ(shape(attached, a_ids), shape(detached, d_ids)) << "step " << step;
  }
  // Guards against a run that passes because too little happened: it must have made, moved and
  // refused enough.
  EXPECT_GT(a_ids.size(), 100u) << moved;
  EXPECT_GT(moved, 50) << refused;
  EXPECT_GT(refused, 20);
}

}  // namespace
}  // namespace kelm::tree_handler_test
