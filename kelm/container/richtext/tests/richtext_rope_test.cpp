/*
 * Checks text chunks and the rope that holds them. Typist hands out chunks from one growing buffer
 * with consecutive ids, which is what lets chunks typed in a row join into one. The hand-written
 * cases fix lengths, position conversions and chunk counts. The random ones run the same edits on
 * a rope and a flat model, or on two ropes removed from by different methods, and compare the
 * results as they go.
 */
#include "kelm/container/richtext/richtext_rope.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kelm {
namespace {

// One peer typing. Lamport and counter both come from next_ and the bytes go into one buffer, so
// two chunks taken in a row satisfy can_merge unless skip came between them.
class Typist {
 public:
  explicit Typist(PeerID peer) : peer_(peer) {}
  TextChunk chunk(const std::string& text) {
    auto [s, e] = buffer_.append(text);
    TextChunk c = TextChunk::make(buffer_, s, e, IdFull{peer_, next_, static_cast<Counter>(next_)});
    // Ids count scalar values, not bytes: a chunk of three characters in nine bytes moves next_ by
    // 3.
    next_ += c.unicode_len;
    return c;
  }
  // Leaves a gap in the ids but none in the buffer, so the next chunk touches the last one in
  // bytes and still does not continue it.
  void skip(std::uint32_t n) { next_ += n; }

