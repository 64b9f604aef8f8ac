// Containers cut off from every root: which are dead, which answers are kept and when they are
// dropped, and the refusal of a local op on a dead container.
#include <gtest/gtest.h>

#include <functional>

#include "kelm/handler/handler.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

struct DeadFixture {
  DocCoreRef doc = DocCore::create(5);
  MapHandler show = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  base::Result<Transaction, KelmError> begin() { return Transaction::start(doc); }
  bool dead(ContainerIdx idx) {
    std::lock_guard lock(doc->state_lock());
    return doc->doc_state_locked().is_dead(idx);
  }
  const DeadContainersCache& cache() { return doc->doc_state_locked().dead_cache(); }
  // show.cue (map) holding cue.notes (text).
  std::pair<MapHandler, TextHandler> cue_with_notes(Transaction& t) {
    MapHandler cue = *show.insert_container(&t, "cue", Handler(MapHandler()))->get_if<MapHandler>();
    TextHandler notes = *cue.insert_container(&t, "notes", Handler(TextHandler()))->get_if<TextHandler>();
    return {cue, notes};
  }
};

struct DeadTest : DeadFixture, ::testing::Test {};

TEST(DeadContainers, TheWalkKeepsThePathItClimbedFromTheCheckedContainer) {
  struct Case {
    const char* name;
    bool grandchild_first;
    std::size_t kept;
  };
  for (const Case& c : {Case{"grandchild first", true, 2}, Case{"child first", false, 1}}) {
    SCOPED_TRACE(c.name);
    DeadFixture f;
    auto t_held = f.begin();
    Transaction& t = *t_held;
    auto [cue, notes] = f.cue_with_notes(t);
    EXPECT_FALSE(f.dead(*notes.idx()));
    ASSERT_TRUE(f.show.remove(&t, "cue").ok());
    EXPECT_TRUE(f.dead(c.grandchild_first ? *notes.idx() : *cue.idx()));
    {
      std::lock_guard lock(f.doc->state_lock());
      EXPECT_EQ(f.cache().under_sequence_or_map.size(), c.kept);
    }
    t.commit();
  }
}

TEST_F(DeadTest, DeadAnswersAreKeptPerParentKindUntilSomethingCanBringTheContainerBack) {
  auto t_held = begin();
  Transaction& t = *t_held;
  auto [cue, notes] = cue_with_notes(t);
  ASSERT_TRUE(show.remove(&t, "cue").ok());
  // The grandchild's walk passes the child: both are kept; the root is alive and never kept.
  EXPECT_TRUE(dead(*notes.idx()));
  EXPECT_FALSE(dead(*show.idx()));
  {
    std::lock_guard lock(doc->state_lock());
    EXPECT_EQ(cache().under_sequence_or_map, (std::unordered_set<ContainerIdx>{*notes.idx(), *cue.idx()}));
    EXPECT_TRUE(cache().under_tree_or_movable_list.empty());
  }
  // An op on a dead container is refused and spends no counter.
  const Counter next = t.next_id().counter;
  auto refused = notes.insert(&t, 0, "go");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ContainerDeleted);
  EXPECT_NE(refused.error().to_string().find("You cannot apply the op on a deleted container."), std::string::npos)
      << refused.error().to_string();
  EXPECT_EQ(t.next_id().counter, next);

  // A tree node's metadata map dies with its node, kept in the other set; a move drops that set.
  TreeHandler tree = *handler_for(doc, ContainerID::root("plot", ContainerType::tree())).get_if<TreeHandler>();
  auto node = tree.create(&t, TreeParentId::root(), 0);
  auto other = tree.create(&t, TreeParentId::root(), 1);
  ASSERT_TRUE(node.ok() && other.ok());
  MapHandler meta = *tree.get_meta(*node);
  ASSERT_TRUE(tree.delete_node(&t, *node).ok());
  EXPECT_TRUE(dead(*meta.idx()));
  {
    std::lock_guard lock(doc->state_lock());
    EXPECT_EQ(cache().under_tree_or_movable_list, std::unordered_set<ContainerIdx>{*meta.idx()});
  }
  // A create leaves the set; a move drops it.
  ASSERT_TRUE(tree.create(&t, TreeParentId::root(), 0).ok());
  {
    std::lock_guard lock(doc->state_lock());
    EXPECT_FALSE(cache().under_tree_or_movable_list.empty());
  }
  ASSERT_TRUE(tree.move_to(&t, *other, TreeParentId::root(), 0).ok());
  {
    std::lock_guard lock(doc->state_lock());
    EXPECT_TRUE(cache().under_tree_or_movable_list.empty());
    EXPECT_FALSE(cache().under_sequence_or_map.empty());
  }
  // The walk asks the tree again and still finds the node deleted.
  EXPECT_TRUE(dead(*meta.idx()));
  t.commit();
}

