// Movable-list moves, replacements and deletions and text marks through the handlers: the values
// they leave (an attached list against a detached one doing the same), the event each edit
// gives, the refusals, and typing and deleting beside the anchors of marks.
#include <gtest/gtest.h>

#include "kelm/core/diagnostics.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

// Holds one document with a root movable list and a root text, and runs each edit in a transaction
// of its own. A test calls edit() and then reads the outcome three ways: last_diff() for the
// event, runs() for the styled text, and the handlers' own values. `doc` must stay declared before
// the handlers, as members are initialised in declaration order and both are made from it.
struct MarkFixture : ::testing::Test {
  DocCoreRef doc = DocCore::create(5);
  std::vector<DocEvent> events;
  MovableListHandler order = *handler_for(doc, ContainerID::root("order", ContainerType::movable_list()))
                                  .get_if<MovableListHandler>();
  TextHandler text = *handler_for(doc, ContainerID::root("text", ContainerType::text())).get_if<TextHandler>();

  void SetUp() override {
    doc->subscribe_events([this](const DocEvent& e) { events.push_back(e); });
  }
  // Clears the events of the edit before, so what `events` holds afterwards stems from this one
  // alone. A failing `f` gives its error back to the caller, yet may still leave an event for the
  // part it recorded.
  base::Result<void, KelmError> edit(const std::function<base::Result<void, KelmError>(Transaction&)>& f) {
    events.clear();
    return with_transaction(doc, f);
  }
  // The single event diff of the last edit: r<n> retains, -<n> deletes, +<json> inserts (m: moved).
  std::string last_diff() {
    // Anything but one event with one container diff gives a text that no expected diff equals, so
    // the comparison fails with a readable value and the indexing below stays in range.
    if (events.size() != 1 || events[0].diffs.size() != 1) return "not one diff";
    std::string out;
    const ExternalDiff& diff = events[0].diffs[0].diff;
    if (const auto* list = std::get_if<ListDelta>(&diff)) {
      for (const auto& item : list->items()) {
        if (item.is_retain()) {
          out += "r" + std::to_string(item.len) + " ";
          continue;
        }
        // One item can insert and delete at once. Insertions are written first, so setting index 2
        // to 9 reads "r2 +9 -1 ", and each piece ends in a space, the last one too.
        for (const KelmValue& v : item.value) out += "+" + to_json_text(v) + (item.attr.from_move ? "m " : " ");
        if (item.del > 0) out += "-" + std::to_string(item.del) + " ";
      }
    } else if (const auto* t = std::get_if<TextDelta>(&diff)) {
      for (const auto& item : t->items()) {
        if (item.is_retain()) {
          out += "r" + std::to_string(item.len);
          for (const auto& [key, value] : item.attr.styles) out += "{" + key + ":" + to_json_text(value) + "}";
          out += " ";
          continue;
        }
        if (item.value.length() > 0) {
          out += "+" + std::string(item.value.bytes());
          for (const auto& [key, value] : item.attr.styles) out += "{" + key + ":" + to_json_text(value) + "}";
          out += " ";
        }
        if (item.del > 0) out += "-" + std::to_string(item.del) + " ";
      }
    }
    return out;
  }
  // The text as runs with the styles in force on them, e.g. "a|bc{bold}|d".
  std::string runs() {
    // Held until the method returns, so the state is looked up and walked under one lock.
    std::lock_guard lock(doc->state_lock());
    const RichtextRope& rope = std::get<RichtextState>(doc->state_locked(text.attached().idx)).rope();
    std::string out;
    auto styled = rope.slice_delta(0, rope.len_unicode(), IndexKind::Unicode);
    if (!styled) return styled.error().to_string();
    std::string last_styles;
    for (const StyledText& run : *styled) {
      std::string in_force;  // a style whose winning value is null is off
      for (const auto& [key, set] : run.styles) {
        // winner() is reached only for a set that is not empty. Just the key is written, so
        // `{link}` stands for a link of whatever value, and runs that differ only in a value read
        // as one.
        if (!set.empty() && !set.winner()->value.is_null()) in_force += "{" + key + "}";
      }
      // Neighbouring runs with the same styles are joined, so the result does not depend on how
      // the rope splits its text. The new text goes in front of the style suffix: "a|b{bold}" and
      // a bold "c" insert at size minus 6 and give "a|bc{bold}".
      if (!out.empty() && in_force == last_styles) {
        out.insert(out.size() - last_styles.size(), run.text);
        continue;
      }
      if (!out.empty()) out += "|";
      out += run.text + in_force;
      last_styles = in_force;
    }
    return out;
  }
};

