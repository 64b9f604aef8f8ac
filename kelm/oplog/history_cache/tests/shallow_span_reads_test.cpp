/*
 * Reads spans of a list, a movable list and a text from a HistoryCache that was given a shallow
 * root state, and compares the answers as strings. The fixture fills one root with the three
 * containers and hands it to the cache; the tests then ask by peer and counter range, by style op,
 * or for the whole text, and render what comes back. Expected ids count text in scalar values, not
 * bytes.
 */
#include <gtest/gtest.h>

#include "kelm/container/list/list_state_codec.hpp"
#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/oplog/history_cache/container_states_at_root.hpp"
#include "kelm/oplog/history_cache/history_cache.hpp"
#include "kelm/oplog/history_cache/tests/history_ops.hpp"

namespace kelm::shallow_span_reads_test {
namespace {

using namespace history_test;

// SetUp stores nothing under this text, so reading it must give an empty answer rather than an
// error.
const ContainerIdx kOtherTextIdx = ContainerIdx::from_parts(ContainerType::text(), 9);

SharedStyleOp bold_by(PeerID peer, Counter counter) {
  auto op = std::make_shared<RichtextStyleOp>();
  op->key = "bold";
  op->value = KelmValue(true);
  op->peer = peer;
  op->lamport = static_cast<Lamport>(counter);
  op->counter = counter;
  return op;
}

// The range given to TextChunk::make is in bytes, while counters go by scalar value: "héllo" is
// six bytes long yet takes the five counters 10 to 14.
RichtextElement text(const std::string& s, IdFull id) {
  return RichtextElement{TextChunk::make(std::make_shared<std::string>(s), 0, static_cast<std::uint32_t>(s.size()), id)};
}

// Text is printed with the id of its first scalar value, so a chunk cut by a span shows where the
// cut fell, as in "éll@7:11".
std::vector<std::string> render(const std::vector<RichtextElement>& elements) {
  std::vector<std::string> out;
  for (const RichtextElement& e : elements) {
    if (e.is_text()) {
      out.push_back(std::string(e.text().bytes()) + "@" + std::to_string(e.text().id.peer) + ":" +
                    std::to_string(e.text().id.counter));
    } else {
      // The id printed is that of the style op, which a start anchor and its end anchor share, so
      // both read 7:20 in these tests.
      const RichtextStyleOp& s = *e.anchor().style;
      out.push_back(std::string(e.anchor().anchor_type == AnchorType::Start ? "start " : "end ") +
                    std::to_string(s.peer) + ":" + std::to_string(s.counter));
    }
  }
  return out;
}

std::vector<std::string> render(const std::vector<ShallowListItem>& items) {
  std::vector<std::string> out;
  for (const ShallowListItem& i : items) {
    out.push_back(std::to_string(i.value.as_i64()) + "@" + std::to_string(i.id.peer) + ":" + std::to_string(i.id.counter));
  }
  return out;
}

// The state at a root as a trimmed document keeps it: a list and a text stored as bodies, a
// movable list decoded. The text holds "héllo" (7:10..15), a bold mark by 7:20 around " wörld"
// (9:0..6), then "wxyz" (7:13..17), whose counters partly repeat the first chunk's.
class ShallowSpanReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ListState list;
    list.insert_many(0, {KelmValue(10), KelmValue(11), KelmValue(12)}, IdFull{7, 3, 3});
    // Inserted last but at index 0, so the list reads 20, 10, 11, 12 and peer 7's run no longer
    // begins at the front.
    list.insert(0, KelmValue(20), IdFull{8, 0, 0});
    Bytes list_body;
    list_state_encode(list, list_body);
    root->add_encoded(kListIdx, list_body);

    MovableListState movable;
    movable.apply_local_insert(0, {KelmValue(5), KelmValue(6)}, IdFull{7, 0, 0});
    root->add_movable_list(kMovableIdx, std::move(movable));

    RichtextState state = RichtextState::from_source({});
    const SharedStyleOp bold = bold_by(7, 20);
    state.push(text("héllo", IdFull{7, 10, 10}));
    state.push(RichtextElement{StyleAnchor{bold, AnchorType::Start}});
    state.push(text(" wörld", IdFull{9, 0, 0}));
    state.push(RichtextElement{StyleAnchor{bold, AnchorType::End}});
    // Counters 13 and 14 already belong to the second "l" and the "o" of "héllo", so "w" and "x"
    // repeat them and only "yz" (15 and 16) brings new ones.
    state.push(text("wxyz", IdFull{7, 13, 13}));
    Bytes text_body;
    encode_richtext_body(state, text_body);
    root->add_encoded(kTextIdx, text_body);
    // The fixture keeps its own pointer to the same root, so a test can still replace a body after
    // this call.
    cache.set_shallow_root_state(root);
  }
  std::shared_ptr<ContainerStatesAtRoot> root = std::make_shared<ContainerStatesAtRoot>();
  HistoryCache cache;
};

// A span read of one container and what it answers, rendered.
struct SpanCase {
  const char* name;
  ContainerIdx container;
  // Peer, start counter and end counter, the end exclusive: {7, 3, 5} asks for 7:3 and 7:4.
  ShallowSpan span;
  std::vector<std::string> rendered;
};

