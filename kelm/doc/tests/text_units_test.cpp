// Text positions in bytes, code points and UTF-16 units; texts as styled runs; detached texts
// with styles; the document's style rules, detached editing and handle count.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/handler/container_reads.hpp"

namespace kelm {
namespace {

// "a", a 4-byte emoji (2 UTF-16 units), "é" (2 bytes, 1 unit).
const std::string kMixed = "a\xF0\x9F\x98\x80\xC3\xA9";

// The same text attached to a document and detached.
struct BothForms {
  // Must stay declared before the attached handler, whose initializer asks this document for the
  // text. Members are initialized in the order of declaration.
  KelmDoc doc{5};
  TextHandler attached = doc.get_text("notes");
  // A default-constructed handler belongs to no document and keeps its text itself.
  TextHandler detached;
  explicit BothForms(const std::string& text) {
    // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(attached.insert(nullptr, 0, text).ok());
    EXPECT_TRUE(detached.insert(nullptr, 0, text).ok());
  }
};

TEST(TextUnits, LengthsAndConversionsByUnit) {
  BothForms texts(kMixed);
  for (TextHandler* text : {&texts.attached, &texts.detached}) {
    // "a", the emoji and "é" take 1 + 4 + 2 = 7 bytes and 1 + 2 + 1 = 4 UTF-16 units. Event
    // positions count code points here, hence 3 like Unicode.
    EXPECT_EQ(text->text_len(PosUnit::Bytes), 7u);
    EXPECT_EQ(text->text_len(PosUnit::Unicode), 3u);
    EXPECT_EQ(text->text_len(PosUnit::Event), 3u);
    EXPECT_EQ(text->text_len(PosUnit::Utf16), 4u);
    struct Case {
      std::uint64_t index;
      PosUnit from, to;
      // Empty where the position has no counterpart: it lies past the end, or one side of the
      // conversion is the Entity unit.
      std::optional<std::uint64_t> want;
    };
    // The boundaries of the text are 0, 1, 5, 7 in bytes, 0, 1, 2, 3 in code points and 0, 1, 3, 4
    // in UTF-16 units. Each successful conversion between two units reads across these columns:
    // byte 5 is code point 2, and UTF-16 unit 3 is byte 5.
    const Case cases[] = {
        {99, PosUnit::Bytes, PosUnit::Bytes, 99},        // same unit: unchecked
        {1, PosUnit::Entity, PosUnit::Unicode, std::nullopt},
        {1, PosUnit::Unicode, PosUnit::Entity, std::nullopt},
        {5, PosUnit::Bytes, PosUnit::Unicode, 2},
        {2, PosUnit::Unicode, PosUnit::Utf16, 3},
        {3, PosUnit::Utf16, PosUnit::Bytes, 5},
        {3, PosUnit::Unicode, PosUnit::Bytes, 7},        // the end converts
        {4, PosUnit::Unicode, PosUnit::Bytes, std::nullopt},
        {8, PosUnit::Bytes, PosUnit::Unicode, std::nullopt},
    };
    for (const Case& c : cases) {
      // The units are printed as numbers, together with the form of the text, because both forms
      // run through the same table and the source line alone would not tell them apart.
      EXPECT_EQ(text->convert_pos(c.index, c.from, c.to), c.want)
          << c.index << " from " << int(c.from) << " to " << int(c.to) << (text->is_attached() ? " attached" : " detached");
    }
  }
}

TEST(TextUnits, EditsInsideACodePointAreRefused) {
  // For an insert len is ignored. after is read only when refused is empty, so the refused rows
  // leave it null.
  struct Case {
    const char* what;
    bool is_insert;
    std::uint64_t pos, len;
    PosUnit unit;
    std::optional<KelmErrorKind> refused;
    const char* after;
  };
  // A delete of no length succeeds even at a position inside the emoji. The delete of 2 bytes at 6
  // begins inside "é" and would end at 8, past the 7 bytes there are, and it is the bound that
  // gets reported and not the split character.
  const Case cases[] = {
      {"insert mid emoji in bytes", true, 2, 0, PosUnit::Bytes, KelmErrorKind::UTF8InUnicodeCodePoint, nullptr},
      {"insert between surrogates", true, 2, 0, PosUnit::Utf16, KelmErrorKind::UTF16InUnicodeCodePoint, nullptr},
      {"insert after emoji in bytes", true, 5, 0, PosUnit::Bytes, std::nullopt, "a\xF0\x9F\x98\x80!\xC3\xA9"},
      {"insert after emoji in utf-16", true, 3, 0, PosUnit::Utf16, std::nullopt, "a\xF0\x9F\x98\x80!\xC3\xA9"},
      {"insert past the end", true, 8, 0, PosUnit::Bytes, KelmErrorKind::OutOfBound, nullptr},
      {"delete ending mid emoji", false, 1, 2, PosUnit::Bytes, KelmErrorKind::UTF8InUnicodeCodePoint, nullptr},
      {"delete starting mid emoji", false, 2, 1, PosUnit::Utf16, KelmErrorKind::UTF16InUnicodeCodePoint, nullptr},
      {"delete the emoji in bytes", false, 1, 4, PosUnit::Bytes, std::nullopt, "a\xC3\xA9"},
      {"delete the emoji in utf-16", false, 1, 2, PosUnit::Utf16, std::nullopt, "a\xC3\xA9"},
      {"delete past the end", false, 6, 2, PosUnit::Bytes, KelmErrorKind::OutOfBound, nullptr},
      {"delete nothing mid emoji", false, 2, 0, PosUnit::Bytes, std::nullopt, "a\xF0\x9F\x98\x80\xC3\xA9"},
  };
  for (const Case& c : cases) {
    // Fresh texts for each row, since the accepted edits change them and every position in the
    // table refers to the untouched text.
    BothForms texts(kMixed);
    for (TextHandler* text : {&texts.attached, &texts.detached}) {
      auto done = c.is_insert ? text->insert(nullptr, c.pos, "!", c.unit) : text->delete_range(nullptr, c.pos, c.len, c.unit);
      if (c.refused) {
        ASSERT_FALSE(done.ok()) << c.what;
        EXPECT_EQ(done.error().kind(), *c.refused) << c.what;
        // A refused edit must leave the text exactly as it was, with no part of it applied.
        EXPECT_EQ(text->to_string(), kMixed) << c.what;
      } else {
        ASSERT_TRUE(done.ok()) << c.what << ": " << done.error().to_string();
        EXPECT_EQ(text->to_string(), c.after) << c.what;
      }
    }
  }
  // The same place counted in code points is accepted.
  BothForms texts(kMixed);
  // As a code point position 2 is the boundary after the emoji, while as a byte or UTF-16 position
  // it falls inside it.
  ASSERT_TRUE(texts.attached.insert(nullptr, 2, "!", PosUnit::Unicode).ok());
  EXPECT_EQ(texts.attached.to_string(), "a\xF0\x9F\x98\x80!\xC3\xA9");
}

TEST(TextRuns, StyledRunsOfAttachedAndDetachedTexts) {
  KelmDoc doc(5);
  TextHandler attached = doc.get_text("notes");
  TextHandler detached;
  // Attributes compare as a whole map, so a run that carried any further key would fail the
  // comparison.
  const TextAttributes bold{{"bold", KelmValue(true)}};
  for (TextHandler* text : {&attached, &detached}) {
    ASSERT_TRUE(text->insert(nullptr, 0, "abc").ok());
    ASSERT_TRUE(text->insert(nullptr, 3, "de").ok());  // a second chunk, unstyled like the first
    EXPECT_EQ(text->to_delta().size(), 1u) << "adjacent plain chunks join";
    // Covers "ab" only. The style cuts the first chunk after "b", and the plain "c" joins "de"
    // from the second chunk, which gives two runs and not three.
    ASSERT_TRUE(text->mark(nullptr, 0, 2, "bold", KelmValue(true)).ok());
    std::vector<TextDeltaItem> runs = text->to_delta();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "ab");
    EXPECT_EQ(runs[0].attributes, bold);
    EXPECT_EQ(runs[1].text, "cde");
    EXPECT_EQ(runs[1].attributes, std::nullopt);
    // A style taken off leaves no null attribute behind.
    ASSERT_TRUE(text->mark(nullptr, 0, 2, "bold", KelmValue::null()).ok());
    runs = text->to_delta();
    // With the style gone "ab" and "cde" are alike again and join into one run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].attributes, std::nullopt);
    EXPECT_EQ(text->to_string(), "abcde");
  }
  EXPECT_TRUE(TextHandler().to_delta().empty());
}

TEST(TextRuns, DetachedStyledTextIsInsertedWithItsStyles) {
  KelmDoc doc(5);
  TextHandler draft;
  ASSERT_TRUE(draft.insert(nullptr, 0, "Act 1").ok());
  ASSERT_TRUE(draft.mark(nullptr, 0, 3, "bold", KelmValue(true)).ok());
  // A detached text refuses a transaction: it has no document to record into.
  ASSERT_TRUE(doc.edit([&](Transaction& t) {
                   // The refusal is only inspected here and not returned, so the edit goes on and
                   // the insertion below still takes place.
                   auto misuse = draft.insert(&t, 0, "x");
                   EXPECT_FALSE(misuse.ok());
                   EXPECT_EQ(misuse.error().to_string(),
                             "The given method (inner_state) is not allowed when the container is detached. You should "
                             "insert the container to the doc first.");
                   auto child = doc.get_map("cue").insert_container(&t, "notes", Handler(draft));
                   // The result of insert_container carries a handler on success and so has
                   // another type than the lambda's. Its error is wrapped anew to pass through the
                   // edit.
                   if (!child) return base::Result<void, KelmError>(base::Err(child.error()));
                   return base::Result<void, KelmError>();
                 })
                  .ok());
  // Reads the child back from the document, so the checks below see what the map holds and not the
  // draft.
  auto inserted = map_get(doc.get_map("cue"), "notes");
  ASSERT_TRUE(inserted && !inserted->is_value());
  // Gives null if the child is a container of another kind, which the next check catches before
  // the pointer is used.
  const TextHandler* copy = inserted->handler().get_if<TextHandler>();
  ASSERT_NE(copy, nullptr);
  std::vector<TextDeltaItem> runs = copy->to_delta();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "Act");
  EXPECT_EQ(runs[0].attributes, (TextAttributes{{"bold", KelmValue(true)}}));
  EXPECT_EQ(runs[1].text, " 1");
}