TEST_F(MarkFixture, MovesSetsAndDeletesLeaveTheValuesAndEventsOfTheEdit) {
  MovableListHandler model;  // a detached list doing the same edits
  for (int v : {0, 1, 2, 3}) {
    ASSERT_TRUE(edit([&](Transaction& t) { return order.insert(&t, order.len(), KelmValue(v)); }).ok());
    ASSERT_TRUE(model.insert(nullptr, model.len(), KelmValue(v)).ok());
  }
  enum Kind { Move, Set, Delete, Insert };
  // What `a` and `b` mean depends on the kind: from and to for a move, position and value for a
  // set or an insert, position and count for a delete. `value` and `diff` are the list and the
  // event after the step, and each step starts from the list the one before left, so cases cannot
  // be reordered or dropped alone.
  struct Case {
    Kind kind;
    std::uint64_t a, b;
    const char* value;
    const char* diff;
  };
  // Moves leave invisible items behind, which later positions must step over.
  const Case cases[] = {
      {Move, 3, 1, "[0,3,1,2]", "r1 +3m r2 -1 "},
      {Move, 0, 3, "[3,1,2,0]", "-1 r3 +0m "},
      {Move, 1, 2, "[3,2,1,0]", "r1 -1 r1 +1m "},
      {Set, 2, 9, "[3,2,9,0]", "r2 +9 -1 "},
      {Insert, 2, 7, "[3,2,7,9,0]", "r2 +7 "},
      {Delete, 1, 2, "[3,9,0]", "r1 -2 "},
      {Move, 2, 0, "[0,3,9]", "+0m r2 -1 "},
      {Insert, 3, 8, "[0,3,9,8]", "r3 +8 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Runs the case on either list; a null transaction goes with the detached one. A move's target
    // counts positions after the item is taken out: 3 to 1 in [0,1,2,3] leaves [0,1,2] and puts 3
    // at index 1, giving [0,3,1,2]. Insert is the default branch, so a new kind needs a case of
    // its own.
    auto run = [&](MovableListHandler& h, Transaction* t) {
      switch (c.kind) {
        case Move: return h.mov(t, c.a, c.b);
        case Set: return h.set(t, c.a, KelmValue(static_cast<std::int64_t>(c.b)));
        case Delete: return h.delete_range(t, c.a, c.b);
        default: return h.insert(t, c.a, KelmValue(static_cast<std::int64_t>(c.b)));
      }
    };
    ASSERT_TRUE(edit([&](Transaction& t) { return run(order, &t); }).ok());
    ASSERT_TRUE(run(model, nullptr).ok());
    EXPECT_EQ(to_json_text(order.get_value()), c.value);
    EXPECT_EQ(to_json_text(model.get_value()), c.value);
    EXPECT_EQ(last_diff(), c.diff);
  }
}

TEST_F(MarkFixture, EditsOutsideTheListOrWithAnEmptyMarkAreRefused) {
  // The lengths set here, one item and four characters, are what the positions in the table are
  // measured against.
  ASSERT_TRUE(edit([&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(order.insert(&t, 0, KelmValue(1)));
                return text.insert(&t, 0, "abcd");
              }).ok());
  // The edits are kept as functions and run in the loop, each in its own transaction. Positions
  // sit right at the limits: in a list of one, a move to 1 is refused because taking the item out
  // leaves 0 as the highest target, and an insert at 2 because 1 is the end.
  struct Case {
    const char* what;
    std::function<base::Result<void, KelmError>(Transaction&)> f;
    KelmErrorKind kind;
    const char* message;  // empty: not checked
  };
  const Case cases[] = {
      {"move from past the end", [&](Transaction& t) { return order.mov(&t, 1, 0); }, KelmErrorKind::OutOfBound, ""},
      {"move to past the end", [&](Transaction& t) { return order.mov(&t, 0, 1); }, KelmErrorKind::OutOfBound, ""},
      {"set past the end", [&](Transaction& t) { return order.set(&t, 1, KelmValue(2)); }, KelmErrorKind::OutOfBound, ""},
      {"delete past the end", [&](Transaction& t) { return order.delete_range(&t, 0, 2); }, KelmErrorKind::OutOfBound, ""},
      {"insert past the end", [&](Transaction& t) { return order.insert(&t, 2, KelmValue(2)); },
       KelmErrorKind::OutOfBound, ""},
      {"empty mark", [&](Transaction& t) { return text.mark(&t, 3, 3, "bold", KelmValue(true)); }, KelmErrorKind::ArgErr,
       "Start must be less than end"},
      {"mark past the end", [&](Transaction& t) { return text.mark(&t, 1, 5, "bold", KelmValue(true)); },
       KelmErrorKind::OutOfBound, ""},
      {"unconfigured key", [&](Transaction& t) { return text.mark(&t, 0, 1, "shout", KelmValue(true)); },
       KelmErrorKind::StyleConfigMissing, ""},
      {"detached text", [&](Transaction& t) { return TextHandler().mark(&t, 0, 1, "bold", KelmValue(true)); },
       KelmErrorKind::MisuseDetachedContainer, ""},
      {"container value held in a map in a list",
       [&](Transaction& t) {
         // The container sits two levels down, list then map, so a check of the outer value alone
         // would let it through.
         const KelmValue nested = KelmValue::list(
             {KelmValue(1), KelmValue::map({{"cue", KelmValue::container(ContainerID::root("cues", ContainerType::list()))}})});
         return text.mark(&t, 0, 1, "bold", nested);
       },
       KelmErrorKind::ArgErr, "Cannot use a KelmValue::Container as a regular value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto refused = edit(c.f);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), c.kind);
    if (*c.message) EXPECT_NE(refused.error().to_string().find(c.message), std::string::npos) << refused.error().to_string();
  }
  // Checked once after the whole table: a refusal that had left part of its edit behind would show
  // here.
  EXPECT_EQ(to_json_text(order.get_value()), "[1]");
  EXPECT_EQ(runs(), "abcd");
}

TEST_F(MarkFixture, ATextDeletePastTheEndIsLoggedAtErrorLevel) {
  std::vector<std::string> logged;
  DiagnosticSink previous = set_diagnostic_sink([&](const DiagnosticEvent& e) { logged.push_back(e.message); });
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 0, "abcd"); }).ok());
  auto past_end = edit([&](Transaction& t) { return text.delete_range(&t, 3, 5); });
  // 2 plus the largest 64-bit value wraps round to 1, which lies inside the four characters, so a
  // plain test of the sum would accept this delete.
  auto wraps = edit([&](Transaction& t) { return text.delete_range(&t, 2, ~std::uint64_t(0)); });
  auto in_range = edit([&](Transaction& t) { return text.delete_range(&t, 0, 4); });
  // Put back before the deletes are judged: the test's sink writes to the local `logged`, and a
  // failed ASSERT below returns at once.
  set_diagnostic_sink(std::move(previous));
  ASSERT_FALSE(past_end.ok());
  EXPECT_EQ(past_end.error().kind(), KelmErrorKind::OutOfBound);
  ASSERT_FALSE(wraps.ok());
  EXPECT_EQ(wraps.error().pos(), ~std::uint64_t(0));
  EXPECT_TRUE(in_range.ok());
  // Only the two refused deletes log, in the order made. The second `len` is the length of the
  // text, still 4 both times.
  EXPECT_EQ(logged, (std::vector<std::string>{"pos=3 len=5 len=4", "pos=2 len=18446744073709551615 len=4"}));
}

