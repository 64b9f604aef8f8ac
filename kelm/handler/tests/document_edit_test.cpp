// Local editing of a whole document through its handlers: commits, the op log and version they
// leave, the events subscribers receive, hint merging and the refusals of the handlers.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "kelm/handler/handler.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm::document_edit_test {
namespace {

// Tests build up a document through attached and detached handlers, commit, and compare what is
// left in three places: the state, the op log and the events delivered to a subscriber. Edits go
// through an open transaction, which gathers ops and per-container hints, and its commit turns the
// hints into one event with a diff per container. Ops and hints are therefore read before the
// commit, events after it. The peer is fixed so that expected ids can be written out as peer and
// counter.
constexpr PeerID kPeer = 11;

struct EditFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(kPeer);
  std::vector<DocEvent> events;
  void SetUp() override {
    // Events pile up over the whole test, so a test that commits more than once has to clear the
    // vector before it counts them.
    doc->subscribe_events([this](const DocEvent& e) { events.push_back(e); });
  }
  // H has to be the handler class of the given container type, since the result of get_if is
  // dereferenced unchecked. Calling it again with the same name and type gives another handle on
  // the same container, which later checks use to read lengths.
  template <class H>
  H root(std::string_view name, ContainerType type) {
    return *handler_for(doc, ContainerID::root(name, type)).get_if<H>();
  }
  base::Result<Transaction, KelmError> begin() { return Transaction::start(doc); }
  // Writes a text delta as a short string so that expected diffs fit on one line: r2 keeps two,
  // +abc inserts, -3 deletes three. A diff of any other kind makes std::get throw.
  std::string text_of(const ExternalDiff& diff) {
    std::string out;
    for (const auto& item : std::get<TextDelta>(diff).items()) {
      if (item.is_retain()) {
        out += "r" + std::to_string(item.len);
      } else {
        // One item may carry both an insert and a delete, so the two are tested separately and the
        // insert is written first.
        if (item.value.length() > 0) out += "+" + std::string(item.value.bytes());
        if (item.del > 0) out += "-" + std::to_string(item.del);
      }
    }
    return out;
  }
};

TEST_F(EditFixture, AShowDocumentReadsBackAsItsJson) {
  auto show = root<MapHandler>("show", ContainerType::map());
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(show.insert(&txn, "title", KelmValue::string("Hamlet")).ok());
  auto cues_h = show.insert_container(&txn, "cues", Handler(ListHandler()));
  ASSERT_TRUE(cues_h.ok());
  ListHandler cues = *cues_h->get_if<ListHandler>();
  struct Cue {
    const char* label;
    double page;
    bool standby;
  };
  const Cue rows[] = {{"LX 1", 1.5, true}, {"SQ 2", 4, false}};
  // The index equals the list's length at each step, so every cue is appended.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    auto cue_h = cues.insert_container(&txn, i, Handler(MapHandler()));
    ASSERT_TRUE(cue_h.ok());
    MapHandler cue = *cue_h->get_if<MapHandler>();
    ASSERT_TRUE(cue.insert(&txn, "label", KelmValue::string(rows[i].label)).ok());
    ASSERT_TRUE(cue.insert(&txn, "page", KelmValue(rows[i].page)).ok());
    ASSERT_TRUE(cue.insert(&txn, "standby", KelmValue(rows[i].standby)).ok());
    ASSERT_TRUE(cue.insert(&txn, "colour", KelmValue::null()).ok());
    auto notes = cue.insert_container(&txn, "notes", Handler(TextHandler()));
    ASSERT_TRUE(notes.ok());
    TextHandler text = *notes->get_if<TextHandler>();
    ASSERT_TRUE(text.insert(&txn, 0, "go on the bell").ok());
  }
  // A detached settings map goes in whole.
  MapHandler settings;
  // A detached map has no document to record into, so it is edited with a null transaction.
  ASSERT_TRUE(settings.insert(nullptr, "preWait", KelmValue(0.5)).ok());
  ASSERT_TRUE(settings.insert(nullptr, "autoFollow", KelmValue(false)).ok());
  ASSERT_TRUE(show.insert_container(&txn, "settings", Handler(settings)).ok());
  txn.commit();

  // Pages are stored as doubles, hence 4.0 here: Boost.JSON does not count an integer 4 and a
  // double 4.0 as equal. The order of keys in an object does not matter to the comparison.
  auto fixture = boost::json::parse(R"({"show": {
      "title": "Hamlet",
      "cues": [
        {"label": "LX 1", "page": 1.5, "standby": true, "colour": null, "notes": "go on the bell"},
        {"label": "SQ 2", "page": 4.0, "standby": false, "colour": null, "notes": "go on the bell"}],
      "settings": {"preWait": 0.5, "autoFollow": false}}})");
  // Held to the end of the test, because the accessors ending in _locked are called below.
  std::lock_guard lock(doc->state_lock());
  auto deep = doc->doc_state_locked().get_root_deep_value();
  ASSERT_TRUE(deep.ok()) << deep.error().to_string();
  EXPECT_EQ(to_json_value(*deep), fixture) << to_json_text(*deep);
  // One change holding every op, and the state at its last op.
  const OpLog& log = doc->oplog_locked();
  // The version vector holds the counter after the last op, so the last op's id is end - 1. With
  // one counter per value, container or character, each cue takes 20 (14 of them for its note) and
  // the whole document 45, so 10 is a loose lower bound.
  Counter end = log.vv().get_or_zero(kPeer);
  EXPECT_GT(end, 10);
  EXPECT_EQ(log.frontiers(), Frontiers::from_id(ID{kPeer, end - 1}));
  EXPECT_EQ(doc->doc_state_locked().frontiers(), log.frontiers());
  EXPECT_FALSE(doc->doc_state_locked().in_txn());
}