// Typing keeps the last container found alive; any change that can cut it off asks again.
TEST(DeadContainers, AContainerTypedIntoDiesWithTheParentItIsCutFrom) {
  using CutOff = std::function<base::Result<void, KelmError>(Transaction&, MapHandler&, TextHandler&)>;
  struct Case {
    const char* name;
    // Builds a text below the show root and returns the edit that cuts it off.
    std::function<base::Result<CutOff, KelmError>(Transaction&, MapHandler&, TextHandler&)> build;
  };
  const Case cases[] = {
      {"map key overwritten",
       [](Transaction& t, MapHandler& show, TextHandler& notes) -> base::Result<CutOff, KelmError> {
         WF_TRY(Handler text, show.insert_container(&t, "notes", Handler(TextHandler())));
         notes = *text.get_if<TextHandler>();
         return CutOff([](Transaction& t, MapHandler& show, TextHandler&) { return show.insert(&t, "notes", KelmValue(1.0)); });
       }},
      {"list element deleted",
       [](Transaction& t, MapHandler& show, TextHandler& notes) -> base::Result<CutOff, KelmError> {
         WF_TRY(Handler list, show.insert_container(&t, "cues", Handler(ListHandler())));
         ListHandler cues = *list.get_if<ListHandler>();
         WF_TRY(Handler text, cues.insert_container(&t, 0, Handler(TextHandler())));
         notes = *text.get_if<TextHandler>();
         return CutOff([cues](Transaction& t, MapHandler&, TextHandler&) mutable { return cues.delete_range(&t, 0, 1); });
       }},
      {"movable list element replaced",
       [](Transaction& t, MapHandler& show, TextHandler& notes) -> base::Result<CutOff, KelmError> {
         WF_TRY(Handler list, show.insert_container(&t, "order", Handler(MovableListHandler())));
         MovableListHandler order = *list.get_if<MovableListHandler>();
         WF_TRY(Handler text, order.push_container(&t, Handler(TextHandler())));
         notes = *text.get_if<TextHandler>();
         return CutOff([order](Transaction& t, MapHandler&, TextHandler&) mutable { return order.set(&t, 0, KelmValue(2.0)); });
       }},
      {"tree node deleted",
       [](Transaction& t, MapHandler& show, TextHandler& notes) -> base::Result<CutOff, KelmError> {
         WF_TRY(Handler made, show.insert_container(&t, "plot", Handler(TreeHandler())));
         TreeHandler plot = *made.get_if<TreeHandler>();
         WF_TRY(TreeID node, plot.create(&t, TreeParentId::root(), 0));
         WF_TRY(MapHandler meta, plot.get_meta(node));
         WF_TRY(Handler text, meta.insert_container(&t, "notes", Handler(TextHandler())));
         notes = *text.get_if<TextHandler>();
         return CutOff([plot, node](Transaction& t, MapHandler&, TextHandler&) mutable { return plot.delete_node(&t, node); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeadFixture f;
    auto t_held = f.begin();
    Transaction& t = *t_held;
    TextHandler notes;
    auto cut_off = c.build(t, f.show, notes);
    ASSERT_TRUE(cut_off.ok()) << cut_off.error().to_string();
    ASSERT_TRUE(notes.insert(&t, 0, "a").ok());
    ASSERT_TRUE(notes.insert(&t, 1, "b").ok());
    ASSERT_TRUE((*cut_off)(t, f.show, notes).ok());
    auto refused = notes.insert(&t, 2, "c");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), KelmErrorKind::ContainerDeleted);
    t.commit();
  }
}

// Writing a key's own value again records nothing, but on a deleted map it is refused like any
// other write.
TEST_F(DeadTest, ADeletedMapRefusesEvenAnUnchangedValue) {
  auto t_held = begin();
  Transaction& t = *t_held;
  MapHandler cue = cue_with_notes(t).first;
  ASSERT_TRUE(cue.insert(&t, "label", KelmValue::string("LX 1")).ok());
  const Counter before = t.next_id().counter;
  ASSERT_TRUE(cue.insert(&t, "label", KelmValue::string("LX 1")).ok());
  EXPECT_EQ(t.next_id().counter, before);
  ASSERT_TRUE(show.remove(&t, "cue").ok());
  auto refused = cue.insert(&t, "label", KelmValue::string("LX 1"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ContainerDeleted);
  t.commit();
}

TEST_F(DeadTest, ARemovalTakenBackMakesItsContainersAliveAgain) {
  auto t_held = begin();
  Transaction& t = *t_held;
  // Named, not a structured binding: clang 14 cannot capture one in the lambda below.
  TextHandler notes = cue_with_notes(t).second;
  auto taken_back = t.all_or_nothing([&]() -> base::Result<void, KelmError> {
    WF_TRY_VOID(show.remove(&t, "cue"));
    EXPECT_TRUE(dead(*notes.idx()));
    return base::Err(KelmError::arg_err("refused later in the edit"));
  });
  ASSERT_FALSE(taken_back.ok());
  EXPECT_FALSE(dead(*notes.idx()));
  ASSERT_TRUE(notes.insert(&t, 0, "go").ok());
  t.commit();
  EXPECT_EQ(notes.to_string(), "go");
}

}  // namespace
}  // namespace kelm