TEST(TextEvents, EditsOfOneCommitComposeIntoOneDiff) {
  KelmDoc doc(5);
  TextHandler notes = doc.get_text("notes");
  std::vector<DocEvent> seen;
  doc.subscribe([&](const DocEvent& e) { seen.push_back(e); });
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                   // The text grows to "Standby LX 4" and then loses "Stan". Byte 7 equals code
                   // point 7 because everything before it is ASCII.
                   WF_TRY_VOID(notes.insert(&t, 0, "Standby"));
                   WF_TRY_VOID(notes.insert(&t, 7, " LX 4", PosUnit::Bytes));
                   return notes.delete_range(&t, 0, 4);
                 })
                  .ok());
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].diffs.size(), 1u);
  const auto* delta = std::get_if<TextDelta>(&seen[0].diffs[0].diff);
  ASSERT_NE(delta, nullptr);
  // One item and no deletion: the characters typed and removed within the same commit never reach
  // the subscriber, which sees a single insertion into an empty text.
  ASSERT_EQ(delta->items().size(), 1u);
  EXPECT_EQ(delta->items()[0].value.bytes(), "dby LX 4");
}

TEST(DocumentConfig, MarksFollowTheDocumentsStyleRules) {
  KelmDoc doc(5);
  TextHandler notes = doc.get_text("notes");
  ASSERT_TRUE(notes.insert(nullptr, 0, "Standby").ok());
  auto refused = notes.mark(nullptr, 0, 3, "shout", KelmValue(true));
  ASSERT_FALSE(refused.ok());
  // Nothing has given this document a rule for "shout" yet, and the mark is refused with this
  // error.
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::StyleConfigMissing);
  doc.config_text_style("shout", ExpandRule::After);
  ASSERT_TRUE(notes.mark(nullptr, 0, 3, "shout", KelmValue(true)).ok());
  // The rule decides where typing at the mark's end lands: inside, for After.
  ASSERT_TRUE(notes.insert(nullptr, 3, "!").ok());
  // The mark covered 0 to 3, "Sta". Had the new character landed outside it, the first run would
  // still read "Sta".
  EXPECT_EQ(notes.to_delta().front().text, "Sta!");
}

