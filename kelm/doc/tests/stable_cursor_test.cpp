#include "kelm/doc/stable_cursor.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kelm/doc/kelm_doc.hpp"

namespace kelm {
namespace {

// One sequence container of a kind, edited through its handler: n new elements at pos, n
// elements removed from pos.
struct Seq {
  ContainerType type;
  const char* name;

  ContainerID id() const { return ContainerID::root(name, type); }
  void insert(const KelmDoc& doc, std::uint64_t pos, std::uint64_t n) const {
    for (std::uint64_t i = 0; i < n; ++i) {
      base::Result<void, KelmError> r;
      if (type == ContainerType::text()) r = doc.get_text(name).insert(nullptr, pos + i, "x");
      if (type == ContainerType::list()) r = doc.get_list(name).insert(nullptr, pos + i, KelmValue(std::int64_t(i)));
      if (type == ContainerType::movable_list()) r = doc.get_movable_list(name).insert(nullptr, pos + i, KelmValue(std::int64_t(i)));
      ASSERT_TRUE(r.ok()) << r.error().to_string();
    }
    doc.commit();
  }
  void remove(const KelmDoc& doc, std::uint64_t pos, std::uint64_t n) const {
    base::Result<void, KelmError> r;
    if (type == ContainerType::text()) r = doc.get_text(name).delete_range(nullptr, pos, n);
    if (type == ContainerType::list()) r = doc.get_list(name).delete_range(nullptr, pos, n);
    if (type == ContainerType::movable_list()) r = doc.get_movable_list(name).delete_range(nullptr, pos, n);
    ASSERT_TRUE(r.ok()) << r.error().to_string();
    doc.commit();
  }
};

const Seq kKinds[] = {{ContainerType::text(), "notes"}, {ContainerType::list(), "cues"}, {ContainerType::movable_list(), "order"}};

StableCursor cursor_at(const KelmDoc& doc, const Seq& seq, std::uint64_t pos, CursorSide side) {
  auto c = get_cursor(doc, seq.id(), pos, side);
  EXPECT_TRUE(c.ok()) << c.error().to_string();
  return c.ok() ? *c : StableCursor{};
}

CursorPos pos_of(const KelmDoc& doc, const StableCursor& c) {
  auto p = get_cursor_pos(doc, c);
  EXPECT_TRUE(p.ok()) << p.error().to_string();
  return p.ok() ? *p : CursorPos{~0ull, false};
}

// Runs check on a fresh document of each kind's container holding six elements.
template <class Check>
void with_six_of_each_kind(Check check) {
  for (const Seq& seq : kKinds) {
    SCOPED_TRACE(seq.name);
    KelmDoc doc(1);
    seq.insert(doc, 0, 6);
    check(doc, seq);
  }
}

TEST(CursorTest, FollowsItsElementThroughEditsBeforeItNotAfter) {
  with_six_of_each_kind([](const KelmDoc& doc, const Seq& seq) {
    const StableCursor before = cursor_at(doc, seq, 3, CursorSide::Before);
    const StableCursor after = cursor_at(doc, seq, 3, CursorSide::After);
    const StableCursor end = cursor_at(doc, seq, 2, CursorSide::End);
    EXPECT_EQ(pos_of(doc, before).pos, 3u);
    EXPECT_EQ(pos_of(doc, after).pos, 3u);
    seq.insert(doc, 0, 2);  // 8 elements, both cursors' elements two further on
    EXPECT_EQ(pos_of(doc, before).pos, 5u);
    EXPECT_EQ(pos_of(doc, after).pos, 5u);
    seq.insert(doc, 5, 1);  // into the gap: before the Before element, after the After one
    EXPECT_EQ(pos_of(doc, before).pos, 6u);
    EXPECT_EQ(pos_of(doc, after).pos, 5u);
    seq.remove(doc, 0, 1);
    seq.insert(doc, 7, 3);  // behind both
    EXPECT_EQ(pos_of(doc, before).pos, 5u);
    EXPECT_EQ(pos_of(doc, after).pos, 4u);
    EXPECT_EQ(pos_of(doc, end).pos, 11u);
    EXPECT_FALSE(pos_of(doc, before).deleted);
  });
}

// Where a deleted element stood: the survivors before its place, with later edits counted.
TEST(CursorTest, DeletedElementResolvesToWhereItStood) {
  with_six_of_each_kind([](const KelmDoc& doc, const Seq& seq) {
    const StableCursor third = cursor_at(doc, seq, 3, CursorSide::Before);
    const StableCursor first_after = cursor_at(doc, seq, 1, CursorSide::After);  // names element 0
    seq.remove(doc, 2, 3);  // elements 2, 3, 4 go
    CursorPos p = pos_of(doc, third);
    EXPECT_TRUE(p.deleted);
    EXPECT_EQ(p.pos, 2u);
    seq.insert(doc, 0, 2);
    seq.insert(doc, 5, 1);  // after the survivors 0, 1 and 5: behind the place
    EXPECT_EQ(pos_of(doc, third).pos, 4u);
    seq.remove(doc, 0, 4);  // every survivor before the place
    p = pos_of(doc, third);
    EXPECT_EQ(p.pos, 0u);
    EXPECT_TRUE(p.deleted);
    p = pos_of(doc, first_after);
    EXPECT_EQ(p.pos, 0u);
    EXPECT_TRUE(p.deleted);
  });
}

// Two replicas edit concurrently; a cursor made on one resolves alike on both once they merged,
// also on a third replica that loaded a snapshot, and after its element went on the other side.
TEST(CursorTest, ConcurrentEditsResolveAlikeOnEveryReplica) {
  for (const Seq& seq : kKinds) {
    SCOPED_TRACE(seq.name);
    KelmDoc a(1), b(2);
    seq.insert(a, 0, 4);
    ASSERT_TRUE(b.import(*a.export_updates({})).ok());
    const Bytes made = cursor_at(a, seq, 2, CursorSide::Before).encode();
    seq.insert(a, 1, 2);
    seq.insert(b, 0, 3);
    seq.remove(b, 3, 1);  // the original element 0
    ASSERT_TRUE(a.import(*b.export_updates(a.oplog_vv())).ok());
    ASSERT_TRUE(b.import(*a.export_updates(b.oplog_vv())).ok());
    KelmDoc c(3);
    ASSERT_TRUE(c.import(*a.export_blob(ExportSnapshot{})).ok());
    auto cursor = StableCursor::decode(made);
    ASSERT_TRUE(cursor.ok());
    for (const KelmDoc* doc : {&a, &b, &c}) {
      const CursorPos p = pos_of(*doc, *cursor);
      EXPECT_EQ(p.pos, 6u);  // b's three, a's two, the original element 1
      EXPECT_FALSE(p.deleted);
    }
    seq.remove(b, 6, 1);  // the cursor's element
    ASSERT_TRUE(c.import(*b.export_updates(c.oplog_vv())).ok());
    for (const KelmDoc* doc : {&b, &c}) {
      const CursorPos p = pos_of(*doc, *cursor);
      EXPECT_EQ(p.pos, 6u);
      EXPECT_TRUE(p.deleted);
    }
  }
}

// Marks put anchors into a text's history and state: they count for no position.
TEST(CursorTest, TextMarksCountForNothing) {
  KelmDoc doc(1);
  doc.config_text_style("bold", ExpandRule::After);
  TextHandler text = doc.get_text("notes");
  ASSERT_TRUE(text.insert(nullptr, 0, "abcdef").ok());
  ASSERT_TRUE(text.mark(nullptr, 0, 2, "bold", KelmValue(true)).ok());
  ASSERT_TRUE(text.mark(nullptr, 1, 4, "bold", KelmValue()).ok());
  doc.commit();
  const StableCursor d = cursor_at(doc, kKinds[0], 3, CursorSide::Before);
  EXPECT_EQ(pos_of(doc, d).pos, 3u);
  ASSERT_TRUE(text.delete_range(nullptr, 2, 3).ok());
  const CursorPos p = pos_of(doc, d);
  EXPECT_TRUE(p.deleted);
  EXPECT_EQ(p.pos, 2u);
}

TEST(CursorTest, MovableListElementFollowedAcrossMoves) {
  const Seq seq{ContainerType::movable_list(), "order"};
  KelmDoc doc(1);
  seq.insert(doc, 0, 5);
  const StableCursor c = cursor_at(doc, seq, 1, CursorSide::Before);
  ASSERT_TRUE(doc.get_movable_list("order").mov(nullptr, 1, 4).ok());
  EXPECT_EQ(pos_of(doc, c).pos, 4u);
  ASSERT_TRUE(doc.get_movable_list("order").mov(nullptr, 4, 0).ok());
  EXPECT_EQ(pos_of(doc, c).pos, 0u);
  // Deleted after a move: where it was first put (after element 0, now at index 0).
  seq.remove(doc, 0, 1);
  const CursorPos p = pos_of(doc, c);
  EXPECT_TRUE(p.deleted);
  EXPECT_EQ(p.pos, 1u);
}

TEST(CursorTest, EdgesOfMaking) {
  const Seq text = kKinds[0];
  KelmDoc doc(1);
  text.insert(doc, 0, 3);
  // After at 0 is Before the first element; Before at the length is the End.
  const StableCursor start = cursor_at(doc, text, 0, CursorSide::After);
  EXPECT_EQ(start.side, CursorSide::Before);
  const StableCursor end = cursor_at(doc, text, 3, CursorSide::Before);
  EXPECT_EQ(end.side, CursorSide::End);
  EXPECT_FALSE(end.elem.has_value());
  text.insert(doc, 0, 1);
  EXPECT_EQ(pos_of(doc, start).pos, 1u);
  EXPECT_EQ(pos_of(doc, end).pos, 4u);
  // Refusals: past the end, a map, an unknown container.
  EXPECT_EQ(get_cursor(doc, text.id(), 5, CursorSide::Before).error().kind(), KelmErrorKind::OutOfBound);
  EXPECT_EQ(get_cursor(doc, ContainerID::root("m", ContainerType::map()), 0, CursorSide::Before).error().kind(),
            KelmErrorKind::ArgErr);
  const ContainerID unknown = ContainerID::normal(9, 9, ContainerType::list());
  EXPECT_EQ(get_cursor(doc, unknown, 0, CursorSide::Before).error().kind(), KelmErrorKind::NotFoundError);
  EXPECT_EQ(get_cursor_pos(doc, StableCursor{unknown, ID{9, 10}, CursorSide::Before}).error().kind(),
            KelmErrorKind::NotFoundError);
  // An element the document's history never held.
  EXPECT_EQ(get_cursor_pos(doc, StableCursor{text.id(), ID{42, 0}, CursorSide::Before}).error().kind(),
            KelmErrorKind::NotFoundError);
}

TEST(CursorTest, BytesRoundTripAndMalformedRefused) {
  const StableCursor cursors[] = {
      {ContainerID::root("notes", ContainerType::text()), ID{0xFFFFFFFFFFFFFFFFull, 7}, CursorSide::Before},
      {ContainerID::normal(3, 12, ContainerType::movable_list()), ID{5, 0x7FFFFFFF}, CursorSide::After},
      {ContainerID::root("cues", ContainerType::list()), std::nullopt, CursorSide::End},
  };
  for (const StableCursor& c : cursors) {
    auto back = StableCursor::decode(c.encode());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, c);
  }
  const Bytes good = cursors[0].encode();
  Bytes bad_format = good, bad_side = good, truncated(good.begin(), good.end() - 2), extra = good;
  bad_format[0] = 2;
  bad_side[1] = 3;
  extra.push_back(0);
  Bytes map_id{1, 2};
  write_container_id(map_id, ContainerID::root("m", ContainerType::map()));
  Bytes big_counter{1, 0, 5};
  write_uleb128(big_counter, 0x80000000u);
  write_container_id(big_counter, cursors[0].container);
  for (const Bytes& b : {Bytes{}, Bytes{1}, bad_format, bad_side, truncated, extra, map_id, big_counter}) {
    auto r = StableCursor::decode(b);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().to_string(), KelmError::decode_error("Decode cursor failed").to_string());
  }
}

}  // namespace
}  // namespace kelm
