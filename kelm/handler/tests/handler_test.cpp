/*
 * Checks handlers in both of their states: detached, edited with a null transaction, and attached
 * to a document, edited here through an open transaction. The attached tests start a transaction
 * on the fixture's document, fetch root handlers, edit, and read back through the same handlers
 * before any commit, so they rely on uncommitted edits being visible to reads. Refused edits are
 * judged by error kind, reported position or message, and the transaction's op list shows which
 * calls were recorded. Order of checks matters throughout: several cases break two rules at once
 * and pin which error wins.
 */
#include "kelm/handler/handler.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kelm/container/tree/debug_forms.hpp"
#include "kelm/handler/debug_forms.hpp"
#include "kelm/handler/tests/handler_doc_fixture.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::handler_test {
namespace {

// Ids made by edits in these tests carry this peer, so the first op of a fresh document is counter
// 0 under peer 3.
constexpr PeerID kPeer = 3;

// GoogleTest builds a new fixture for each test, so each one starts with an empty document and op
// counters at zero.
struct DocFixture : testing::HandlerDocFixture<kPeer> {
  // The result owns the transaction. Tests keep it in a local and work through a reference into
  // it, so that local must outlive the reference; being a local, it is also destroyed before the
  // fixture's document.
  base::Result<Transaction, KelmError> begin() { return Transaction::start(doc); }
};

// The peer in these ids is 2^64 - 1, the largest 64-bit value, with counter 0. Two detached
// handlers of one kind therefore print the same id, and only the kind at the end tells the cases
// apart.
TEST(HandlerIdentity, DetachedHandlersNameTheirKindUnderTheReservedPeer) {
  const std::pair<Handler, std::string> cases[] = {
      {TextHandler(), "cid:0@18446744073709551615:Text"},
      {MapHandler(), "cid:0@18446744073709551615:Map"},
      {ListHandler(), "cid:0@18446744073709551615:List"},
      {MovableListHandler(), "cid:0@18446744073709551615:MovableList"},
      {TreeHandler(), "cid:0@18446744073709551615:Tree"},
      {CounterHandler(), "cid:0@18446744073709551615:Counter"},
  };
  for (const auto& [handler, text] : cases) {
    EXPECT_FALSE(handler.is_attached());
    EXPECT_EQ(to_string(handler_container_id(handler)), text);
  }
}

TEST_F(DocFixture, AttachedHandlersKeepTheirIdAndIndex) {
  const ContainerID cues = ContainerID::root("cues", ContainerType::list());
  Handler h = handler_for(doc, cues);
  EXPECT_EQ(h.kind(), ContainerKind::List);
  EXPECT_EQ(handler_container_id(h), cues);
  // The lookup is dereferenced without a check, so this also relies on handler_for having
  // registered the id in the arena.
  EXPECT_EQ(h.attached()->idx, *doc->arena().id_to_idx(cues));
  // Type code 9 maps to no known kind. The handler becomes Unknown but still keeps the full id it
  // was made from.
  const ContainerID odd = ContainerID::normal(ID{1, 2}, ContainerType::from_code(9));
  Handler unknown = handler_for(doc, odd);
  EXPECT_EQ(unknown.kind(), ContainerKind::Unknown);
  EXPECT_EQ(handler_container_id(unknown), odd);
}

// Builds one container of each kind and reads them all through the same dispatch. The tree is left
// untouched and must read as an empty list, and the unknown kind must read as null.
TEST_F(DocFixture, ValuesByKindAttachedAndDetached) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto text = root<TextHandler>("title", ContainerType::text());
  ASSERT_TRUE(text.insert(&txn, 0, "Act").ok());
  ASSERT_TRUE(text.insert(&txn, 3, " Ⅰ").ok());
  auto map = root<MapHandler>("settings", ContainerType::map());
  ASSERT_TRUE(map.insert(&txn, "fps", KelmValue(24)).ok());
  auto list = root<ListHandler>("cues", ContainerType::list());
  ASSERT_TRUE(list.insert(&txn, 0, KelmValue(2)).ok());
  // Inserting at 0 again pushes the 2 to index 1, so the expected [1, 2] proves that positions are
  // honoured and not just the order of calls.
  ASSERT_TRUE(list.insert(&txn, 0, KelmValue(1)).ok());
  auto movable = root<MovableListHandler>("order", ContainerType::movable_list());
  ASSERT_TRUE(movable.push(&txn, KelmValue::string("a")).ok());
  ASSERT_TRUE(movable.push(&txn, KelmValue::string("b")).ok());
  auto counter = root<CounterHandler>("count", ContainerType::counter());
  ASSERT_TRUE(counter.increment(&txn, 1.5).ok());
  // 1.5 + 2 gives the 3.5 expected below; the counter's value is a double even when the step is
  // whole.
  ASSERT_TRUE(counter.increment(&txn, 2).ok());
  auto tree = root<TreeHandler>("outline", ContainerType::tree());
  // Never attached, so it takes a null transaction and keeps its 0.25 apart from the document's
  // counter.
  CounterHandler loose;
  ASSERT_TRUE(loose.increment(nullptr, 0.25).ok());