TEST_F(MarkFixture, TypingAndDeletingBesideMarksFollowTheirExpandRules) {
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 0, "abcdef"); }).ok());
  ASSERT_TRUE(edit([&](Transaction& t) { return text.mark(&t, 1, 3, "bold", KelmValue(true)); }).ok());
  EXPECT_EQ(last_diff(), "r1 r2{bold:true} ");
  ASSERT_TRUE(edit([&](Transaction& t) { return text.mark(&t, 4, 6, "link", KelmValue::string("x")); }).ok());
  EXPECT_EQ(runs(), "a|bc{bold}|d|ef{link}");
  // Marking again with the same value, or unmarking where nothing is marked, is no edit.
  ASSERT_TRUE(edit([&](Transaction& t) { return text.mark(&t, 1, 2, "bold", KelmValue(true)); }).ok());
  ASSERT_TRUE(edit([&](Transaction& t) { return text.mark(&t, 0, 1, "bold", KelmValue::null()); }).ok());
  EXPECT_TRUE(events.empty());
  // bold takes text typed at its end, link neither at its start nor at its end.
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 3, "X"); }).ok());
  // The text is now "abcXdef"; index 5 below lies between "d" and "e", right at the start of the
  // link.
  EXPECT_EQ(last_diff(), "r3 +X{bold:true} ");
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 5, "Y"); }).ok());
  EXPECT_EQ(last_diff(), "r5 +Y ");
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 8, "Z"); }).ok());
  EXPECT_EQ(runs(), "a|bcX{bold}|dY|ef{link}|Z");
  // A delete across the anchors removes the text and keeps the marks on what is left.
  ASSERT_TRUE(edit([&](Transaction& t) { return text.delete_range(&t, 2, 5); }).ok());
  // In "abcXdYefZ" these five are "cXdYe", which spans the end of bold and the start of link.
  EXPECT_EQ(last_diff(), "r2 -5 ");
  EXPECT_EQ(runs(), "a|b{bold}|f{link}|Z");
  // The range may cover text that is not bold: "a" is left as it was, "b" loses the style, and the
  // two print as one run.
  ASSERT_TRUE(edit([&](Transaction& t) { return text.mark(&t, 0, 2, "bold", KelmValue::null()); }).ok());
  EXPECT_EQ(runs(), "ab|f{link}|Z");
}

}  // namespace
}  // namespace kelm

