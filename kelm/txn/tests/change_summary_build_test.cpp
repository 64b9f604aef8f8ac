// The change summary of a commit: records folded into what reverts each container, the cases
// that give none, and the summary a local commit's event carries when the document keeps them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kelm/core/mergeable_child.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/txn/change_summary_build.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace change_summary_build {
namespace {

// The documents SummaryDoc creates use this peer too, so the span test below can compare against
// it.
constexpr PeerID kPeer = 1;
// The transaction's ops took counters [10, 20) of kPeer.
const TxnRange kRange{kPeer, 10, 20};

// One row ties a short name used in the expected lines to a container's index and identifier;
// id_of searches by index, name_of by identifier.
struct Known {
  const char* name;
  ContainerIdx idx;
  ContainerID id;
};
// Rows are picked by position just below, so their order matters. "made" has counter 12 of kPeer,
// which lies in [10, 20), so kRange counts it as created by the transaction. The roots "script",
// "cues" and "meta" are also the ones the document tests open, which is why their summaries print
// as text, list and map.
const Known kKnown[] = {
    {"text", ContainerIdx::from_parts(ContainerType::text(), 1), ContainerID::root("script", ContainerType::text())},
    {"list", ContainerIdx::from_parts(ContainerType::list(), 2), ContainerID::root("cues", ContainerType::list())},
    {"map", ContainerIdx::from_parts(ContainerType::map(), 3), ContainerID::root("meta", ContainerType::map())},
    {"count", ContainerIdx::from_parts(ContainerType::counter(), 4), ContainerID::root("n", ContainerType::counter())},
    {"made", ContainerIdx::from_parts(ContainerType::text(), 5), ContainerID::normal(kPeer, 12, ContainerType::text())},
    {"child", ContainerIdx::from_parts(ContainerType::text(), 6),
     mergeable_child_id(ContainerID::root("meta", ContainerType::map()), "k", ContainerType::text())},
};
// These read kKnown during static initialisation, which works because the globals of one source
// file are initialised from top to bottom.
const ContainerIdx kText = kKnown[0].idx, kList = kKnown[1].idx, kMap = kKnown[2].idx, kCount = kKnown[3].idx,
                   kMade = kKnown[4].idx, kChild = kKnown[5].idx;

// The index lookup handed to summarize, with the same contract as IdLookupContext::lookup: an
// unknown index gives nullopt.
std::optional<ContainerID> id_of(ContainerIdx idx) {
  for (const Known& k : kKnown)
    if (k.idx == idx) return k.id;
  return std::nullopt;
}
// Identifiers missing from the table fall through to fixed names. A movable list made during a
// commit has an identifier that depends on how many ops ran before it, so it prints as "made list"
// and the expected line does not move when a case is added. Anything else, such as the tree root,
// prints in its full form.
std::string name_of(const ContainerID& id) {
  for (const Known& k : kKnown)
    if (k.id == id) return k.name;
  if (id == ContainerID::root("order", ContainerType::movable_list())) return "order";
  if (id.is_normal() && id.container_type() == ContainerType::movable_list()) return "made list";
  return to_string(id);
}

// Shared by text and list deltas; the caller supplies how an inserted value is printed. Retain 2,
// delete 1, retain 1, delete 8 comes out as "r2 -1 r1 -8".
template <class Delta, class Value>
std::string describe_delta(const Delta& delta, const Value& value_text) {
  std::string out;
  for (const auto& item : delta.items()) {
    if (!out.empty()) out += " ";
    if (item.is_retain()) {
      out += "r" + std::to_string(item.len);
      continue;
    }
    // One item can both insert and delete, so the two parts are tested separately and written
    // without a space between them.
    if (item.value.length() > 0) out += "+" + value_text(item);
    if (item.del > 0) out += "-" + std::to_string(item.del);
  }
  return out;
}

// The kinds with a structure are spelled out; any other kind, a counter for instance, falls to the
// last line and gives just its kind name.
std::string describe(const Diff& diff) {
  if (const TextDelta* text = diff.as_text())
    return describe_delta(*text, [](const auto& item) {
      std::string styles;
      // Style keys only, run together without a separator; their values do not reach the expected
      // lines.
      for (const auto& [key, v] : item.attr.styles) styles += key;
      return "'" + std::string(item.value.bytes()) + "'" + (styles.empty() ? "" : "{" + styles + "}");
    });
  if (const ListDelta* list = diff.as_list())
    return describe_delta(*list, [](const auto& item) {
      std::string values;
      for (const KelmValue& v : item.value) values += (values.empty() ? "" : ",") + debug_string(v);
      return "[" + values + "]";
    });
  if (const ResolvedMapDelta* map = diff.as_map()) {
    std::string out;
    // A missing value means that the revert removes the key. The cases touch one key each, so the
    // map's iteration order cannot change the line.
    for (const auto& [key, entry] : *map) out += key + "=" + (entry.value ? debug_string(*entry.value) : "deleted") + ";";
    return "{" + out + "}";
  }
  if (const TreeDiff* tree = diff.as_tree()) {
    std::string out;
    for (const TreeDiffItem& item : *tree) {
      if (!out.empty()) out += " ";
      // Only indexes are printed, not the node or its parent: a move reads old>new, and a delete
      // shows the index the node is removed from.
      switch (item.kind) {
        case TreeDiffItem::Kind::Create: out += "create " + std::to_string(item.index); break;
        case TreeDiffItem::Kind::Move: out += "move " + std::to_string(item.old_index) + ">" + std::to_string(item.index); break;
        case TreeDiffItem::Kind::Delete: out += "delete " + std::to_string(item.old_index); break;
      }
    }
    return out;
  }
  return diff_kind_name(diff.kind());
}

// Each element reads value@index, so [I64(3)@0,I64(2)@2] is a 3 at index 0 and a 2 at index 2.
std::string describe(const std::vector<MovableListElemView>& views) {
  std::string out;
  for (const MovableListElemView& v : views) out += (out.empty() ? "" : ",") + debug_string(v.value) + "@" + std::to_string(v.user_index);
  return "[" + out + "]";
}

// A movable-list record: the op and its numbers, the elements it removed, those it touched as
// they stand at the commit, and whether a path reached the list (and it was not made here).
std::string describe(const MovableListRecord& r) {
  // Indexed by the op's numeric value, so the names must stay in the order of the enumerators.
  static const char* const ops[] = {"insert", "set", "move", "delete"};
  std::string out = std::string(ops[int(r.op)]) + " " + std::to_string(r.first) + "," + std::to_string(r.second);
  if (!r.removed.empty()) out += " removed " + describe(r.removed);
  if (!r.current.empty()) out += " current " + describe(r.current);
  if (!r.local) out += " not local";
  return out;
}

// The summary as one line: its compact run, then each container's diff in order, the counters
// and the map values.
std::string describe(const std::optional<ChangeSummaryValue>& value) {
  if (!value) return "none";
  // Only the first summary of the value is printed; a second one would go unnoticed here.
  const ChangeSummary& s = *value->summaries.at(0);
  std::string out;
  if (s.compact_len > 0 || s.compact_container)
    out += "compact " + (s.compact_container ? name_of(*s.compact_container) : "(made here)") + " " +
           std::to_string(s.compact_pos) + "+" + std::to_string(s.compact_len) + ";";
  // This and the following sections each begin with a space, while the compact run does not, so an
  // expected line without a compact run starts with a blank.
  for (const ContainerID& id : s.order) out += " " + name_of(id) + ": " + describe(s.diffs.at(id)) + ";";
  for (const MovableListRecord& list : s.movable_lists) out += " " + name_of(list.id) + ": " + describe(list) + ";";
  for (const auto& [id, increment] : s.counters) out += " " + name_of(id) + " " + debug_double(increment) + ";";
  // The map key is a pair, of which only the second half, the name of the written key, is shown.
  for (const auto& [key, v] : s.map_values) out += " after " + key.second + "=" + (v ? debug_string(*v) : "deleted") + ";";
  return out;
}

// The revert of a delete: putting text back at pos. A record made from it therefore stands for an
// op that removed that text there.
TextDelta text_insert_at(std::uint64_t pos, const char* text) {
  TextDelta d;
  d.append_retain(pos);
  d.append_insert(StringSlice::owned(text));
  return d;
}
// The record of one write to kMap: the key with its value after the write, and a revert diff
// holding the value before it. An empty before means the key did not exist, so reverting deletes
// it.
DiffRecord map_write(const char* key, std::optional<KelmValue> before, std::optional<KelmValue> after) {
  ResolvedMapDelta back;
  // describe prints only the value, so the IdLp given here does not influence an expected line.
  back.emplace(key, ResolvedMapValue{std::move(before), IdLp{2, 1}});
  return DiffRecord{kMap, std::make_pair(InternalString(key), std::move(after)), Diff::map(std::move(back))};
}

// Feeds hand-made records to summarize in op order, without a document, and compares the printed
// result.
TEST(ChangeSummaryBuild, RecordsFoldIntoWhatRevertsEachContainer) {
  struct Case {
    const char* name;
    std::vector<ChangeSummaryRecord> pushed;
    const char* summary;
  };
  // Reverts are composed with the latest op first. For a run of 8 at 3 followed by 1 at 2, the
  // newest character stands at 2 and the run has shifted to 4, hence "r2 -1 r1 -8". For deletes of
  // "x" at 4 and then "ab" at 1, "ab" goes back first and fills 1 to 3, one more position is kept,
  // and "x" lands at 4. A text with both inserts and deletes gives none, and so does a mergeable
  // child, even as the only record.
  const Case cases[] = {
      {"5 at 3, 2 at 8, 1 at 4 of one text: one run, named with its container",
       {CompactInsert{kText, 3, 5}, CompactInsert{kText, 8, 2}, CompactInsert{kText, 4, 1}}, "compact text 3+8;"},
      {"the only op inserts into a text the transaction made: no compact container",
       {CompactInsert{kMade, 0, 4}}, "compact (made here) 0+4;"},
      {"an insert before the run: the latest is undone first",
       {CompactInsert{kText, 3, 8}, CompactInsert{kText, 2, 1}}, " text: r2 -1 r1 -8;"},
      {"a text only deleted from keeps its summary",
       {DiffRecord{kText, std::nullopt, Diff::text(text_insert_at(4, "x"))},
        DiffRecord{kText, std::nullopt, Diff::text(text_insert_at(1, "ab"))}},
       " text: r1 +'ab' r1 +'x';"},
      {"a text both typed into and deleted from: none",
       {CompactInsert{kText, 0, 2}, DiffRecord{kText, std::nullopt, Diff::text(text_insert_at(5, "xy"))}}, "none"},
      {"inserts into two containers: the latest container first",
       {CompactInsert{kText, 0, 2}, CompactInsert{kList, 1, 3}}, " list: r1 -3; text: -2;"},
      {"a key written twice goes back to its first value and ends at its last",
       {map_write("k", std::nullopt, KelmValue(1)), map_write("k", KelmValue(1), KelmValue(2))},
       " map: {k=deleted;}; after k=I64(2);"},
      {"a key that ends as it began has nothing to revert",
       {map_write("k", KelmValue(5), KelmValue(6)), map_write("k", KelmValue(6), KelmValue(5))},
       " map: {}; after k=I64(5);"},
      {"counters keep their increments in order",
       {CounterRecord{kCount, 1.5}, CounterRecord{kCount, -1}}, " count 1.5; count -1.0;"},
      {"a container the transaction made has no diff",
       {map_write("t", std::nullopt, KelmValue::container(kKnown[4].id)), CompactInsert{kMade, 0, 3}},
       " map: {t=deleted;}; after t=Container(Normal(Text 12@1));"},
      {"a mergeable child: none", {CompactInsert{kChild, 0, 1}}, "none"},
      {"a mergeable child among other records: none", {CompactInsert{kText, 0, 1}, CompactInsert{kChild, 0, 1}},
       "none"},
      {"diffs of two kinds for one container: none",
       {CompactInsert{kText, 0, 1}, DiffRecord{kText, std::nullopt, Diff::counter(1)}}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // empty() accepts records straight away, whereas an undecided state would drop them.
    ChangeSummaryState state = ChangeSummaryState::empty();
    for (const ChangeSummaryRecord& r : c.pushed) push_change_summary_record(state, r);
    // The empty Frontiers are the commit's dependencies, which this test does not look at.
    const std::optional<ChangeSummaryValue> value = summarize(state, kRange, Frontiers(), id_of);
    EXPECT_EQ(describe(value), c.summary);
    // Without a summary there is no span to compare, and the description above has already been
    // checked.
    if (!value) continue;
    EXPECT_EQ(value->span.start, kRange.start);
    EXPECT_EQ(value->span.end, kRange.end);
  }
}

// A range includes its start and excludes its end in either direction: {10, 20} contains 10 but
// not 20, and {20, 10} contains 20 but not 10. The peer must match as well, and a root identifier
// is never counted as made by a transaction.
TEST(ChangeSummaryBuild, ContainersMadeInTheTransactionAreThoseOfItsCounters) {
  struct Case {
    TxnRange range;
    ContainerID id;
    bool made;
  };
  const Case cases[] = {
      {{kPeer, 10, 20}, ContainerID::normal(kPeer, 10, ContainerType::map()), true},
      {{kPeer, 10, 20}, ContainerID::normal(kPeer, 20, ContainerType::map()), false},
      {{kPeer, 10, 20}, ContainerID::normal(kPeer + 1, 12, ContainerType::map()), false},
      {{kPeer, 10, 20}, ContainerID::root("x", ContainerType::map()), false},
      {{kPeer, 20, 10}, ContainerID::normal(kPeer, 20, ContainerType::map()), true},
      {{kPeer, 20, 10}, ContainerID::normal(kPeer, 10, ContainerType::map()), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.range.created(c.id), c.made) << to_string(c.id);
}

// A document that keeps summaries: what the events of its local commits carry.
struct SummaryDoc {
  DocCoreRef doc = DocCore::create(kPeer);
  std::vector<std::optional<ChangeSummaryValue>> heard;
  // The listener captures this, so a SummaryDoc has to stay where it was constructed; a copy or
  // move would leave the listener writing into the old object.
  SummaryDoc() {
    doc->subscribe_events([this](const DocEvent& e) {
      // An event without a summary still adds an entry, which lets commit() tell "event, no
      // summary" from "no event". The summary is copied so that it can be examined after the
      // callback returns.
      heard.push_back(e.summary ? std::optional<ChangeSummaryValue>(*e.summary) : std::nullopt);
    });
  }
  // H and type must name the same kind of container, because the result of get_if is dereferenced
  // directly.
  template <class H>
  H root(std::string_view name, ContainerType type) {
    return *handler_for(doc, ContainerID::root(name, type)).get_if<H>();
  }
  // Runs edit as one transaction and returns the description of the summary its event carried. The
  // edit must succeed and raise exactly one event, or the test fails.
  std::string commit(const std::function<base::Result<void, KelmError>(Transaction&)>& edit) {
    // Drops the entries of earlier commits, which also ends the life of references into heard that
    // a test still holds.
    heard.clear();
    EXPECT_TRUE(with_transaction(doc, edit).ok());
    EXPECT_EQ(heard.size(), 1u);
    // EXPECT_EQ does not stop the test, so this keeps back() from being called on an empty vector.
    if (heard.empty()) return "no event";
    return describe(heard.back());
  }
};

TEST(ChangeSummaryBuild, ALocalCommitsEventCarriesItsSummaryWhenTheDocumentKeepsThem) {
  SummaryDoc d;
  auto text = d.root<TextHandler>("script", ContainerType::text());
  auto cues = d.root<ListHandler>("cues", ContainerType::list());
  auto meta = d.root<MapHandler>("meta", ContainerType::map());
  auto order = d.root<MovableListHandler>("order", ContainerType::movable_list());
  auto outline = d.root<TreeHandler>("outline", ContainerType::tree());
  // Filled in by the case that creates the nodes and dereferenced by the two after it. The lambdas
  // capture by reference, so they see the values at the time they run, not when the table is
  // built.
  std::optional<TreeID> act, scene;
  // Off by default: the commit's event has no summary.
  EXPECT_EQ(d.commit([&](Transaction& t) { return text.insert(&t, 0, "abcdef"); }), "none");
  d.doc->set_change_summary_switch(1);
  struct Case {
    const char* name;
    std::function<base::Result<void, KelmError>(Transaction&)> edit;
    const char* summary;
  };
  // The cases share one document and run in order, each starting from what the previous ones left,
  // so inserting, removing or reordering one changes the expected lines of those after it. The
  // movable list, for example, goes [1], [3,1,2], [9,1,2], [1,2,9], [9], [5,4,9], [5], [6],
  // [6,7,8], [7].
  const Case cases[] = {
      {"typing a run", [&](Transaction& t) -> base::Result<void, KelmError> {
         WF_TRY_VOID(text.insert(&t, 3, "12345"));
         WF_TRY_VOID(text.insert(&t, 8, "67"));
         return text.insert(&t, 4, "8");
       }, "compact text 3+8;"},
      {"a style op is not summed up", [&](Transaction& t) { return text.mark(&t, 0, 2, "bold", KelmValue(true)); },
       "none"},
      {"a delete puts the text back with its styles", [&](Transaction& t) { return text.delete_range(&t, 1, 2); },
       " text: r1 +'b'{bold} +'c';"},
      {"list inserts and a delete", [&](Transaction& t) -> base::Result<void, KelmError> {
         // The list is [2] afterwards. The 1 was both inserted and deleted inside the commit, so
         // it cancels out and reverting only has to delete one element.
         WF_TRY_VOID(cues.insert(&t, 0, KelmValue(1)));
         WF_TRY_VOID(cues.insert(&t, 1, KelmValue(2)));
         return cues.delete_range(&t, 0, 1);
       }, " list: -1;"},
      {"a list delete alone gives the values back", [&](Transaction& t) { return cues.delete_range(&t, 0, 1); },
       " list: +[I64(2)];"},
      {"map writes", [&](Transaction& t) -> base::Result<void, KelmError> {
         WF_TRY_VOID(meta.insert(&t, "fps", KelmValue(24)));
         return meta.insert(&t, "fps", KelmValue(25));
       }, " map: {fps=deleted;}; after fps=I64(25);"},
      {"a map write over a value", [&](Transaction& t) { return meta.insert(&t, "fps", KelmValue(30)); },
       " map: {fps=I64(25);}; after fps=I64(30);"},
      // A movable list keeps the elements its ops touched, as they stand at the commit.
      {"a movable-list insert", [&](Transaction& t) { return order.insert(&t, 0, KelmValue(1)); },
       " order: insert 0,1 current [I64(1)@0];"},
      {"two inserts join their elements", [&](Transaction& t) -> base::Result<void, KelmError> {
         // The list was [1], becomes [1,2], then [3,1,2]. The record keeps the numbers of the
         // first op, "insert 1,1", while the elements carry their indexes at the commit: the 2 has
         // moved on to index 2.
         WF_TRY_VOID(order.insert(&t, 1, KelmValue(2)));
         return order.insert(&t, 0, KelmValue(3));
       }, " order: insert 1,1 current [I64(3)@0,I64(2)@2];"},
      {"a new value", [&](Transaction& t) { return order.set(&t, 0, KelmValue(9)); },
       " order: set 0,0 current [I64(9)@0];"},
      {"a move", [&](Transaction& t) { return order.mov(&t, 0, 2); }, " order: move 0,2 current [I64(9)@2];"},
      {"a forward run of deletes", [&](Transaction& t) { return order.delete_range(&t, 0, 2); },
       " order: delete 0,2 removed [I64(1)@0,I64(2)@1];"},
      {"two inserts at the front", [&](Transaction& t) -> base::Result<void, KelmError> {
         // Both inserts aim at index 0, so the later one, 5, ends up before the 4.
         WF_TRY_VOID(order.insert(&t, 0, KelmValue(4)));
         return order.insert(&t, 0, KelmValue(5));
       }, " order: insert 0,1 current [I64(5)@0,I64(4)@1];"},
      {"a backward run of deletes", [&](Transaction& t) -> base::Result<void, KelmError> {
         // From [5,4,9], index 2 is deleted and then index 1. The two join into one delete of 2
         // elements from 1, with the removed elements listed from front to back at the indexes
         // they had before the commit.
         WF_TRY_VOID(order.delete_range(&t, 2, 1));
         return order.delete_range(&t, 1, 1);
       }, " order: delete 1,2 removed [I64(4)@1,I64(9)@2];"},
      {"a delete after an insert joins nothing", [&](Transaction& t) -> base::Result<void, KelmError> {
         // A list record describes one kind of op, so an insert followed by a delete cannot share
         // it and the whole summary is given up.
         WF_TRY_VOID(order.insert(&t, 1, KelmValue(6)));
         return order.delete_range(&t, 0, 1);
       }, "none"},
      {"inserts at the end", [&](Transaction& t) -> base::Result<void, KelmError> {
         WF_TRY_VOID(order.insert(&t, 1, KelmValue(7)));
         return order.insert(&t, 2, KelmValue(8));
       }, " order: insert 1,1 current [I64(7)@1,I64(8)@2];"},
      {"deletes apart join nothing", [&](Transaction& t) -> base::Result<void, KelmError> {
         // From [6,7,8], the first delete leaves [7,8] and the second takes the 8. Those were
         // indexes 0 and 2 at the start, with the 7 between them, so they form no single run.
         WF_TRY_VOID(order.delete_range(&t, 0, 1));
         return order.delete_range(&t, 1, 1);
       }, "none"},
      {"a list made in the transaction", [&](Transaction& t) -> base::Result<void, KelmError> {
         // The new list is itself an element of "cues", so the summary has a revert for the outer
         // list (delete 1) as well as a record for the inner one.
         WF_TRY(Handler made, cues.insert_container(&t, 0, Handler(MovableListHandler())));
         MovableListHandler list = *made.get_if<MovableListHandler>();
         return list.insert(&t, 0, KelmValue(1));
       }, " list: -1; made list: insert 0,1 current [I64(1)@0] not local;"},
      // A tree op is taken back by the opposite one.
      {"tree creations are deleted, the latest first", [&](Transaction& t) -> base::Result<void, KelmError> {
         // Reverting runs backwards: "scene" at index 1 goes first, then "act" at 0. The next case
         // moves "scene" to the front, which puts "act" at index 1, where the last case deletes
         // it.
         WF_TRY(act, outline.create(&t, TreeParentId::root(), 0));
         WF_TRY(scene, outline.create(&t, TreeParentId::root(), 1));
         return {};
       }, " cid:root-outline:Tree: delete 1 delete 0;"},
      {"a tree move is moved back", [&](Transaction& t) { return outline.move_to(&t, *scene, TreeParentId::root(), 0); },
       " cid:root-outline:Tree: move 0>1;"},
      {"a deleted node is created where it stood", [&](Transaction& t) { return outline.delete_node(&t, *act); },
       " cid:root-outline:Tree: create 1;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.commit(c.edit), c.summary);
  }
}

// One op may delete a run of a movable list; a run of more than 64 elements gives up on the
// summary rather than copy them.
TEST(ChangeSummaryBuild, AMovableListDeleteOpOfMoreThan64ElementsHasNoSummary) {
  // One run on each side of the limit, each with a fresh document so that the deletes start from
  // the same 70 elements.
  for (const std::int32_t run : {64, 65}) {
    SCOPED_TRACE(run);
    SummaryDoc d;
    auto order = d.root<MovableListHandler>("order", ContainerType::movable_list());
    // Filled before summaries are switched on, so this commit is not summed up. Each value equals
    // its index, which the checks at the end rely on.
    d.commit([&](Transaction& t) -> base::Result<void, KelmError> {
      for (int i = 0; i < 70; ++i) WF_TRY_VOID(order.push(&t, KelmValue(i)));
      return {};
    });
    d.doc->set_change_summary_switch(1);
    const ContainerIdx idx = d.doc->register_container(ContainerID::root("order", ContainerType::movable_list()));
    ID first;
    {
      // The inner block limits the lock to this one read; it is released before the commit below
      // works on the same document.
      std::lock_guard lock(d.doc->state_lock());
      // The delete names its elements by an id span, which starts at the id of the first element.
      first = std::get<MovableListState>(d.doc->state_locked(idx)).user_item(0)->item.id();
    }
    const std::string summary = d.commit([&](Transaction& t) {
      // Applied directly so that the whole run is a single op. The position and length in the op
      // and in its hint have to agree, since one changes the state and the other describes the
      // change.
      return t.apply_local_op(idx, ListDelete{CompactDeleteSpan{first, 0, run}}, ListDeleteHint{DeleteSpan{0, run}});
    });
    // The delete takes effect in both cases, leaving 6 or 5 elements; the limit affects only the
    // summary.
    EXPECT_EQ(order.len(), 70u - run);
    if (run > 64) {
      EXPECT_EQ(summary, "none");
    } else {
      ASSERT_EQ(d.heard.size(), 1u);
      ASSERT_TRUE(d.heard[0]);
      const ChangeSummary& s = *d.heard[0]->summaries.at(0);
      ASSERT_EQ(s.movable_lists.size(), 1u);
      EXPECT_EQ(s.movable_lists[0].removed.size(), 64u);
      // Sixty-four elements from index 0 end at index 63, whose value is 63 as well.
      EXPECT_EQ(s.movable_lists[0].removed.back().user_index, 63u);
      EXPECT_EQ(debug_string(s.movable_lists[0].removed.back().value), "I64(63)");
    }
  }
}

TEST(ChangeSummaryBuild, TheSummarySpansTheCommitAndADiscardedEditLeavesNone) {
  SummaryDoc d;
  d.doc->set_change_summary_switch(1);
  auto text = d.root<TextHandler>("script", ContainerType::text());
  ASSERT_EQ(d.commit([&](Transaction& t) { return text.insert(&t, 0, "ab"); }), "compact text 0+2;");
  ASSERT_EQ(d.commit([&](Transaction& t) { return text.insert(&t, 2, "cd"); }), "compact text 2+2;");
  // Refers into heard, which the next call of commit() clears, so the checks on it must come
  // before that call.
  const ChangeSummaryValue& second = *d.heard.back();
  EXPECT_EQ(second.span.peer, kPeer);
  // "ab" took counters 0 and 1 and "cd" takes 2 and 3, giving the span [2, 4) and a dependency on
  // counter 1, the last op before it.
  EXPECT_EQ(second.span.start, 2);
  EXPECT_EQ(second.span.end, 4);
  EXPECT_EQ(second.deps, Frontiers::from_id(ID{kPeer, 1}));
  // An all-or-nothing edit that failed took its ops back; what the summary held no longer fits.
  EXPECT_EQ(d.commit([&](Transaction& t) -> base::Result<void, KelmError> {
              WF_TRY_VOID(text.insert(&t, 0, "x"));
              (void)t.all_or_nothing([&]() -> base::Result<void, KelmError> {
                WF_TRY_VOID(text.insert(&t, 0, "y"));
                // The error makes all_or_nothing fail, but its result is discarded and the outer
                // edit still succeeds. The commit therefore goes through and raises its event,
                // only without a summary.
                return base::Err(KelmError::arg_err("stop"));
              });
              return {};
            }),
            "none");
}

}  // namespace
}  // namespace change_summary_build
}  // namespace kelm