 private:
  AppendOnlyBytes buffer_;
  PeerID peer_;
  std::uint32_t next_ = 0;
};

TEST(TextChunk, LengthsSlicesAndIds) {
  Typist t(1);
  // The widths are 2 + 3 + 4 = 9 bytes and 1 + 1 + 2 = 4 UTF-16 units, so the three lengths all
  // differ and a mix-up of units shows.
  TextChunk c = t.chunk("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // e-acute, euro, emoji
  EXPECT_EQ(c.unicode_len, 3u);
  EXPECT_EQ(c.utf16_len, 4u);
  EXPECT_EQ(c.byte_len(), 9u);
  RichtextRope rope;
  rope.insert(0, c);
  struct Row {
    std::uint64_t unicode;
    std::uint64_t bytes, utf16;
  };
  // Position 2 lies after the e-acute and the euro: 2 + 3 = 5 bytes, 1 + 1 = 2 UTF-16 units. Rows
  // 0 and 3 are the two ends of the text.
  for (Row r : {Row{2, 5, 2}, Row{3, 9, 4}, Row{0, 0, 0}, Row{1, 2, 1}}) {
    EXPECT_EQ(rope.index_of(r.unicode, IndexKind::Bytes), r.bytes) << r.unicode;
    EXPECT_EQ(rope.index_of(r.unicode, IndexKind::Utf16), r.utf16) << r.unicode;
  }
  // Back to scalar values: a position inside a character resolves to that character's start.
  struct Back {
    std::uint64_t pos;
    IndexKind kind;
    std::uint64_t unicode;
  };
  // Characters start at bytes 0, 2 and 5 and the text ends at 9, so byte 4 falls inside the euro
  // and gives 1. UTF-16 position 3 is the middle of the emoji's surrogate pair and gives 2.
  for (Back b : {Back{1, IndexKind::Bytes, 0}, Back{2, IndexKind::Bytes, 1}, Back{4, IndexKind::Bytes, 1},
                 Back{5, IndexKind::Bytes, 2}, Back{6, IndexKind::Bytes, 2}, Back{8, IndexKind::Bytes, 2},
                 Back{9, IndexKind::Bytes, 3}, Back{2, IndexKind::Utf16, 2}, Back{3, IndexKind::Utf16, 2},
                 Back{4, IndexKind::Utf16, 3}}) {
    EXPECT_EQ(rope.index_convert(b.pos, b.kind), b.unicode) << b.pos << " in kind " << static_cast<int>(b.kind);
  }
  TextChunk whole = c.slice(0, 3);
  EXPECT_EQ(whole.start, c.start);
  EXPECT_EQ(whole.end, c.end);
  EXPECT_EQ(whole.id, c.id);
  Typist u(2);
  // The first id is then 10, so slice(1, 3) must start at lamport and counter 11; a slice that
  // kept the chunk's own id would fail here.
  u.skip(10);
  TextChunk d = u.chunk("abcd");
  EXPECT_EQ(d.id.lamport, 10u);
  TextChunk mid = d.slice(1, 3);
  EXPECT_EQ(mid.id.lamport, 11u);
  EXPECT_EQ(mid.id.counter, 11);
  EXPECT_EQ(mid.bytes(), "bc");
}

TEST(TextChunk, MergeNeedsOneRunOfOnePeer) {
  Typist a(1);
  TextChunk x = a.chunk("ab"), y = a.chunk("cd");
  EXPECT_TRUE(x.can_merge(y));
  // The order matters: x ends where y starts, but y does not end where x starts.
  EXPECT_FALSE(y.can_merge(x));
  Typist b(2);
  // The same text from another Typist has another buffer and another peer, and either one alone
  // rules out the merge.
  EXPECT_FALSE(x.can_merge(b.chunk("cd")));
  TextChunk z = x;
  a.skip(1);
  // The bytes still touch, but y covers ids 2 and 3 and the new chunk starts at 5 instead of 4.
  EXPECT_FALSE(y.can_merge(a.chunk("e")));  // a gap in counters
  z.merge_right(y);
  EXPECT_EQ(z.bytes(), "abcd");
}

// Random typing and deleting agree with a plain string of code points.
TEST(RichtextRope, RandomEditsAgreeWithAString) {
  // The fixed seed makes each run repeat the same edits, so a failing step can be reached again.
  std::mt19937 rng(7);
  Typist t(1);
  RichtextRope rope;
  std::u32string model;
  // One character or more of each UTF-8 width from one to four bytes; the last one also takes two
  // UTF-16 units.
  const char32_t alphabet[] = {U'a', U'b', U'\u00e9', U'\u20ac', U'\U0001F600'};
  // Encodes one code point by hand, so the expected bytes do not depend on the code under test.
  // For example U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  auto utf8 = [](char32_t c) {
    std::string s;
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
  };
  std::size_t cursor = 0;
  for (int step = 0; step < 5000; ++step) {
    // The cursor jumps in about one step of four; otherwise the edit goes on where the last one
    // ended, which gives runs of typing that can merge.
    if (rng() % 4 == 0) cursor = model.empty() ? 0 : rng() % (model.size() + 1);
    // An empty model must take an insert, since the removal branch computes a remainder by
    // model.size().
    if (model.empty() || rng() % 3 != 0) {
      std::u32string ins;
      std::string bytes;
      for (std::size_t i = 0, n = 1 + rng() % 3; i < n; ++i) {
        ins += alphabet[rng() % 5];
        bytes += utf8(ins.back());
      }
      rope.insert(cursor, t.chunk(bytes));
      model.insert(cursor, ins);
      cursor += ins.size();
    } else {
      std::size_t at = rng() % model.size();
      // Cut to what is left after at, so the range never passes the end of the text.
      std::size_t n = std::min<std::size_t>(1 + rng() % 4, model.size() - at);
      rope.remove(at, n);
      model.erase(at, n);
      cursor = at;
    }
    // The full comparison walks the whole text, so it runs at step 0 and then at every 250th step.
    if (step % 250 == 0) {
      std::string want;
      for (char32_t c : model) want += utf8(c);
      ASSERT_EQ(rope.to_string(), want);
      ASSERT_EQ(rope.len_unicode(), model.size());
      ASSERT_TRUE(rope.tree().check_invariants());
      std::size_t probe = model.empty() ? 0 : rng() % model.size();
      std::string head;
      std::size_t utf16 = 0;
      for (std::size_t i = 0; i < probe; ++i) {
        head += utf8(model[i]);
        // Code points from 0x10000 up take a surrogate pair in UTF-16, the others one unit.
        utf16 += model[i] >= 0x10000 ? 2 : 1;
      }
      EXPECT_EQ(rope.index_of(probe, IndexKind::Bytes), head.size());
      EXPECT_EQ(rope.index_of(probe, IndexKind::Utf16), utf16);
    }
  }
  // Sequential typing keeps runs in few chunks.
  RichtextRope typed;
  Typist s(3);
  // Each x continues the one before it in bytes and ids and is added at the end, so a thousand
  // inserts must leave a single chunk.
  for (int i = 0; i < 1000; ++i) typed.insert(typed.len_unicode(), s.chunk("x"));
  EXPECT_EQ(typed.chunk_count(), 1u);
}

// A removal strictly inside a chunk leaves a tail that joins the next chunk when that one
// continues it (the chunk split off by an insert that is gone again): one chunk, not two, as a
// snapshot's spans show; a next chunk that does not continue it stays a leaf of its own.
TEST(RichtextRope, ARemovalsTailJoinsTheChunkThatContinuesIt) {
  struct Case {
    const char* name;
    void (*remove)(RichtextRope&, std::uint64_t pos, std::uint64_t len);
  };
  const Case cases[] = {
      {"cut where the leaf cache points", [](RichtextRope& r, std::uint64_t p, std::uint64_t n) { r.remove_entities(p, n); }},
      {"drain", [](RichtextRope& r, std::uint64_t p, std::uint64_t n) { (void)r.drain_by_entity_index(p, n); }},
  };
  for (const Case& c : cases) {
    Typist t(1);
    RichtextRope rope;
    // The characters a to f have counters 0 to 5 and X has 6. Inserting X splits the first chunk
    // into "abc" and "def", which stay apart after X is removed.
    rope.insert(0, t.chunk("abcdef"));
    rope.insert(3, t.chunk("X"));
    rope.remove_entities(3, 1);
    ASSERT_EQ(rope.chunk_count(), 2u) << c.name;  // "abc" "def": a whole removal joins nothing
    // Removing b cuts "abc" into "a" and "c". The tail "c" has counter 2 and "def" starts at 3 in
    // the same buffer, so the two join.
    c.remove(rope, 1, 1);
    EXPECT_EQ(rope.to_string(), "acdef") << c.name;
    EXPECT_EQ(rope.chunk_count(), 2u) << c.name;  // "a" "cdef"
    EXPECT_EQ(rope.id_at_entity(1)->counter, 2) << c.name;
    EXPECT_EQ(rope.id_at_entity(4)->counter, 5) << c.name;

    // Another peer's text after the tail does not continue it: "a" "c" "de".
    Typist u(2);
    RichtextRope other;
    other.insert(0, u.chunk("abc"));
    other.insert(3, t.chunk("de"));
    c.remove(other, 1, 1);
    EXPECT_EQ(other.to_string(), "acde") << c.name;
    EXPECT_EQ(other.chunk_count(), 3u) << c.name;
  }
}

// Backspace, forward delete and ranges cut where the leaf cache points agree with the general
// drain character for character, anchors of a mark included, and the id lookup names the
// character the model holds at each position.
TEST(RichtextRope, CachedRemovalAgreesWithTheDrain) {
  std::mt19937 rng(11);
  Typist t(1);
  RichtextRope fast, slow;
  std::vector<std::optional<ID>> model;  // per entity: the character's id, none for an anchor
  // Writes each character with its counter and each anchor as a bracket. Chunk borders leave no
  // trace, so two ropes cut into different chunks still compare equal when their content and ids
  // agree.
  auto flat = [](const RichtextRope& r) {
    std::string out;
    r.tree().for_each([&](Leaf, const RichtextElement& e) {
      if (!e.is_text()) {
        out += e.anchor().anchor_type == AnchorType::Start ? "<" : ">";
        return;
      }
      const TextChunk& c = e.text();
      for (std::uint32_t i = 0; i < c.unicode_len; ++i) {
        // Indexing bytes by character number holds only because this test types nothing but ASCII
        // letters.
        out += c.bytes()[i];
        out += std::to_string(c.id.counter + static_cast<Counter>(i)) + ",";
      }
    });
    return out;
  };
  std::size_t cursor = 0;
  for (int step = 0; step < 3000; ++step) {
    if (step == 1500 && model.size() > 4) {
      auto bold = std::make_shared<RichtextStyleOp>();
      bold->key = "bold";
      bold->value = KelmValue(true);
      bold->info = 0x80 | kExpandAfter;
      // With more than four entities the remainder is taken by a positive number, and b = a + 2
      // stays inside the text. No anchor exists yet, so entity indexes and character positions are
      // the same here.
      std::size_t a = rng() % (model.size() - 2), b = a + 2;
      fast.mark_range(a, b, bold);
      slow.mark_range(a, b, bold);
      // The end anchor goes in first: inserting at a would shift b by one.
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(b), std::nullopt);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(a), std::nullopt);
    }
    if (rng() % 5 == 0) cursor = rng() % (model.size() + 1);
    cursor = std::min(cursor, model.size());
    if (model.empty() || rng() % 2 == 0) {
      TextChunk c = t.chunk(std::string(1 + rng() % 3, static_cast<char>('a' + rng() % 26)));
      fast.insert_at_entity_index(cursor, c);
      slow.insert_at_entity_index(cursor, c);
      for (std::uint32_t i = 0; i < c.unicode_len; ++i) {
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(cursor + i), ID{1, c.id.counter + Counter(i)});
      }
      cursor += c.unicode_len;
    } else {
      std::size_t at = 0, n = 1;
      switch (rng() % 3) {
        case 0:  // backspace
          // Nothing lies before the cursor, so the step is dropped, its comparisons included.
          if (cursor == 0) continue;
          at = cursor - 1;
          break;
        case 1:  // forward delete
          if (cursor == model.size()) continue;
          at = cursor;
          break;
        default:
          at = rng() % model.size();
          n = std::min<std::size_t>(1 + rng() % 6, model.size() - at);
      }
      fast.remove_entities(at, n);
      slow.drain_by_entity_index(at, n);
      // The model treats an anchor as one entity like a character, so a range that covers an
      // anchor must take it out of both ropes as well.
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at), model.begin() + static_cast<std::ptrdiff_t>(at + n));
      cursor = at;
    }
    ASSERT_EQ(flat(fast), flat(slow)) << "step " << step;
    ASSERT_EQ(fast.len_entity(), model.size());
    if (!model.empty()) {
      std::size_t probe = rng() % model.size();
      std::optional<IdFull> id = fast.id_at_entity(probe);
      // An anchor has no character id, so the lookup must answer nothing exactly where the model
      // holds none.
      ASSERT_EQ(id.has_value(), model[probe].has_value()) << "step " << step;
      if (id) EXPECT_EQ(id->id(), *model[probe]);
    }
    EXPECT_FALSE(fast.id_at_entity(model.size()));
  }
  EXPECT_TRUE(fast.tree().check_invariants());
}

}  // namespace
}  // namespace kelm
