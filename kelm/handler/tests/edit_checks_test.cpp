// The checks of handler edits in their order (bounds, detached form, value), what a refused or
// partly applied edit leaves recorded, the ops a delete records, and the marks that are no edit.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "kelm/handler/handler.hpp"
#include "kelm/handler/tests/handler_doc_fixture.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::edit_checks_test {
namespace {

constexpr PeerID kPeer = 5;

struct EditChecks : testing::HandlerDocFixture<kPeer> {
  TextHandler text(std::string_view name = "notes") { return root<TextHandler>(name, ContainerType::text()); }
  ListHandler list() { return root<ListHandler>("cues", ContainerType::list()); }
  // The edit in one transaction of its own, committed whatever it returns; its result.
  base::Result<void, KelmError> in_txn(const std::function<base::Result<void, KelmError>(Transaction&)>& edit) {
    return with_transaction(doc, edit);
  }
  // What edit returns when run inside a transaction of its own (which commits either way).
  base::Result<void, KelmError> result_in_txn(const std::function<base::Result<void, KelmError>(Transaction&)>& edit) {
    base::Result<void, KelmError> r = base::Err(KelmError::unknown(""));
    EXPECT_TRUE(in_txn([&](Transaction& t) {
                  r = edit(t);
                  return base::Result<void, KelmError>();
                }).ok());
    return r;
  }
  Counter next_counter() {
    std::lock_guard lock(doc->state_lock());
    return doc->oplog_locked().vv().get_or_zero(kPeer);
  }
};

KelmErrorKind kind_of(const base::Result<void, KelmError>& r) {
  EXPECT_FALSE(r.ok());
  return r.ok() ? KelmErrorKind::Unknown : r.error().kind();
}

std::string text_of(const base::Result<void, KelmError>& r) { return r.ok() ? "ok" : r.error().to_string(); }

const KelmValue kContainerValue = KelmValue::container(ContainerID::normal(ID{1, 0}, ContainerType::map()));

// The bounds come first: a container value at a position past the end is out of bound, at a
// valid one it is refused by the value guard; a detached list given a transaction is refused
// as detached before its value is looked at. Each check names its own place.
TEST_F(EditChecks, ListInsertChecksTheBoundsBeforeTheValue) {
  ListHandler attached = list();
  ListHandler detached;
  struct Case {
    const char* what;
    std::function<base::Result<void, KelmError>(Transaction&)> edit;
    KelmErrorKind expected;
  };
  const std::vector<Case> cases = {
      {"attached, past the end", [&](Transaction& t) { return attached.insert(&t, 5, kContainerValue); },
       KelmErrorKind::OutOfBound},
      {"attached, at the end", [&](Transaction& t) { return attached.insert(&t, 0, kContainerValue); },
       KelmErrorKind::ArgErr},
      {"detached with a transaction, past the end", [&](Transaction& t) { return detached.insert(&t, 5, kContainerValue); },
       KelmErrorKind::OutOfBound},
      {"detached with a transaction, at the end", [&](Transaction& t) { return detached.insert(&t, 0, kContainerValue); },
       KelmErrorKind::MisuseDetachedContainer},
      {"detached, past the end", [&](Transaction&) { return detached.insert(nullptr, 5, kContainerValue); },
       KelmErrorKind::OutOfBound},
      {"detached, at the end", [&](Transaction&) { return detached.insert(nullptr, 0, kContainerValue); },
       KelmErrorKind::ArgErr},
  };
  for (const Case& c : cases) {
    base::Result<void, KelmError> r = result_in_txn(c.edit);
    EXPECT_EQ(kind_of(r), c.expected) << c.what << ": " << text_of(r);
  }
  EXPECT_EQ(attached.len(), 0u);
  EXPECT_EQ(detached.len(), 0u);
  // The attached and the detached bounds checks are two checks with two places.
  base::Result<void, KelmError> a = attached.insert(nullptr, 5, KelmValue(1));
  base::Result<void, KelmError> d = detached.insert(nullptr, 5, KelmValue(1));
  ASSERT_FALSE(a.ok());
  ASSERT_FALSE(d.ok());
  EXPECT_NE(a.error().to_string(), d.error().to_string());
}

// A detached counter has no document to record into: given a transaction, it is refused and
// keeps its value.
TEST_F(EditChecks, ADetachedCounterGivenATransactionIsRefused) {
  CounterHandler counter;
  ASSERT_TRUE(counter.increment(nullptr, 2).ok());
  base::Result<void, KelmError> r = result_in_txn([&](Transaction& t) { return counter.increment(&t, 3); });
  EXPECT_EQ(kind_of(r), KelmErrorKind::MisuseDetachedContainer) << text_of(r);
  EXPECT_EQ(counter.value(), 2.0);
}

// A detached text given a transaction answers what needs no document first: an empty delete
// or insert is no edit, and a range past the end is out of bound; only an edit is refused as
// detached.
TEST_F(EditChecks, ADetachedTextAnswersTheChecksBeforeTheDetachedRefusal) {
  TextHandler detached;
  ASSERT_TRUE(detached.insert(nullptr, 0, "abc").ok());
  struct Case {
    const char* what;
    std::function<base::Result<void, KelmError>(Transaction&)> edit;
    std::optional<KelmErrorKind> expected;  // none: success
  };
  const std::vector<Case> cases = {
      {"empty delete", [&](Transaction& t) { return detached.delete_range(&t, 1, 0); }, std::nullopt},
      {"empty insert", [&](Transaction& t) { return detached.insert(&t, 1, ""); }, std::nullopt},
      {"delete past the end", [&](Transaction& t) { return detached.delete_range(&t, 2, 5); }, KelmErrorKind::OutOfBound},
      {"delete", [&](Transaction& t) { return detached.delete_range(&t, 0, 1); }, KelmErrorKind::MisuseDetachedContainer},
      {"insert", [&](Transaction& t) { return detached.insert(&t, 1, "x"); }, KelmErrorKind::MisuseDetachedContainer},
  };
  for (const Case& c : cases) {
    base::Result<void, KelmError> r = result_in_txn(c.edit);
    if (c.expected) {
      EXPECT_EQ(kind_of(r), *c.expected) << c.what << ": " << text_of(r);
    } else {
      EXPECT_TRUE(r.ok()) << c.what << ": " << text_of(r);
    }
  }
  EXPECT_EQ(detached.to_string(), "abc");
}

// An Entity position past the text's entities is refused, however large: nothing is inserted
// (a position of 2^32 or more is not taken for a small one).
TEST_F(EditChecks, AnEntityInsertPastTheEndIsOutOfBound) {
  TextHandler notes = text();
  ASSERT_TRUE(notes.insert(nullptr, 0, "ab").ok());
  const std::uint64_t two_to_32 = std::uint64_t(1) << 32;
  for (std::uint64_t pos : {std::uint64_t(3), two_to_32, two_to_32 + 1, std::numeric_limits<std::uint64_t>::max()}) {
    base::Result<void, KelmError> r = notes.insert(nullptr, pos, "x", PosUnit::Entity);
    EXPECT_EQ(kind_of(r), KelmErrorKind::OutOfBound) << pos << ": " << text_of(r);
  }
  EXPECT_EQ(notes.to_string(), "ab");
  ASSERT_TRUE(notes.insert(nullptr, 2, "c", PosUnit::Entity).ok());
  EXPECT_EQ(notes.to_string(), "abc");
}

// An insert past the end is refused by the check of its unit, each naming its own place.
TEST_F(EditChecks, EachUnitsInsertCheckNamesItsOwnPlace) {
  TextHandler notes = text();
  ASSERT_TRUE(notes.insert(nullptr, 0, "ab").ok());
  std::set<std::string> texts;
  for (PosUnit unit : {PosUnit::Unicode, PosUnit::Utf16, PosUnit::Bytes, PosUnit::Entity}) {
    base::Result<void, KelmError> r = notes.insert(nullptr, 3, "x", unit);
    ASSERT_EQ(kind_of(r), KelmErrorKind::OutOfBound) << text_of(r);
    texts.insert(r.error().to_string());
  }
  EXPECT_EQ(texts.size(), 4u);
}

// A delta that fails part-way keeps what its items before the failure recorded.
TEST_F(EditChecks, AFailingDeltaKeepsTheItemsBeforeIt) {
  TextHandler notes = text();
  base::Result<void, KelmError> r = result_in_txn(
      [&](Transaction& t) { return notes.apply_delta(&t, {TextDeltaItem::insert("hello"), TextDeltaItem::remove(10)}); });
  EXPECT_EQ(kind_of(r), KelmErrorKind::OutOfBound) << text_of(r);
  EXPECT_EQ(notes.to_string(), "hello");
}

// A mark the whole range already carries with the value records nothing, even where the range
// holds other styles too; an unmark records nothing only where no part of the range carries
// the key, so a second unmark of a range still does.
TEST_F(EditChecks, MarksThatChangeNothingRecordNothing) {
  TextHandler notes = text();
  ASSERT_TRUE(notes.insert(nullptr, 0, "abc").ok());
  ASSERT_TRUE(notes.mark(nullptr, 0, 1, "italic", KelmValue(true)).ok());
  ASSERT_TRUE(notes.mark(nullptr, 0, 2, "bold", KelmValue(true)).ok());
  (void)commit_pending(doc);
  struct Case {
    const char* what;
    std::function<base::Result<void, KelmError>()> edit;
    bool records;
  };
  const std::vector<Case> cases = {
      {"bold over a bold range part italic", [&] { return notes.mark(nullptr, 0, 2, "bold", KelmValue(true)); }, false},
      {"bold over a range part plain", [&] { return notes.mark(nullptr, 1, 3, "bold", KelmValue(true)); }, true},
      {"unmark of a key no part carries", [&] { return notes.mark(nullptr, 2, 3, "italic", KelmValue::null()); }, false},
      {"unmark of bold", [&] { return notes.mark(nullptr, 0, 3, "bold", KelmValue::null()); }, true},
      {"the same unmark again", [&] { return notes.mark(nullptr, 0, 3, "bold", KelmValue::null()); }, true},
  };
  for (const Case& c : cases) {
    const Counter before = next_counter();
    ASSERT_TRUE(c.edit().ok()) << c.what;
    (void)commit_pending(doc);
    EXPECT_EQ(next_counter() != before, c.records) << c.what;
  }
}

// Another document's transaction is refused by the first op the edit records, after the edit's
// own checks: an edit that its checks refuse reports their error; one that passes them the
// mismatch, naming the transaction's peer and then the handler's.
TEST_F(EditChecks, AnotherDocumentsTransactionIsRefusedAfterTheEditsOwnChecks) {
  DocCoreRef other = DocCore::create(kPeer + 1);
  const Handler foreign = handler_for(other, ContainerID::root("elsewhere", ContainerType::list()));
  auto void_of = [](const base::Result<Handler, KelmError>& r) -> base::Result<void, KelmError> {
    if (!r.ok()) return base::Err(r.error());
    return {};
  };
  ListHandler cues = list();
  TextHandler notes = text();
  MapHandler show = root<MapHandler>("show", ContainerType::map());
  MovableListHandler order = root<MovableListHandler>("order", ContainerType::movable_list());
  ASSERT_TRUE(in_txn([&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(cues.insert(&t, 0, KelmValue(1)));
                WF_TRY_VOID(order.insert(&t, 0, KelmValue(1)));
                return notes.insert(&t, 0, "ab");
              }).ok());
  const std::string mismatch = KelmError::unmatched_context(kPeer + 1, kPeer).to_string();
  struct Case {
    const char* what;
    std::function<base::Result<void, KelmError>(Transaction&)> edit;
    KelmErrorKind expected;
  };
  const std::vector<Case> cases = {
      {"list insert past the end", [&](Transaction& t) { return cues.insert(&t, 9, KelmValue(1)); }, KelmErrorKind::OutOfBound},
      {"list delete past the end", [&](Transaction& t) { return cues.delete_range(&t, 0, 9); }, KelmErrorKind::OutOfBound},
      {"text insert past the end", [&](Transaction& t) { return notes.insert(&t, 9, "x"); }, KelmErrorKind::OutOfBound},
      {"text delete past the end", [&](Transaction& t) { return notes.delete_range(&t, 1, 9); }, KelmErrorKind::OutOfBound},
      {"text mark of an empty range", [&](Transaction& t) { return notes.mark(&t, 1, 1, "bold", KelmValue(true)); },
       KelmErrorKind::ArgErr},
      {"movable insert past the end", [&](Transaction& t) { return order.insert(&t, 9, KelmValue(1)); },
       KelmErrorKind::OutOfBound},
      {"movable move past the end", [&](Transaction& t) { return order.mov(&t, 0, 9); }, KelmErrorKind::OutOfBound},
      {"movable set past the end", [&](Transaction& t) { return order.set(&t, 9, KelmValue(1)); }, KelmErrorKind::OutOfBound},
      {"list child of another document",
       [&](Transaction& t) { return void_of(cues.insert_container(&t, 1, foreign)); }, KelmErrorKind::ArgErr},
      {"map child of another document",
       [&](Transaction& t) { return void_of(show.insert_container(&t, "x", foreign)); }, KelmErrorKind::ArgErr},
      {"movable child past the end",
       [&](Transaction& t) { return void_of(order.set_container(&t, 9, Handler(MapHandler()))); },
       KelmErrorKind::OutOfBound},
      {"list child", [&](Transaction& t) { return void_of(cues.insert_container(&t, 1, Handler(MapHandler()))); },
       KelmErrorKind::UnmatchedContext},
      {"list insert", [&](Transaction& t) { return cues.insert(&t, 1, KelmValue(1)); }, KelmErrorKind::UnmatchedContext},
      {"text insert", [&](Transaction& t) { return notes.insert(&t, 2, "x"); }, KelmErrorKind::UnmatchedContext},
      {"text delete", [&](Transaction& t) { return notes.delete_range(&t, 0, 1); }, KelmErrorKind::UnmatchedContext},
      {"movable insert", [&](Transaction& t) { return order.insert(&t, 1, KelmValue(1)); }, KelmErrorKind::UnmatchedContext},
  };
  for (const Case& c : cases) {
    base::Result<void, KelmError> r = base::Err(KelmError::unknown(""));
    ASSERT_TRUE(with_transaction(other, [&](Transaction& t) -> base::Result<void, KelmError> {
                  r = c.edit(t);
                  return {};
                }).ok());
    EXPECT_EQ(kind_of(r), c.expected) << c.what << ": " << text_of(r);
    if (c.expected == KelmErrorKind::UnmatchedContext) EXPECT_EQ(text_of(r), mismatch) << c.what;
  }
  EXPECT_EQ(cues.len(), 1u);
  EXPECT_EQ(notes.to_string(), "ab");
}

// A child holding, anywhere inside its detached content, a container of another document is
// refused before anything is recorded.
TEST_F(EditChecks, AChildWithAContainerOfAnotherDocumentInsideIsRefusedBeforeAnyOp) {
  DocCoreRef other = DocCore::create(kPeer + 1);
  Handler foreign = handler_for(other, ContainerID::root("elsewhere", ContainerType::list()));
  MapHandler inner;
  ASSERT_TRUE(inner.insert_container(nullptr, "list", foreign).ok());
  ListHandler outer;
  ASSERT_TRUE(outer.insert(nullptr, 0, KelmValue(1)).ok());
  ASSERT_TRUE(outer.insert_container(nullptr, 1, Handler(inner)).ok());
  MapHandler cues = root<MapHandler>("cue", ContainerType::map());
  const Counter before = next_counter();
  base::Result<Handler, KelmError> r = cues.insert_container(nullptr, "q1", Handler(outer));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().to_string(),
            KelmError::arg_err("Cannot insert a container attached to another KelmDoc").to_string());
  (void)commit_pending(doc);
  EXPECT_EQ(next_counter(), before);
  EXPECT_EQ(cues.len(), 0u);
}