  KelmMap fps;
  fps["fps"] = KelmValue(24);
  const std::pair<Handler, KelmValue> cases[] = {
      {text, KelmValue::string("Act Ⅰ")},
      {map, KelmValue::map(fps)},
      {list, KelmValue::list({KelmValue(1), KelmValue(2)})},
      {movable, KelmValue::list({KelmValue::string("a"), KelmValue::string("b")})},
      {tree, KelmValue::list({})},
      {counter, KelmValue(3.5)},
      {loose, KelmValue(0.25)},
      {handler_for(doc, ContainerID::normal(ID{1, 2}, ContainerType::from_code(9))), KelmValue::null()},
  };
  for (const auto& [handler, value] : cases) {
    // The debug form is streamed on failure because the loop alone would not tell which kind went
    // wrong.
    EXPECT_EQ(handler_kind_dispatch(handler), value) << debug_form(handler).plain();
  }
  // Counts code points, not bytes: the numeral takes three bytes in UTF-8, so the string has 7
  // bytes but a length of 5.
  EXPECT_EQ(text.len_unicode(), 5u);
}

TEST_F(DocFixture, ASwitchedHandlerSharesTheContainer) {
  MapHandler detached;
  // The switch happens while the map is still empty. The key inserted afterwards through the first
  // handler must show up in the copy, which a copy of the content would fail.
  Handler copy = handler_kind_switch(Handler(detached));
  ASSERT_TRUE(detached.insert(nullptr, "k", KelmValue(1)).ok());
  EXPECT_EQ(handler_kind_dispatch(copy).as_map().at("k"), KelmValue(1));

  Handler attached = handler_for(doc, ContainerID::root("m", ContainerType::map()));
  // Counted once the first attached handler exists, so the only new owner of the document is the
  // switched handler. Exactly one more reference means that nothing else kept hold of it.
  const long before = doc.use_count();
  Handler again = handler_kind_switch(attached);
  EXPECT_EQ(doc.use_count(), before + 1);
  EXPECT_EQ(again.attached()->idx, attached.attached()->idx);
  EXPECT_EQ(handler_container_id(again), handler_container_id(attached));
}

TEST_F(DocFixture, ArenaReadTurnsContainerValuesIntoHandlers) {
  ValueOrHandler plain = with_arena_read(KelmValue(7), doc);
  ASSERT_TRUE(plain.is_value());
  EXPECT_EQ(plain.value(), KelmValue(7));
  const ContainerID child = ContainerID::normal(ID{kPeer, 4}, ContainerType::tree());
  // Makes sure the id is unregistered beforehand, so the index found at the end of the test can
  // only come from with_arena_read.
  EXPECT_FALSE(doc->arena().id_to_idx(child));
  ValueOrHandler h = with_arena_read(KelmValue::container(child), doc);
  ASSERT_FALSE(h.is_value());
  EXPECT_EQ(h.handler().kind(), ContainerKind::Tree);
  EXPECT_EQ(h.handler().attached()->idx, *doc->arena().id_to_idx(child));
}