TEST_F(EditFixture, TypingThreeCharactersIsOneOpOneHintAndOneEventDiff) {
  auto notes = root<TextHandler>("notes", ContainerType::text());
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  // Each position is the end of the text so far, which is what lets an insert continue the op and
  // the hint before it.
  for (std::uint64_t i = 0; i < 3; ++i) ASSERT_TRUE(notes.insert(&txn, i, std::string(1, char('a' + i))).ok());
  EXPECT_EQ(txn.ops().size(), 1u);
  ASSERT_NE(txn.hints_of(*notes.idx()), nullptr);
  EXPECT_EQ(txn.hints_of(*notes.idx())->size(), 1u);
  txn.commit();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].by, TriggerKind::Local);
  EXPECT_EQ(events[0].from, Frontiers());
  // The merged op still spends one counter per character, 0 to 2, so the version ends at counter 2
  // although there was a single op.
  EXPECT_EQ(events[0].to, Frontiers::from_id(ID{kPeer, 2}));
  ASSERT_EQ(events[0].diffs.size(), 1u);
  EXPECT_EQ(events[0].diffs[0].id, ContainerID::root("notes", ContainerType::text()));
  EXPECT_EQ(text_of(events[0].diffs[0].diff), "+abc");
  EXPECT_EQ(notes.to_string(), "abc");
}

TEST_F(EditFixture, TextEditsAndTheirEventDiffs) {
  auto notes = root<TextHandler>("notes", ContainerType::text());
  ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) { return notes.insert(&t, 0, "abcdefgh"); }).ok());
  struct Case {
    const char* name;
    std::function<base::Result<void, KelmError>(Transaction&)> edit;
    std::size_t hints;
    std::vector<std::string> diffs;
    const char* text;
  };
  // The cases run in order on the same text, each starting from the text the one before it left:
  // abcdefgh, abfgh, agh, XagYh, ag. Moving or adding a case changes the expectations of those
  // after it.
  const Case cases[] = {
      {"backspacing three times merges backwards",
       [&](Transaction& t) -> base::Result<void, KelmError> {
         // Removes e, d and c in turn. Each delete ends where the last one began, so the hint
         // grows to the left and becomes three characters from position 2.
         for (std::uint64_t p : {4, 3, 2}) WF_TRY_VOID(notes.delete_range(&t, p, 1));
         return {};
       },
       1, {"r2-3"}, "abfgh"},
      {"forward deletes at one place merge forwards",
       [&](Transaction& t) -> base::Result<void, KelmError> {
         for (int i = 0; i < 2; ++i) WF_TRY_VOID(notes.delete_range(&t, 1, 1));
         return {};
       },
       1, {"r1-2"}, "agh"},
      {"inserts at unrelated places stay two hints and compose into one diff",
       [&](Transaction& t) -> base::Result<void, KelmError> {
         // Positions count the edits already made: after X the text is Xagh, so Y at 3 lands
         // before h. The composed diff is relative to the text before the transaction, where only
         // a and g lie between the two inserts.
         WF_TRY_VOID(notes.insert(&t, 0, "X"));
         return notes.insert(&t, 3, "Y");
       },
       2, {"+Xr2+Y"}, "XagYh"},
      {"a delete at another place starts a new hint of the same diff",
       [&](Transaction& t) -> base::Result<void, KelmError> {
         // From XagYh the first delete leaves agYh, and the second then takes Y and h.
         WF_TRY_VOID(notes.delete_range(&t, 0, 1));
         return notes.delete_range(&t, 2, 2);
       },
       2, {"-1r2-2"}, "ag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the event of the setup insert or of the previous case, so that exactly one is expected
    // below.
    events.clear();
    std::size_t hints = 0;
    ASSERT_TRUE(with_transaction(doc, [&](Transaction& t) -> base::Result<void, KelmError> {
                  WF_TRY_VOID(c.edit(t));
                  // Read inside the callback, as the transaction is only at hand there and the
                  // hints have to be counted before it commits.
                  hints = t.hints_of(*notes.idx())->size();
                  return {};
                }).ok());
    EXPECT_EQ(hints, c.hints);
    ASSERT_EQ(events.size(), 1u);
    std::vector<std::string> diffs;
    for (const auto& d : events[0].diffs) diffs.push_back(text_of(d.diff));
    EXPECT_EQ(diffs, c.diffs);
    EXPECT_EQ(notes.to_string(), c.text);
  }
}

