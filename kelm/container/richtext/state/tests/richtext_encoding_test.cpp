/*
 * Pins the byte form of a rich-text state, its decoding and the redaction of dead mark values.
 * States built by hand are encoded and compared with literal bytes, then decoded and encoded
 * again, so a change on either side shows. Faulty bodies come mostly from test::raw_body, which
 * lays out rows without checking them, and are matched against exact error texts. Redaction works
 * on an encoded body directly and is compared with a second hand-made body.
 */
#include "kelm/container/richtext/state/richtext_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/container/richtext/state/tests/richtext_test_support.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm::richtext_encoding_test {
namespace {

using test::chunk;
using test::RawMark;
using test::RawRow;
using test::raw_body;

Bytes encode(const RichtextState& state) {
  Bytes out;
  encode_richtext_body(state, out);
  return out;
}

// The body of a state without text, peers, spans, keys or marks. The first byte is the length of
// the text, so subspan(1) gives the part that decode_richtext_state takes next to a separate text
// value.
const Bytes kEmptyBody = {0x00, 0x00, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// IdFull is written as peer, lamport, counter, so {7, 8, 5} has lamport 8 and counter 5, and the
// column of differences holds 8 - 5 = 3.
TEST(RichtextEncoding, WorkedBodies) {
  RichtextState empty;
  RichtextState one_run = RichtextState::from_source({});
  one_run.push(RichtextElement{chunk("ab", IdFull{7, 8, 5})});
  RichtextState two_runs = RichtextState::from_source({});
  // The ids of "a" and "b" follow on from each other, yet the two elements must stay two spans.
  // The encoder writes the chunk cuts as they are, and the table pins that.
  two_runs.push(RichtextElement{chunk("a", IdFull{7, 0, 0})});
  two_runs.push(RichtextElement{chunk("b", IdFull{7, 1, 1})});
  RichtextState marked = RichtextState::from_source({});
  // A mark takes two counters, 1 for its start and 2 for its end, so the text "b" typed later
  // begins at 3. In document order the counters are 0 1 3 2 4, which is why one counter delta is
  // negative. Both anchors share this one style op.
  auto bold = test::style("bold", KelmValue(true), 0x84, IdFull{7, 1, 1});
  marked.push(RichtextElement{chunk("a", IdFull{7, 0, 0})});
  marked.push(RichtextElement{StyleAnchor{bold, AnchorType::Start}});
  marked.push(RichtextElement{chunk("b", IdFull{7, 3, 3})});
  marked.push(RichtextElement{StyleAnchor{bold, AnchorType::End}});
  marked.push(RichtextElement{chunk("c", IdFull{7, 4, 4})});
  const Bytes peer7 = {0x01, 0x07, 0, 0, 0, 0, 0, 0, 0};
  auto with = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) append(out, p);
    return out;
  };
  struct Case {
    const char* name;
    const RichtextState* state;
    Bytes body;
  };
  const std::vector<Case> cases = {
      {"empty text", &empty, kEmptyBody},
      // one span {peer 0, counter 5, lamport - counter 3, length 2}
      {"ab in one run", &one_run,
       with({{0x02, 'a', 'b'}, peer7, {0x03, 0x04, 0x02, 0x01, 0x00, 0x02, 0x01, 0x0A, 0x02, 0x01, 0x06, 0x02, 0x01,
                                       0x04, 0x00, 0x00}})},
      // two spans: peers 0 0 (a run), counters 0 1, deltas 0 0 (a run), lengths 1 1
      {"ab in two runs", &two_runs,
       with({{0x02, 'a', 'b'}, peer7, {0x03, 0x04, 0x02, 0x04, 0x00, 0x03, 0x03, 0x00, 0x02, 0x02, 0x04, 0x00, 0x03,
                                       0x03, 0x02, 0x00, 0x00, 0x00}})},
      // spans text, start (0), text, end (-1), text: counter deltas 0 1 2 -1 2, length deltas 1 -1 1 -2 2
      {"a mark over b of abc", &marked,
       with({{0x03, 'a', 'b', 'c'}, peer7,
             {0x03, 0x04, 0x02, 0x0A, 0x00, 0x06, 0x09, 0x00, 0x02, 0x04, 0x01, 0x04, 0x02, 0x0A, 0x00, 0x06, 0x09,
              0x02, 0x01, 0x02, 0x03, 0x04, 0x01, 0x04, 'b', 'o', 'l', 'd', 0x01, 0x03, 0x00, 0x01, 0x01, 0x84}})},
  };
  // Comparing test::describe as well as the bytes catches a decoder that gives the right text with
  // wrong ids or wrong cuts. Decoding must leave the state in its source form; is_loaded() turning
  // true here would mean it had built the rope.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_hex(encode(*c.state)), to_hex(c.body));
    auto back = decode_richtext_body(c.body);
    ASSERT_TRUE(back.ok()) << back.error().to_string();
    EXPECT_FALSE(back->is_loaded());
    EXPECT_EQ(test::describe(*back), test::describe(*c.state));
    EXPECT_EQ(encode(*back), c.body);
  }
}