TEST_F(DocFixture, NestedContainersReadAsDeepValues) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto show = root<MapHandler>("show", ContainerType::map());
  ListHandler detached_cues;
  ASSERT_TRUE(detached_cues.insert(nullptr, 0, KelmValue(1)).ok());
  TextHandler note;
  ASSERT_TRUE(note.insert(nullptr, 0, "go").ok());
  // Both sides are detached here, so the text becomes a child of the list with no document
  // involved.
  ASSERT_TRUE(detached_cues.insert_container(nullptr, 1, note).ok());

  // Inserting the detached list into an attached map brings its whole content along, the text
  // child included, and returns a handler to the attached copy.
  auto inserted = show.insert_container(&txn, "cues", detached_cues);
  ASSERT_TRUE(inserted.ok()) << inserted.error().to_string();
  // The map names the list; the list names the text; both were copied with new ids.
  const ContainerID list_id = ContainerID::normal(ID{kPeer, 0}, ContainerType::list());
  // The map insert is the first op of the transaction, hence counter 0 under the fixture's peer
  // for the new list. A shallow read stops at that id.
  EXPECT_EQ(show.get_value().as_map().at("cues"), KelmValue::container(list_id));
  KelmMap deep;
  deep["cues"] = KelmValue::list({KelmValue(1), KelmValue::string("go")});
  // The deep read follows the ids instead: the list id becomes its elements and the text id
  // becomes "go".
  EXPECT_EQ(show.get_deep_value(), KelmValue::map(deep));
  // Detached reads give child handlers by their values.
  EXPECT_EQ(detached_cues.get_value(), KelmValue::list({KelmValue(1), KelmValue::string("go")}));
  // The original handler remembers the attached copy made from it, even though it was a nested
  // child and never passed to the map itself.
  EXPECT_EQ(note.attached_after_insert()->id.container_type(), ContainerType::text());
}

TEST_F(DocFixture, MovableListsCarryChildContainersIntoTheDocument) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto show = root<MapHandler>("show", ContainerType::map());
  MovableListHandler order;
  ASSERT_TRUE(order.push(nullptr, KelmValue(1)).ok());
  CounterHandler count;
  ASSERT_TRUE(count.increment(nullptr, 4).ok());
  ASSERT_TRUE(order.push_container(nullptr, count).ok());
  auto inserted = show.insert_container(&txn, "order", order);
  ASSERT_TRUE(inserted.ok()) << inserted.error().to_string();
  // Refers into the result, which has to stay alive for the rest of the test.
  const MovableListHandler& copy = *inserted->get_if<MovableListHandler>();
  EXPECT_EQ(copy.len(), 2u);
  EXPECT_EQ(copy.get_value().as_list()[1].as_container().container_type(), ContainerType::counter());
  // The list element stays the integer 1, while the counter child, raised by 4, reads as the
  // double 4.0.
  EXPECT_EQ(copy.get_deep_value(), KelmValue::list({KelmValue(1), KelmValue(4.0)}));
  EXPECT_EQ(order.attached_after_insert()->id, copy.attached().id);
}

TEST_F(DocFixture, RangeDeletionsCheckTheirBounds) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto attached = root<ListHandler>("cues", ContainerType::list());
  ListHandler detached;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(attached.insert(&txn, static_cast<std::uint64_t>(i), KelmValue(i)).ok());
    ASSERT_TRUE(detached.insert(nullptr, static_cast<std::uint64_t>(i), KelmValue(i)).ok());
  }
  // Taken after the setup inserts, so that the count at the end covers only the deletions.
  const std::size_t ops = txn.ops().size();
  // The two lists hold the same 0 to 5, so one set of expectations serves both.
  for (ListHandler* list : {&attached, &detached}) {
    // A detached list is edited without a transaction; its bounds are checked the same way.
    Transaction* edit_txn = list->is_attached() ? &txn : nullptr;
    // The detached list is also given the transaction here, and still reports the range: bounds
    // are checked before the misuse. The error carries the end of the range, 3 + 5 = 8, against
    // the length 6.
    auto past_end = list->delete_range(&txn, 3, 5);
    ASSERT_FALSE(past_end.ok());
    EXPECT_EQ(past_end.error().pos(), 8u);
    EXPECT_EQ(past_end.error().len(), 6u);
    // A search from position 0 that returns 0 means "starts with". The line number after the colon
    // is left out, so edits to the source don't break the test.
    EXPECT_EQ(past_end.error().text().rfind("Position: kelm/handler/list_handler.cpp:", 0), 0u)
        << past_end.error().text();
    // The start is 2^64 - 2, and adding 3 in 64 bits would wrap round to 1, which looks like a
    // valid end. The message must show the largest 64-bit value instead, so the sum saturates.
    auto wraps = list->delete_range(&txn, 18446744073709551614ull, 3);
    ASSERT_FALSE(wraps.ok());
    EXPECT_EQ(wraps.error().to_string().rfind(
                  "Index out of bound. The given pos is 18446744073709551615, but the length is 6. Position: ", 0),
              0u);
    EXPECT_TRUE(list->delete_range(&txn, 9, 0).ok());  // nothing to delete, nothing checked
    // Removes the two elements at indexes 1 and 2, leaving 0, 3, 4, 5.
    ASSERT_TRUE(list->delete_range(edit_txn, 1, 2).ok());
    EXPECT_EQ(list->get_value(), KelmValue::list({KelmValue(0), KelmValue(3), KelmValue(4), KelmValue(5)}));
  }
  // One op for the attached deletion, though it removed two elements. The refused and empty
  // deletions and the edit of the detached list add none.
  EXPECT_EQ(txn.ops().size(), ops + 1);
  auto far_insert = attached.insert(&txn, 9, KelmValue(0));
  ASSERT_FALSE(far_insert.ok());
  EXPECT_EQ(far_insert.error().kind(), KelmErrorKind::OutOfBound);
}