TEST(DocumentConfig, DetachedEditingBranchesOffTheCheckedOutVersion) {
  KelmDoc doc(5);
  doc.start_auto_commit();
  MapHandler cue = doc.get_map("cue");
  ASSERT_TRUE(cue.insert(nullptr, "label", KelmValue::string("LX 1")).ok());
  doc.commit();
  // Taken between the two commits, so it names the version where the label is still "LX 1".
  const Frontiers first = doc.oplog_frontiers();
  ASSERT_TRUE(cue.insert(nullptr, "label", KelmValue::string("LX 2")).ok());
  doc.commit();

  ASSERT_TRUE(doc.checkout(first).ok());
  EXPECT_FALSE(doc.is_editable());
  auto refused = cue.insert(nullptr, "wait", KelmValue(1.0));
  ASSERT_FALSE(refused.ok());
  // Without a transaction the edit fails because none is open for it. The explicit edit below is
  // refused for another reason and names the setting that would allow it.
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::AutoCommitNotStarted);
  auto explicit_txn = doc.edit([&](Transaction& t) { return cue.insert(&t, "wait", KelmValue(1.0)); });
  ASSERT_FALSE(explicit_txn.ok());
  EXPECT_EQ(explicit_txn.error().to_string(),
            "Transaction error (KelmDoc is in readonly detached mode. To make it writable in detached mode, call "
            "`set_detached_editing(true)`.)");

  doc.set_detached_editing(true);
  // Read after the setting is switched on, as the subscription below is also made, so what they
  // record is the effect of the checkout alone.
  const PeerID before = doc.peer();
  std::vector<ID> told;
  doc.subscribe_peer_id([&](const ID& next) { told.push_back(next); });
  // The document already stands at this version, yet the checkout still makes it editable and
  // gives it a new peer id. An op id is peer plus counter, and peer 5 has already used the
  // counters after this version for the "LX 2" edit.
  ASSERT_TRUE(doc.checkout(first).ok());
  EXPECT_TRUE(doc.is_editable());
  EXPECT_NE(doc.peer(), before) << "edits at an old version take a new peer id";
  ASSERT_EQ(told.size(), 1u);
  // The new peer has made no ops, so its next id starts at counter 0.
  EXPECT_EQ(told[0], (ID{doc.peer(), 0}));
  ASSERT_TRUE(cue.insert(nullptr, "wait", KelmValue(1.0)).ok());
  doc.commit();
  EXPECT_TRUE(doc.is_detached());
  // The branch does not see "LX 2", which was written after the version it started from.
  EXPECT_EQ(map_get(cue, "label")->value(), KelmValue::string("LX 1"));

  const PeerID branch = doc.peer();
  ASSERT_TRUE(doc.checkout_to_latest().ok());
  EXPECT_FALSE(doc.is_detached());
  EXPECT_NE(doc.peer(), branch);
  // The branch merged with the later edit: both of its keys are there.
  EXPECT_EQ(map_get(cue, "wait")->value(), KelmValue(1.0));
  // Two heads, since the "LX 2" edit and the "wait" edit both follow the first version and neither
  // knows of the other.
  EXPECT_EQ(doc.oplog_frontiers().len(), 2u);
}