namespace kelm {
namespace {

// "abcd" with "bc" bold: the style changes an insert still needs to carry exactly the given
// attributes.
TEST_F(MarkFixture, InsertsWithAttributesAnswerTheStyleChangesTheyNeed) {
  using Changes = std::vector<std::pair<std::string, KelmValue>>;
  // `changes` lists what the caller must still apply to give the inserted text exactly
  // `attributes`: null for an inherited style that was not asked for, the value for one that is
  // missing or differs. At 2, inside "bc", asking for italic alone gives bold null and italic
  // true; at 0 nothing is inherited.
  struct Case {
    std::uint64_t pos;
    TextAttributes attributes;
    Changes changes;
  };
  const Case cases[] = {
      {2, {}, {{"bold", KelmValue::null()}}},
      {2, {{"bold", KelmValue(true)}}, {}},
      {2, {{"bold", KelmValue::string("x")}}, {{"bold", KelmValue::string("x")}}},
      {2, {{"italic", KelmValue(true)}}, {{"bold", KelmValue::null()}, {"italic", KelmValue(true)}}},
      {0, {{"italic", KelmValue(true)}}, {{"italic", KelmValue(true)}}},
      {0, {}, {}},
  };
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 0, "abcd"); }).ok());
  ASSERT_TRUE(edit([&](Transaction& t) { return text.mark(&t, 1, 3, "bold", KelmValue(true)); }).ok());
  for (const Case& c : cases) {
    Changes got;
    ASSERT_TRUE(edit([&](Transaction& t) -> base::Result<void, KelmError> {
                  WF_TRY(got, text.insert_with_attributes(&t, c.pos, "X", c.attributes));
                  // The inserted character is taken out again in the same transaction, so each
                  // case starts from the same "abcd".
                  return text.delete_range(&t, c.pos, 1);
                }).ok());
    // Put in key order, in which the table is written, so the order of the answer does not matter.
    std::sort(got.begin(), got.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    EXPECT_EQ(got, c.changes) << "at " << c.pos << " with " << c.attributes.size() << " attributes";
  }
  EXPECT_EQ(runs(), "a|bc{bold}|d");
  // Nothing to insert, nothing recorded; a detached text has no op record to write to.
  ASSERT_TRUE(edit([&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(auto none, text.insert_with_attributes(&t, 0, "", {}));
                EXPECT_TRUE(none.empty());
                return {};
              }).ok());
  EXPECT_TRUE(events.empty());
  // A detached text edits its own content, and refuses a transaction, which it cannot record into.
  TextHandler detached;
  auto inserted = detached.insert_with_attributes(nullptr, 0, "x", {});
  ASSERT_TRUE(inserted.ok());
  EXPECT_TRUE(inserted->empty());
  EXPECT_EQ(detached.to_string(), "x");
  ASSERT_TRUE(edit([&](Transaction& t) -> base::Result<void, KelmError> {
                auto refused = detached.insert_with_attributes(&t, 0, "y", {});
                EXPECT_FALSE(refused.ok());
                if (!refused.ok()) EXPECT_EQ(refused.error().kind(), KelmErrorKind::MisuseDetachedContainer);
                return {};
              }).ok());
}