TEST_F(DocFixture, DetachedMapsAndListsRefuseATransaction) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  MapHandler map;
  ASSERT_TRUE(map.insert(nullptr, "k", KelmValue(1)).ok());
  ListHandler list;
  ASSERT_TRUE(list.insert(nullptr, 0, KelmValue(1)).ok());
  MovableListHandler movable;
  ASSERT_TRUE(movable.insert(nullptr, 0, KelmValue(1)).ok());
  // The container value sits inside a list, so the guard has to look into nested values and not
  // only at the outermost one.
  const KelmValue holds_container =
      KelmValue::list({KelmValue::container(ContainerID::root("cues", ContainerType::list()))});
  // One edit that must fail. The method is the name expected in the misuse message and plays no
  // part for other error kinds; movable lists report a different one from maps and lists.
  struct Case {
    const char* what;
    std::function<base::Result<void, KelmError>()> edit;
    KelmErrorKind kind;
    const char* method = "inner_state";
  };
  const Case cases[] = {
      {"map insert", [&] { return map.insert(&txn, "k", KelmValue(2)); }, KelmErrorKind::MisuseDetachedContainer},
      {"map insert of a container value: the guard comes first",
       [&] { return map.insert(&txn, "k", holds_container); }, KelmErrorKind::ArgErr},
      {"map remove", [&] { return map.remove(&txn, "k"); }, KelmErrorKind::MisuseDetachedContainer},
      {"map child", [&]() -> base::Result<void, KelmError> {
         // The call yields a handler on success, so the macro drops the value and passes on the
         // error to fit the common signature.
         WF_TRY_VOID(map.insert_container(&txn, "c", Handler(ListHandler())));
         return {};
       },
       KelmErrorKind::MisuseDetachedContainer},
      {"list insert", [&] { return list.insert(&txn, 1, KelmValue(2)); }, KelmErrorKind::MisuseDetachedContainer},
      {"list insert past the end: the bound comes first", [&] { return list.insert(&txn, 2, KelmValue(2)); },
       KelmErrorKind::OutOfBound},
      {"list child", [&]() -> base::Result<void, KelmError> {
         WF_TRY_VOID(list.insert_container(&txn, 0, Handler(MapHandler())));
         return {};
       },
       KelmErrorKind::MisuseDetachedContainer},
      {"list delete", [&] { return list.delete_range(&txn, 0, 1); }, KelmErrorKind::MisuseDetachedContainer},
      {"movable list insert", [&] { return movable.insert(&txn, 1, KelmValue(2)); },
       KelmErrorKind::MisuseDetachedContainer, "with_state"},
      {"movable list insert past the end: the bound comes first", [&] { return movable.insert(&txn, 2, KelmValue(2)); },
       KelmErrorKind::OutOfBound},
      {"movable list insert of a container value: the guard comes next",
       [&] { return movable.insert(&txn, 1, holds_container); }, KelmErrorKind::ArgErr},
      {"movable list push", [&] { return movable.push(&txn, KelmValue(2)); }, KelmErrorKind::MisuseDetachedContainer,
       "with_state"},
      {"movable list child", [&]() -> base::Result<void, KelmError> {
         WF_TRY_VOID(movable.push_container(&txn, Handler(MapHandler())));
         return {};
       },
       KelmErrorKind::MisuseDetachedContainer, "with_state"},
      {"movable list delete", [&] { return movable.delete_range(&txn, 0, 1); }, KelmErrorKind::MisuseDetachedContainer,
       "with_state"},
      {"movable list delete past the end: the bound comes first", [&] { return movable.delete_range(&txn, 0, 2); },
       KelmErrorKind::OutOfBound},
      {"movable list move", [&] { return movable.mov(&txn, 0, 0); }, KelmErrorKind::MisuseDetachedContainer,
       "with_state"},
      {"movable list set", [&] { return movable.set(&txn, 0, KelmValue(2)); }, KelmErrorKind::MisuseDetachedContainer,
       "with_state"},
      {"movable list child set", [&]() -> base::Result<void, KelmError> {
         WF_TRY_VOID(movable.set_container(&txn, 0, Handler(MapHandler())));
         return {};
       },
       KelmErrorKind::MisuseDetachedContainer, "with_state"},
  };
  // The cases share the same three handlers and depend on each earlier refusal having changed
  // nothing. Had the list insert at 1 gone through, position 2 would no longer be past the end.
  for (const Case& c : cases) {
    auto refused = c.edit();
    ASSERT_FALSE(refused.ok()) << c.what;
    EXPECT_EQ(refused.error().kind(), c.kind) << c.what;
    if (c.kind == KelmErrorKind::MisuseDetachedContainer) {
      // Compares the whole message, because the kind alone would not show which method was named.
      EXPECT_EQ(refused.error().to_string(), KelmError::misuse_detached_container(c.method).to_string()) << c.what;
    }
  }
  // Nothing was changed or recorded.
  EXPECT_EQ(map.get_value(), KelmValue::map({{"k", KelmValue(1)}}));
  EXPECT_EQ(list.get_value(), KelmValue::list({KelmValue(1)}));
  EXPECT_EQ(movable.get_value(), KelmValue::list({KelmValue(1)}));
  EXPECT_TRUE(txn.ops().empty());
  // An empty range deletes nothing, through a transaction or not.
  EXPECT_TRUE(list.delete_range(&txn, 0, 0).ok());
  // With length 0 the call returns before the misuse check, so even a detached list accepts the
  // transaction.
  EXPECT_TRUE(movable.delete_range(&txn, 0, 0).ok());
  EXPECT_EQ(movable.get_value(), KelmValue::list({KelmValue(1)}));
}