TEST(DocumentHandles, HandlersAndCopiesCountAndTheLastCommits) {
  // Declared before the document and the handler, so it outlives both. The subscriber writes to it
  // while the last handle goes away.
  Bytes sent;
  std::optional<KelmDoc> doc(std::in_place, 5);
  // The later counts are compared with this one, so the test does not depend on what a lone
  // document counts as.
  const std::uint64_t alone = doc->handle_count();
  {
    // Copying a KelmDoc gives a second handle on the same document, which is why the original sees
    // the count rise.
    KelmDoc copy = *doc;
    EXPECT_EQ(doc->handle_count(), alone + 1);
    TextHandler notes = copy.get_text("notes");
    EXPECT_EQ(doc->handle_count(), alone + 2);
  }
  EXPECT_EQ(doc->handle_count(), alone);
  doc->subscribe_local_update([&](const Bytes& blob) { sent = blob; });
  doc->start_auto_commit();
  TextHandler notes = doc->get_text("notes");
  ASSERT_TRUE(notes.insert(nullptr, 0, "pending").ok());
  doc.reset();
  EXPECT_TRUE(sent.empty()) << "a handler still holds the document";
  // Assigning an empty handler releases the last hold on the document. The pending insertion is
  // committed at that moment, and its subscriber still runs.
  notes = TextHandler();
  EXPECT_FALSE(sent.empty()) << "the last handle commits what is pending";
}

}  // namespace
}  // namespace kelm