TEST_F(ShallowSpanReadsTest, ListElementsOfASpanInCounterOrder) {
  const std::vector<SpanCase> cases = {
      {"a list", kListIdx, {7, 3, 5}, {"10@7:3", "11@7:4"}},
      {"the span given end first", kListIdx, {7, 5, 3}, {"10@7:3", "11@7:4"}},
      {"another peer's element first in the list", kListIdx, {8, 0, 9}, {"20@8:0"}},
      {"a movable list", kMovableIdx, {7, 0, 2}, {"5@7:0", "6@7:1"}},
      {"a peer that inserted nothing", kListIdx, {5, 0, 9}, {}},
      {"a list the root does not hold", ContainerIdx::from_parts(ContainerType::list(), 9), {7, 0, 9}, {}},
  };
  for (const SpanCase& c : cases) {
    auto got = cache.shallow_list_elements_in_span(c.container, c.span);
    // Leaves the test on a failed read, because the comparison below dereferences the result.
    ASSERT_TRUE(got) << c.name << ": " << got.error().to_string();
    EXPECT_EQ(render(*got), c.rendered) << c.name;
  }
}

TEST_F(ShallowSpanReadsTest, TextOfASpanHoldsEachCounterOnceWalkedFromItsStart) {
  // For 7:11 to 7:14 the answer is "é", "l", "l" at 11 to 13, and the "w" that also carries 13 is
  // not given again. The wide span follows counters, not text position: "yz@7:15" comes before the
  // start anchor of 7:20, though it stands behind it in the text. Unlike a list span, one given
  // end first answers nothing.
  const std::vector<SpanCase> cases = {
      {"inside one chunk, the repeated counters given once", kTextIdx, {7, 11, 14}, {"éll@7:11"}},
      {"chunks and both anchors", kTextIdx, {7, 10, 22}, {"héllo@7:10", "yz@7:15", "start 7:20", "end 7:20"}},
      {"the span given end first", kTextIdx, {7, 14, 11}, {}},
      {"another peer's chunk", kTextIdx, {9, 2, 4}, {"ör@9:2"}},
      {"a peer that typed nothing", kTextIdx, {5, 0, 9}, {}},
      {"a text the root does not hold", kOtherTextIdx, {7, 0, 30}, {}},
  };
  for (const SpanCase& c : cases) {
    auto got = cache.shallow_text_chunks_in_span(c.container, c.span);
    ASSERT_TRUE(got) << c.name << ": " << got.error().to_string();
    EXPECT_EQ(render(*got), c.rendered) << c.name;
  }
  // Without a span the chunks come uncut and in document order, so the repeated counters 13 and 14
  // appear in both "héllo" and "wxyz".
  auto whole = cache.shallow_text_chunks(kTextIdx);
  ASSERT_TRUE(whole);
  EXPECT_EQ(render(*whole),
            (std::vector<std::string>{"héllo@7:10", "start 7:20", " wörld@9:0", "end 7:20", "wxyz@7:13"}));
}

TEST_F(ShallowSpanReadsTest, AStyleStartIsFoundByTheOpOfItsStartAnchor) {
  auto start = cache.shallow_style_start(kTextIdx, ID{7, 20});
  // The outer check is that the read succeeded, the next one that it found a style.
  ASSERT_TRUE(start);
  ASSERT_TRUE(start->has_value());
  EXPECT_EQ((*start)->first->counter, 20);
  EXPECT_EQ((*start)->second, 4u);  // the last of the five scalar values of "héllo"
  // The counter after the style op, a counter of typed text, and the right counter under another
  // peer must all miss without an error.
  for (ID other : {ID{7, 21}, ID{7, 10}, ID{9, 20}}) {
    auto none = cache.shallow_style_start(kTextIdx, other);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value()) << other.counter;
  }
}

TEST_F(ShallowSpanReadsTest, WithoutAShallowRootEveryReadIsEmptyAndACorruptBodyFails) {
  HistoryCache whole_history;
  EXPECT_TRUE(whole_history.shallow_list_elements_in_span(kListIdx, {7, 0, 9})->empty());
  EXPECT_TRUE(whole_history.shallow_text_chunks_in_span(kTextIdx, {7, 0, 30})->empty());
  EXPECT_TRUE(whole_history.shallow_text_chunks(kTextIdx)->empty());
  EXPECT_FALSE(whole_history.shallow_style_start(kTextIdx, ID{7, 20})->has_value());

  // Swaps the body in the shared root before this test first reads from the fixture's cache, so
  // the read has to decode the broken bytes.
  root->add_encoded(kTextIdx, Bytes{0xFF, 0x01});
  EXPECT_FALSE(cache.shallow_text_chunks(kTextIdx));
  root->add_encoded(kListIdx, Bytes{0xFF});
  EXPECT_FALSE(cache.shallow_list_elements_in_span(kListIdx, {7, 0, 9}));
}

}  // namespace
}  // namespace kelm::shallow_span_reads_test