TEST_F(MarkFixture, DeltasInsertStyledTextMarkRetainsAndPadPastTheEnd) {
  using Item = TextDeltaItem;
  const TextAttributes bold{{"bold", KelmValue(true)}}, italic{{"italic", KelmValue(true)}};
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 0, "hello world"); }).ok());
  ASSERT_TRUE(edit([&](Transaction& t) {
                return text.apply_delta(&t, {Item::retain(6), Item::insert("big ", bold), Item::retain(5, italic)});
              }).ok());
  EXPECT_EQ(runs(), "hello |big {bold}|world{italic}");
  // Text inserted inside a style without naming it comes out without it; a delete keeps the index.
  ASSERT_TRUE(edit([&](Transaction& t) {
                // Retains and removals count the text as it was: 7 steps past "hello b", the 3
                // removed are "ig ", and inserted text uses up none of it.
                return text.apply_delta(&t, {Item::retain(7), Item::insert("-"), Item::remove(3), Item::insert("ad")});
              }).ok());
  EXPECT_EQ(runs(), "hello |b{bold}|-ad|world{italic}");
  // A retain that marks beyond the text pads it with newlines first; typed at the end of the
  // italic run, they take italic as any typing there does.
  ASSERT_TRUE(edit([&](Transaction& t) { return text.apply_delta(&t, {Item::retain(17), Item::retain(1, bold)}); }).ok());
  // The text has 15 characters and the delta reaches to 17 + 1 = 18, hence three newlines; bold
  // lands on the last alone.
  EXPECT_EQ(text.to_string(), "hello b-adworld\n\n\n");
  EXPECT_EQ(runs(), "hello |b{bold}|-ad|world\n\n{italic}|\n{bold}{italic}");
}

TEST_F(MarkFixture, AStyledTextCopiedIntoAContainerKeepsItsStyles) {
  using Item = TextDeltaItem;
  const TextAttributes bold{{"bold", KelmValue(true)}}, link{{"link", KelmValue::string("cue 12")}};
  ASSERT_TRUE(edit([&](Transaction& t) {
                return text.apply_delta(&t, {Item::insert("Go "), Item::insert("LX 12", bold), Item::insert(" now", link)});
              }).ok());
  // Taken before the copy, since `text` is pointed at the copy below and runs() then reads that
  // one.
  const std::string styled = runs();
  MapHandler show = *handler_for(doc, ContainerID::root("show", ContainerType::map())).get_if<MapHandler>();
  ASSERT_TRUE(edit([&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY(Handler copy, show.insert_container(&t, "standby", Handler(text)));
                text = *copy.get_if<TextHandler>();
                return {};
              }).ok());
  EXPECT_EQ(text.to_string(), "Go LX 12 now");
  EXPECT_EQ(runs(), styled);
}