TEST_F(DocFixture, AnEmptyDeleteAtTheEndOfAnAttachedListSucceeds) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto list = root<ListHandler>("cues", ContainerType::list());
  EXPECT_TRUE(list.delete_range(&txn, 0, 0).ok());  // empty list
  ASSERT_TRUE(list.insert(&txn, 0, KelmValue(1)).ok());
  ASSERT_TRUE(list.insert(&txn, 1, KelmValue(2)).ok());
  const std::size_t ops = txn.ops().size();
  // Position 2 equals the length, where no element exists; with length 0 it is still accepted and
  // records no op.
  EXPECT_TRUE(list.delete_range(&txn, 2, 0).ok());
  EXPECT_EQ(txn.ops().size(), ops);
  EXPECT_EQ(list.get_value(), KelmValue::list({KelmValue(1), KelmValue(2)}));
}

// Without a transaction a detached list checks the range even when it is empty: with length 2, a
// start of 2 passes and 3 is refused. Given a transaction, an empty range is accepted wherever it
// starts.
TEST_F(DocFixture, DetachedListsRefuseAnEmptyDeletePastTheirEnd) {
  ListHandler list;
  MovableListHandler movable;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(list.insert(nullptr, static_cast<std::uint64_t>(i), KelmValue(i)).ok());
    ASSERT_TRUE(movable.push(nullptr, KelmValue(i)).ok());
  }
  const KelmValue both = KelmValue::list({KelmValue(0), KelmValue(1)});
  // Puts both list kinds behind one signature so that they must meet the same expectations.
  const std::function<base::Result<void, KelmError>(std::uint64_t, std::uint64_t)> deletes[] = {
      [&](std::uint64_t pos, std::uint64_t len) { return list.delete_range(nullptr, pos, len); },
      [&](std::uint64_t pos, std::uint64_t len) { return movable.delete_range(nullptr, pos, len); },
  };
  for (const auto& erase : deletes) {
    EXPECT_TRUE(erase(2, 0).ok());  // at the end
    auto past_end = erase(3, 0);
    ASSERT_FALSE(past_end.ok());
    EXPECT_EQ(past_end.error().kind(), KelmErrorKind::OutOfBound);
    EXPECT_EQ(past_end.error().pos(), 3u);
    EXPECT_EQ(past_end.error().len(), 2u);
  }
  EXPECT_EQ(list.get_value(), both);
  EXPECT_EQ(movable.get_value(), both);
}