// A list delete records one op per element, each naming its element and the position where
// the range starts: elements inserted one before the other have their ids in reverse order.
TEST_F(EditChecks, AListDeleteRecordsAnOpPerElement) {
  ListHandler cues = list();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cues.insert(nullptr, 0, KelmValue(i)).ok());
  (void)commit_pending(doc);
  std::vector<Op> ops;
  ASSERT_TRUE(in_txn([&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(cues.delete_range(&t, 0, 3));
                ops = t.ops();
                return {};
              }).ok());
  ASSERT_EQ(ops.size(), 3u);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto* del = std::get_if<ListDelete>(&ops[i].content);
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->span.pos, 0);
    EXPECT_EQ(del->span.signed_len, 1);
    EXPECT_EQ(del->span.id_start, (ID{kPeer, static_cast<Counter>(2 - i)})) << i;
  }
  EXPECT_EQ(cues.len(), 0u);
}

#if GTEST_HAS_DEATH_TEST
// An insert or delete of nothing is no edit a handler makes: recorded, it would commit a change
// that spends no counter. Reaching the transaction with one stops the program.
TEST_F(EditChecks, AnEmptySequenceOpStopsTheProgram) {
  ListHandler cues = list();
  TextHandler notes = text();
  struct Case {
    const char* what;
    ContainerIdx container;
    OpContent content;
  };
  const std::vector<Case> cases = {
      {"list insert of no value", cues.attached().idx, ListInsert{make_list_insert_slice({}), 0}},
      {"text insert of no text", notes.attached().idx, ListInsertText{TextSlice::from_text(""), 0, 0}},
      {"delete of nothing", cues.attached().idx, ListDelete{CompactDeleteSpan{ID{kPeer, 0}, 0, 0}}},
  };
  auto record = [&](const Case& c) {
    auto txn = Transaction::start(doc);
    (void)txn->apply_local_op(c.container, c.content, EventHint{});
  };
  for (const Case& c : cases) EXPECT_DEATH(record(c), "assertion failed: len > 0") << c.what;
}
#endif

}  // namespace
}  // namespace kelm::edit_checks_test