// An item that fails stops the delta; what the items before it recorded stays (the marks of a
// delta come after all its items, so an insert whose mark never came stays plain).
TEST_F(MarkFixture, ADeltaThatFailsPartWayKeepsWhatItRecordedBefore) {
  using Item = TextDeltaItem;
  const TextAttributes bold{{"bold", KelmValue(true)}};
  ASSERT_TRUE(edit([&](Transaction& t) { return text.insert(&t, 0, "cue"); }).ok());
  // Cases build on one another: `after` is the text the cases so far have left, and `recorded`
  // tells whether the failed edit still gave an event. The last delta only marks, so nothing was
  // recorded when it failed.
  struct Case {
    const char* what;
    std::vector<TextDeltaItem> delta;
    KelmErrorKind kind;
    const char* after;
    bool recorded;
  };
  const Case cases[] = {
      {"delete past the end", {Item::insert("LX ", bold), Item::remove(9)}, KelmErrorKind::OutOfBound, "LX cue", true},
      {"empty styled retain", {Item::insert("go"), Item::retain(0, bold)}, KelmErrorKind::ArgErr, "goLX cue", true},
      {"style without an expand rule", {Item::retain(1, TextAttributes{{"size", KelmValue(2)}})},
       KelmErrorKind::StyleConfigMissing, "goLX cue", false},
  };
  for (const Case& c : cases) {
    auto done = edit([&](Transaction& t) { return text.apply_delta(&t, c.delta); });
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.error().kind(), c.kind) << c.what;
    EXPECT_EQ(runs(), c.after) << c.what;
    EXPECT_EQ(!events.empty(), c.recorded) << c.what;
  }
  // A detached text takes a delta into its own content.
  TextHandler detached;
  // A plain retain past the end adds no padding, so the detached text is still empty when "x" goes
  // in.
  EXPECT_TRUE(detached.apply_delta(nullptr, {Item::retain(3)}).ok());
  EXPECT_TRUE(detached.apply_delta(nullptr, {Item::insert("x")}).ok());
  EXPECT_EQ(detached.to_string(), "x");
}

TEST_F(MarkFixture, MovableListSetsTakeChildContainersButRefuseContainerValues) {
  ASSERT_TRUE(edit([&](Transaction& t) -> base::Result<void, KelmError> {
                WF_TRY_VOID(order.push(&t, KelmValue(1)));
                return order.push(&t, KelmValue(2));
              }).ok());
  MapHandler cue;
  ASSERT_TRUE(cue.insert(nullptr, "label", KelmValue::string("LX 4")).ok());
  std::optional<Handler> child;
  ASSERT_TRUE(edit([&](Transaction& t) -> base::Result<void, KelmError> {
                // Replaces the 2 at index 1. The handler given back is the map in the document;
                // `cue` is the detached original whose content it starts from.
                WF_TRY(child, order.set_container(&t, 1, Handler(cue)));
                return {};
              }).ok());
  MapHandler placed = *child->get_if<MapHandler>();
  ASSERT_TRUE(edit([&](Transaction& t) { return placed.insert(&t, "page", KelmValue(3)); }).ok());
  EXPECT_EQ(to_json_text(order.get_deep_value()), R"([1,{"label":"LX 4","page":3}])");
  // A container value given as a plain value would name a container nothing created.
  auto refused = edit([&](Transaction& t) {
    return order.set(&t, 0, KelmValue::list({KelmValue(0), KelmValue::container(handler_container_id(*child))}));
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::ArgErr);
  // A set needs an item to replace, so index 2 is refused in a list of two, although an insert
  // could go there.
  auto out_of_bound = edit([&](Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY_VOID(order.set_container(&t, 2, Handler(MapHandler())));
    return {};
  });
  ASSERT_FALSE(out_of_bound.ok());
  EXPECT_EQ(out_of_bound.error().kind(), KelmErrorKind::OutOfBound);
  EXPECT_EQ(to_json_text(order.get_deep_value()), R"([1,{"label":"LX 4","page":3}])");
}

}  // namespace
}  // namespace kelm