TEST_F(DocFixture, AnEmptyDeleteAtTheEndOfAnAttachedMovableListSucceeds) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto list = root<MovableListHandler>("order", ContainerType::movable_list());
  EXPECT_TRUE(list.delete_range(&txn, 0, 0).ok());  // empty list
  ASSERT_TRUE(list.push(&txn, KelmValue(1)).ok());
  ASSERT_TRUE(list.push(&txn, KelmValue(2)).ok());
  const std::size_t ops = txn.ops().size();
  EXPECT_TRUE(list.delete_range(&txn, 2, 0).ok());
  EXPECT_TRUE(list.delete_range(&txn, 5, 0).ok());  // through a transaction, wherever it starts
  EXPECT_EQ(txn.ops().size(), ops);
  EXPECT_EQ(list.get_value(), KelmValue::list({KelmValue(1), KelmValue(2)}));
}

// The forms of detached handlers are not uniform: most print Detached, text prints Unattached, and
// the movable list prints its placeholder id. Each is pinned as it stands.
TEST_F(DocFixture, DebugForms) {
  Handler map = handler_for(doc, ContainerID::root("cues", ContainerType::map()));
  Handler text = handler_for(doc, ContainerID::root("t", ContainerType::text()));
  // Ids print counter first: peer 1 with counter 2 appears as 2@1.
  Handler movable = handler_for(doc, ContainerID::normal(ID{1, 2}, ContainerType::movable_list()));
  const std::pair<Handler, std::string> handlers[] = {
      {MapHandler(), "Map(MapHandler Detached)"},
      {map, "Map(MapHandler cid:root-cues:Map)"},
      {ListHandler(), "List(ListHandler Detached)"},
      {handler_for(doc, ContainerID::root("l", ContainerType::list())), "List(ListHandler cid:root-l:List)"},
      {CounterHandler(), "Counter(CounterHandler Detached)"},
      {handler_for(doc, ContainerID::root("c", ContainerType::counter())), "Counter(CounterHandler cid:root-c:Counter)"},
      {TextHandler(), "Text(TextHandler(Unattached))"},
      {text, "Text(TextHandler(cid:root-t:Text))"},
      {MovableListHandler(), "MovableList(MovableListHandler cid:0@18446744073709551615:MovableList)"},
      {movable, "MovableList(MovableListHandler cid:2@1:MovableList)"},
      {TreeHandler(), "Tree(TreeHandler Detached)"},
      {handler_for(doc, ContainerID::normal(ID{1, 3}, ContainerType::from_code(9))), "Unknown(UnknownHandler)"},
  };
  for (const auto& [handler, form] : handlers) EXPECT_EQ(debug_form(handler).plain(), form);
  EXPECT_EQ(debug_form(ValueOrHandler(KelmValue(3))).plain(), "Value(I64(3))");
  EXPECT_EQ(debug_form(ValueOrHandler(map)).plain(), "Handler(Map(MapHandler cid:root-cues:Map))");

  // The bytes print in decimal, so 0x81 shows as 129, one above the default key's 128. The second
  // field of the IdLp is printed first, giving L3@1.
  NodePosition a{FractionalIndex::default_key(), IdLp{1, 3}};
  NodePosition b{FractionalIndex::from_bytes({0x81}), IdLp{2, 4}};
  EXPECT_EQ(debug_form(a).plain(), "NodePosition { position: FractionalIndex([128]), idlp: L3@1 }");
  // Given two positions, the form joins them with two dots as a range.
  EXPECT_EQ(debug_form(a, b).plain(),
            "NodePosition { position: FractionalIndex([128]), idlp: L3@1 }..NodePosition { position: "
            "FractionalIndex([129]), idlp: L4@2 }");
}

}  // namespace
}  // namespace kelm::handler_test