TEST_F(EditFixture, MapListAndCounterEventDiffs) {
  auto meta = root<MapHandler>("meta", ContainerType::map());
  auto cues = root<ListHandler>("cues", ContainerType::list());
  auto count = root<CounterHandler>("count", ContainerType::counter());
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(meta.insert(&txn, "a", KelmValue(1)).ok());
  ASSERT_TRUE(meta.insert(&txn, "a", KelmValue(2)).ok());
  for (std::uint64_t i = 0; i < 3; ++i) ASSERT_TRUE(cues.insert(&txn, i, KelmValue(std::int64_t(i))).ok());
  ASSERT_TRUE(cues.delete_range(&txn, 0, 1).ok());
  ASSERT_TRUE(count.increment(&txn, 2.5).ok());
  EXPECT_EQ(txn.hints_of(*meta.idx())->size(), 2u);  // map hints never merge
  EXPECT_EQ(txn.hints_of(*cues.idx())->size(), 2u);  // one insert run, one delete
  txn.commit();
  ASSERT_EQ(events.size(), 1u);
  // The indexes below follow the order in which the containers were first edited: meta, cues,
  // count.
  const auto& d = events[0].diffs;
  // One diff per container: its hints composed in op order.
  ASSERT_EQ(d.size(), 3u);
  const auto& written = std::get<ResolvedMapDelta>(d[0].diff).at("a");
  EXPECT_EQ(written.value, std::optional<KelmValue>(KelmValue(2)));
  // The entry carries the id of the second write to the key; the first had lamport 0.
  EXPECT_EQ(written.idlp, (IdLp{kPeer, 1}));
  const auto inserted = std::get<ListDelta>(d[1].diff).items();
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0].value.length(), 2u);
  // The deleted element was inserted in the same transaction, so the two cancel out: subscribers
  // see an insert of two values and no delete.
  EXPECT_EQ(inserted[0].del, 0u);
  EXPECT_EQ(std::get<CounterDiff>(d[2].diff).delta, 2.5);
  EXPECT_EQ(cues.len(), 2u);
  EXPECT_EQ(meta.len(), 1u);
}

constexpr const char* kContainerAsValue = "Cannot use a KelmValue::Container as a regular value";