// A container record is a frame header followed by the body. The reader reports its own
// header_len, and the body decoder must start just there, since it has no means of skipping a
// header.
TEST(RichtextEncoding, EmptyTextFrame) {
  RichtextState empty;
  Bytes record = encode_container_state(ContainerType::text(), 1, std::nullopt,
                                        [&](Bytes& out) { encode_richtext_body(empty, out); });
  Bytes expected = {0x02, 0x01, 0x00};
  append(expected, kEmptyBody);
  EXPECT_EQ(record, expected);
  auto header = read_container_frame_header(record);
  ASSERT_TRUE(header.ok());
  EXPECT_EQ(header->type, ContainerType::text());
  auto state = decode_richtext_body(BytesView(record).subspan(header->header_len));
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state->len_entity(), 0u);
}

// The bytes depend on the content and not on the form that holds it. The edits go through
// apply_local_op so that the state is loaded, which the assertion makes sure of; otherwise the
// test would compare the source form with itself. Multi-byte text and a second peer keep byte
// lengths, character counts and peer indexes apart.
TEST(RichtextEncoding, LoadedAndSourceFormsWriteTheSameBytes) {
  RichtextState state;
  state.apply_local_op(IdFull{3, 0, 0}, test::insert_text("héllo", 0));
  state.apply_local_op(IdFull{3, 5, 5}, test::mark(1, 3, "link", KelmValue::string("u"), 0x80));
  state.apply_local_op(IdFull{4, 7, 0}, test::insert_text("𝄞!", 3));
  ASSERT_TRUE(state.is_loaded());
  Bytes body = encode(state);
  auto source = decode_richtext_body(body);
  ASSERT_TRUE(source.ok()) << source.error().to_string();
  EXPECT_EQ(encode(*source), body);
  source->load();
  EXPECT_EQ(encode(*source), body);
  EXPECT_EQ(source->to_string(), state.to_string());
}

// The text is what stands inside "Decode error: (...)". The decode cases spell out their prefix,
// because the UTF-8 failure has a different one; the redaction loop adds its own prefix to every
// case.
struct ErrorCase {
  const char* name;
  Bytes body;
  std::string text;
};