TEST_F(EditFixture, HandlerRefusals) {
  auto notes = root<TextHandler>("notes", ContainerType::text());
  auto show = root<MapHandler>("show", ContainerType::map());
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  ASSERT_TRUE(notes.insert(&txn, 0, "abc").ok());
  auto inner = show.insert_container(&txn, "inner", Handler(MapHandler()));
  ASSERT_TRUE(inner.ok());
  MapHandler inner_map = *inner->get_if<MapHandler>();
  DocCoreRef other = DocCore::create(12);
  auto foreign = *handler_for(other, ContainerID::root("m", ContainerType::map())).get_if<MapHandler>();
  struct Case {
    const char* name;
    // Holds the outcome itself, not a callable: the edits run while the array is being built.
    base::Result<void, KelmError> result;
    std::string text;
  };
  // Drops the handler that insert_container returns, so that both kinds of result fit the same
  // table.
  auto void_of = [](auto r) -> base::Result<void, KelmError> {
    if (!r) return base::Err(r.error());
    return {};
  };
  // The initialisers run from top to bottom against one open transaction. Since every edit is
  // refused, the text keeps its length of 3 throughout and the numbers in the messages hold. For
  // the delete, the position reported is the end of the range, 2 + 2 = 4.
  const Case cases[] = {
      {"insert past the end", notes.insert(&txn, 4, "x"), "Index out of bound. The given pos is 4, but the length is 3."},
      {"delete past the end", notes.delete_range(&txn, 2, 2),
       "Index out of bound. The given pos is 4, but the length is 3."},
      // Without a transaction the edit opens the pending one, which the open transaction refuses.
      {"no transaction beside an open one", notes.insert(nullptr, 0, "x"),
       "Each AppState can only have one transaction at a time"},
      {"invalid UTF-8", notes.insert(&txn, 0, "\xff"), "Invalid UTF-8 text"},
      {"a container of another document", void_of(show.insert_container(&txn, "f", Handler(foreign))),
       "Cannot insert a container attached to another KelmDoc"},
      {"a container into itself", void_of(show.insert_container(&txn, "self", Handler(show))),
       "Cannot insert a container into itself or its descendants"},
      {"a container into its descendant",
       void_of(inner_map.insert_container(&txn, "up", Handler(show))),
       "Cannot insert a container into itself or its descendants"},
      // A container given as a plain value would be stored as a reference to whatever it names.
      {"a foreign container as a map value",
       show.insert(&txn, "v", KelmValue::container(ContainerID::root("m", ContainerType::map()))), kContainerAsValue},
      {"a missing container inside a list value",
       root<ListHandler>("cues", ContainerType::list())
           .insert(&txn, 0, KelmValue::list({KelmValue::container(ContainerID::normal(ID{9, 9}, ContainerType::list()))})),
       kContainerAsValue},
      {"a container pushed onto a movable list",
       root<MovableListHandler>("order", ContainerType::movable_list())
           .push(&txn, KelmValue::map({{"c", KelmValue::container(ContainerID::normal(ID{9, 1}, ContainerType::text()))}})),
       kContainerAsValue},
      {"a container inserted into a movable list",
       root<MovableListHandler>("order", ContainerType::movable_list())
           .insert(&txn, 0, KelmValue::container(ContainerID::normal(ID{9, 2}, ContainerType::map()))),
       kContainerAsValue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.result.ok());
    // Looks for the text anywhere in the message, so whatever surrounds it does not matter.
    EXPECT_NE(c.result.error().to_string().find(c.text), std::string::npos) << c.result.error().to_string();
  }
  // Still inside the open transaction: handlers already read its edits before any commit.
  EXPECT_EQ(notes.to_string(), "abc");
  // Nothing the refused edits named was stored.
  EXPECT_EQ(show.get_value().as_map().count("v"), 0u);
  EXPECT_EQ(root<ListHandler>("cues", ContainerType::list()).len(), 0u);
  EXPECT_EQ(root<MovableListHandler>("order", ContainerType::movable_list()).len(), 0u);
}

TEST_F(EditFixture, ADocumentHasOneOpenTransaction) {
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto second = Transaction::start(doc);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind(), KelmErrorKind::DuplicatedTransactionError);
  txn.commit();
  // The committed transaction object is still alive in txn_held, so it is the commit, not its
  // destruction, that lets another one start.
  EXPECT_TRUE(Transaction::start(doc).ok());
}

TEST_F(EditFixture, EmptyCommitsChangeNothing) {
  begin()->commit();
  std::lock_guard lock(doc->state_lock());
  EXPECT_EQ(doc->oplog_locked().op_count(), 0u);
  EXPECT_TRUE(events.empty());
}

// A detached text hands its copy every chunk as its own item, each marked on its own, where an
// attached text's runs join chunks of equal styles.
TEST_F(EditFixture, ADetachedTextIsCopiedChunkByChunk) {
  auto show = root<MapHandler>("show", ContainerType::map());
  TextHandler detached;
  // "a" typed before "b": two chunks, both bold.
  ASSERT_TRUE(detached.insert(nullptr, 0, "b").ok());
  // Goes in front of the b, so the text reads ab although b was inserted first. Typed in reading
  // order, the two could have joined into one chunk.
  ASSERT_TRUE(detached.insert(nullptr, 0, "a").ok());
  ASSERT_TRUE(detached.mark(nullptr, 0, 2, "bold", KelmValue(true)).ok());
  // Counts the style starts among all ops of the transaction so far. The figure is cumulative: 2
  // after the first copy and 3 after the second means that the second added one.
  auto marks = [](const Transaction& txn) {
    std::size_t n = 0;
    for (const Op& op : txn.ops()) n += std::holds_alternative<StyleStart>(op.content);
    return n;
  };
  auto txn_held = begin();
  Transaction& txn = *txn_held;
  auto copy = show.insert_container(&txn, "notes", Handler(detached));
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(copy->get_if<TextHandler>()->to_string(), "ab");
  EXPECT_EQ(marks(txn), 2u);
  // Copied again from the attached copy: one run, one mark.
  ASSERT_TRUE(show.insert_container(&txn, "again", *copy).ok());
  EXPECT_EQ(marks(txn), 3u);
  txn.commit();
}

}  // namespace
}  // namespace kelm::document_edit_test