TEST(RichtextEncoding, MalformedBodiesAreRefusedWithTheirTexts) {
  const std::vector<PeerID> one{9};
  const std::string prefix = "Decode richtext state failed";
  // Only the announced count is 4. raw_body still writes its usual three sections, so the refusal
  // comes from the count itself.
  Bytes four_fields = raw_body("a", one, {{0, 0, 0, 1}}, {}, {}, 4);
  Bytes trailing = raw_body("a", one, {{0, 0, 0, 1}}, {}, {});
  trailing.push_back(0x00);
  // Two peers are announced, which at eight bytes each need sixteen bytes, but three follow.
  Bytes truncated_peers = {0x00, 0x02, 1, 2, 3};
  // Rows are {peer index, counter, lamport - counter, length}, where length 0 is a mark's start
  // and -1 its end. An end at counter 5 looks for a start at counter 4. In the overrun cases
  // {INT32_MAX, -INT32_MAX, 2} has lamport 0, so only the counter of the second character,
  // INT32_MAX + 1, is out of range. A mark needs one id more than its start for its end, so a
  // start at INT32_MAX is refused too.
  const std::vector<ErrorCase> cases = {
      {"spans cover 3 of 4 characters", raw_body("abcd", one, {{0, 0, 0, 3}}, {}, {}),
       prefix + ": text value not fully covered"},
      {"an end without its start", raw_body("", one, {{0, 5, 0, -1}}, {}, {}), prefix + ": unmatched style end"},
      {"a second end of one mark", raw_body("", one, {{0, 0, 0, 0}, {0, 1, 0, -1}, {0, 1, 0, -1}}, {"k"}, {{}}),
       prefix + ": unmatched style end"},
      {"a mark left over", raw_body("a", one, {{0, 0, 0, 1}}, {"k"}, {{}}), prefix + ": unused style mark"},
      {"a start without a mark", raw_body("", one, {{0, 0, 0, 0}}, {}, {}), prefix + ": missing style mark"},
      {"a key index too large", raw_body("", one, {{0, 0, 0, 0}}, {"k"}, {{3, 1}}),
       prefix + ": style key index out of range"},
      {"a peer index too large", raw_body("a", one, {{1, 0, 0, 1}}, {}, {}), prefix + ": peer index out of range"},
      {"a length of -2", raw_body("a", one, {{0, 0, 0, -2}}, {}, {}), prefix + ": invalid text span length"},
      {"a span longer than the text", raw_body("ab", one, {{0, 0, 0, 3}}, {}, {}),
       prefix + ": text span exceeds value length"},
      {"a negative counter", raw_body("a", one, {{0, -1, 1, 1}}, {}, {}), prefix + ": negative counter"},
      {"a negative lamport", raw_body("a", one, {{0, 1, -2, 1}}, {}, {}), prefix + ": negative lamport"},
      {"a lamport past 32 bits", raw_body("a", one, {{0, INT32_MAX, 1, 1}}, {}, {}),
       "Decode richtext state failed: lamport overflow"},
      {"a text run whose last counter overruns", raw_body("ab", one, {{0, INT32_MAX, -INT32_MAX, 2}}, {}, {}),
       prefix + ": counter overflow"},
      {"a text run whose last lamport overruns", raw_body("ab", one, {{0, 0, INT32_MAX, 2}}, {}, {}),
       prefix + ": lamport overflow"},
      {"a mark at the last counter", raw_body("", one, {{0, INT32_MAX, -INT32_MAX, 0}}, {"k"}, {{}}),
       prefix + ": counter overflow"},
      {"a mark at the last lamport", raw_body("", one, {{0, 0, INT32_MAX, 0}}, {"k"}, {{}}),
       prefix + ": lamport overflow"},
      {"four field sections", four_fields,
       prefix + ": invalid spans: Decode error: (Decode richtext fields failed: invalid field count)"},
      {"a mark of two fields", raw_body("", one, {{0, 0, 0, 0}}, {"k"}, {{2}}),
       prefix + ": invalid spans: Decode error: (Decode richtext mark failed: invalid field count)"},
      {"bytes after the marks", trailing,
       prefix + ": invalid spans: Decode error: (Decode richtext fields failed: trailing bytes)"},
      {"a truncated peer table", truncated_peers, prefix + ": truncated peer table"},
      {"a text that is not UTF-8", {0x01, 0xFF, 0x00}, "Decode list value failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = decode_richtext_body(c.body);
    ASSERT_FALSE(state.ok());
    EXPECT_EQ(state.error().to_string(), "Decode error: (" + c.text + ")");
  }
  // With the text passed as a value of its own, its type has to be checked before any span is
  // matched to it.
  auto not_string = decode_richtext_state(KelmValue(1), BytesView(kEmptyBody).subspan(1));
  ASSERT_FALSE(not_string.ok());
  EXPECT_EQ(not_string.error().to_string(), "Decode error: (" + prefix + ": value is not a string)");
}

TEST(RichtextEncoding, ColumnsOfAHugeRunDoNotAllocateRows) {
  // One length-0 row repeated a billion times: the walk stops at the first missing mark.
  Bytes body = {0x00, 0x01, 9, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x04};
  // The same bytes serve as all four columns, so the rows read as peer index 0, counter 0, lamport
  // difference 0 and length 0, which is a mark's start.
  Bytes run = {0x80, 0xA8, 0xD6, 0xB9, 0x07, 0x00};  // zigzag count 2e9 = a run of 1e9 zeros
  for (int i = 0; i < 4; ++i) {
    body.push_back(static_cast<std::uint8_t>(run.size()));
    append(body, run);
  }
  // No keys and no marks follow, so the very first row already fails. A decoder that expanded the
  // columns into rows beforehand would need memory for a billion of them.
  body.push_back(0x00);
  body.push_back(0x00);
  auto state = decode_richtext_body(body);
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().to_string(), "Decode error: (Decode richtext state failed: missing style mark)");
}

// A mark is dead when no text lies between its start and its end. "link" and "both" are both empty
// here, but "both" expands both ways and must keep its value; "bold" holds the "b".
TEST(RichtextEncoding, RedactsValuesOfDeadMarksOnly) {
  const std::vector<PeerID> peers{9};
  // <dead "link" (expands nowhere)> a <live "bold"> b </bold> <dead "both" (expands both ways)>
  std::vector<RawRow> rows = {{0, 0, 0, 0}, {0, 1, -1, -1}, {0, 2, 0, 1}, {0, 3, 0, 0}, {0, 4, 0, 1},
                              {0, 4, -1, -1}, {0, 5, 0, 0}, {0, 6, -1, -1}};
  std::vector<std::string> keys = {"link", "bold", "both"};
  std::vector<RawMark> marks = {{3, 0, KelmValue::string("u"), 0x80},
                                {3, 1, KelmValue(true), 0x84},
                                {3, 2, KelmValue(true), 0x86}};
  Bytes body = raw_body("ab", peers, rows, keys, marks);
  auto all = redact_dead_style_values(body, std::nullopt);
  ASSERT_TRUE(all.ok()) << all.error().to_string();
  ASSERT_TRUE(all->has_value());
  // A redacted mark is named by the id of its start: peer 9 from the peer table and counter 0 from
  // the first row.
  EXPECT_EQ((*all)->redacted, (std::vector<ID>{ID{9, 0}}));
  // Just the value becomes null. Key, info byte and rows stay as they were, so the anchors still
  // pair up with their marks and the result decodes.
  std::vector<RawMark> expected_marks = marks;
  expected_marks[0].value = KelmValue();
  EXPECT_EQ((*all)->body, raw_body("ab", peers, rows, keys, expected_marks));
  EXPECT_TRUE(decode_richtext_body((*all)->body).ok());

  // The set narrows the choice and cannot widen it. ID{9, 5} is the start of "both", and naming it
  // does not get it redacted. No set means every dead mark, while an empty set means none. A
  // result that is ok but holds no value says the body needs no change.
  auto chosen = redact_dead_style_values(body, std::set<ID>{ID{9, 0}});
  ASSERT_TRUE(chosen.ok() && chosen->has_value());
  auto other = redact_dead_style_values(body, std::set<ID>{ID{9, 5}});
  ASSERT_TRUE(other.ok());
  EXPECT_FALSE(other->has_value());
  auto none = redact_dead_style_values(body, std::set<ID>{});
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());

  // The same mark alone, to show that it is left because of how it expands and not because of its
  // neighbours.
  Bytes both_only = raw_body("", peers, {{0, 5, 0, 0}, {0, 6, -1, -1}}, {"both"}, {{3, 0, KelmValue(true), 0x86}});
  auto untouched = redact_dead_style_values(both_only, std::nullopt);
  ASSERT_TRUE(untouched.ok());
  EXPECT_FALSE(untouched->has_value());
}

// Redaction walks the rows itself and so has its own checks. Start ids must be unique here, even
// after the earlier mark has ended, because the id is what selects a mark. In "a start without
// mark" the first pair uses up the one mark and the third row finds none. In "a mark left over"
// the span of one character has no text behind it, yet the unused mark is what gets reported.
TEST(RichtextEncoding, RedactionRefusesMalformedBodies) {
  const std::vector<PeerID> one{9};
  const std::vector<RawMark> mark = {{3, 0, KelmValue(true), 0x80}};
  const std::vector<ErrorCase> cases = {
      {"text length past the end", {0x05, 'a'}, "invalid text value"},
      {"unmatched end", raw_body("", one, {{0, 0, 0, 0}, {0, 3, 0, -1}}, {"k"}, mark), "unmatched style end"},
      {"a start without mark", raw_body("", one, {{0, 0, 0, 0}, {0, 1, 0, -1}, {0, 2, 0, 0}}, {"k"}, mark),
       "missing style mark"},
      {"a mark left over", raw_body("", one, {{0, 0, 0, 1}}, {"k"}, mark), "unused style mark"},
      {"a start at the last counter", raw_body("", one, {{0, INT32_MAX, 0, 0}}, {"k"}, mark), "counter overflow"},
      {"two starts with one id", raw_body("", one, {{0, 0, 0, 0}, {0, 0, 0, 0}}, {"k"}, {mark[0], mark[0]}),
       "duplicated style start"},
      {"a start repeated after its end",
       raw_body("", one, {{0, 0, 0, 0}, {0, 1, 0, -1}, {0, 0, 0, 0}}, {"k"}, {mark[0], mark[0]}),
       "duplicated style start"},
      {"a length of -3", raw_body("", one, {{0, 0, 0, -3}}, {"k"}, mark), "invalid text span length"},
      {"a dead mark's peer index too large", raw_body("", one, {{4, 0, 0, 0}, {4, 1, 0, -1}}, {"k"}, mark),
       "peer index out of range"},
      {"field count 4", raw_body("", one, {}, {"k"}, mark, 4),
       "invalid spans: Decode error: (Decode richtext fields failed: invalid field count)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = redact_dead_style_values(c.body, std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), "Decode error: (Redact dead style values failed: " + c.text + ")");
  }
}

}  // namespace
}  // namespace kelm::richtext_encoding_test
