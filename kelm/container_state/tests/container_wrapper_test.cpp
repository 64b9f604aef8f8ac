/*
 * Exercises ContainerWrapper in its two forms, a stored record kept encoded and a decoded state,
 * and checks that both answer reads alike. A wrapper made from bytes parses just the header; value
 * reads then fill in the lazy value, and decode_state or state_mut replaces the encoded form with
 * a state. The tests follow the flags along this path, above all flushed, which decides whether
 * encode may return the stored bytes or has to write the state anew. They also cover failed
 * decoding, cached sizes and containers registered in an arena.
 */
#include "kelm/container_state/container_wrapper.hpp"

#include <gtest/gtest.h>

#include "kelm/container_state/container_record.hpp"
#include "kelm/container_state/tests/container_samples.hpp"
#include "kelm/core/mergeable_child.hpp"

namespace kelm {
namespace {

using test::samples;

ContainerWrapper wrap(const Bytes& record) {
  auto w = ContainerWrapper::from_bytes(record);
  if (!w.ok()) ADD_FAILURE() << w.error().to_string();
  return std::move(*w);
}

// Depth 1 and no parent keep the header at three bytes: the kind, the depth and a 0 parent flag.
Bytes record_of(const ContainerState& state, ContainerType type) {
  return encode_container_record(state, type, 1, std::nullopt);
}

TEST(ContainerWrapper, HeaderGivesKindDepthParentAndValueOffset) {
  const ContainerID parent = ContainerID::normal(ID{7, 3}, ContainerType::map());
  struct Row {
    const char* name;
    Bytes record;
    ContainerType kind;
    std::uint64_t depth;
    std::optional<ContainerID> parent;
    std::uint64_t value_offset;
  };
  // A counter body is eight bytes, so the value offset of this record is its size minus 8, however
  // long the parent ID is.
  Bytes with_parent = encode_container_record(CounterState{}, ContainerType::counter(), 4, parent);
  // In the third row the depth bytes 0x80 0x01 carry seven bits each, low group first: 0 + 1 * 128
  // = 128. The kind, two depth bytes and the parent flag make the offset 4.
  const std::vector<Row> rows = {
      {"text at depth 1", {2, 1, 0, 0}, ContainerType::text(), 1, std::nullopt, 3},
      {"unknown kind 9", {9, 1, 0}, ContainerType::from_code(9), 1, std::nullopt, 3},
      {"two-byte depth", {0, 0x80, 0x01, 0}, ContainerType::map(), 128, std::nullopt, 4},
      {"with a parent", with_parent, ContainerType::counter(), 4, parent, with_parent.size() - 8},
  };
  for (const Row& r : rows) {
    ContainerWrapper w = wrap(r.record);
    EXPECT_EQ(w.kind(), r.kind) << r.name;
    EXPECT_EQ(w.depth(), r.depth) << r.name;
    EXPECT_EQ(w.parent(), r.parent) << r.name;
    ASSERT_TRUE(w.is_lazy()) << r.name;
    EXPECT_EQ(w.encoded()->value_offset, r.value_offset) << r.name;
    // Parsing the header sets the offset but reads no value, so wrapping a record stays cheap.
    EXPECT_FALSE(w.encoded()->value) << r.name;
    EXPECT_TRUE(w.flushed && !w.touched && !w.queued && !w.referenced) << r.name;
    EXPECT_EQ(*container_header_len(r.record), r.value_offset) << r.name;
  }
  // These headers fail in turn for having no kind, a parent flag other than 0 or 1, a depth whose
  // continuation byte is absent, and no parent flag at all.
  for (const Bytes& bad : {Bytes{}, Bytes{5, 1, 2}, Bytes{5, 0x80}, Bytes{5, 1}}) {
    auto w = ContainerWrapper::from_bytes(bad);
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error().to_string(), "Decode error: (Decode container state failed)");
  }
}

TEST(ContainerWrapper, ValueReadsBuildNoStateExceptForATree) {
  for (test::Sample& s : samples()) {
    const Bytes record = record_of(s.state, s.type);
    const KelmValue want = container_state_get_value(s.state);

    ContainerWrapper peeked = wrap(record);
    auto peek = peeked.peek_value(1);
    ASSERT_TRUE(peek.ok()) << s.name;
    EXPECT_EQ(*peek, want) << s.name;
    // A read for readers of a shared store leaves the wrapper exactly as it was.
    ASSERT_TRUE(peeked.is_lazy()) << s.name;
    EXPECT_FALSE(peeked.encoded()->value) << s.name;

    // A second wrapper is needed because get_value keeps what it reads, while the peek above had
    // to start from, and leave, an unread one.
    ContainerWrapper read = wrap(record);
    auto got = read.get_value(1);
    ASSERT_TRUE(got.ok()) << s.name;
    EXPECT_EQ(*got, want) << s.name;
    // A tree has no value part, so reading its value has to build the state; the other kinds stay
    // encoded.
    EXPECT_EQ(read.is_lazy(), s.type.kind() != ContainerKind::Tree) << s.name;
    EXPECT_TRUE(read.flushed) << s.name;
    // Reading is no change, so even the decoded tree still encodes to the stored bytes.
    EXPECT_EQ(read.encode(), record) << s.name;
    // Once the value is read, a peek answers from it.
    EXPECT_EQ(*read.peek_value(1), want) << s.name;
  }
}

TEST(ContainerWrapper, ReadsAgreeBetweenTheLazyAndTheDecodedForm) {
  // One key is a prefix of the other, so a lookup that matched prefixes would confuse them.
  MapState map;
  map.apply_local_set("a", KelmValue(std::int64_t{1}), IdLp{4, 0});
  map.apply_local_set("ab", KelmValue(std::int64_t{2}), IdLp{4, 1});
  ListState list;
  list.insert(0, KelmValue::string("x"), IdFull{2, 0, 0});
  list.insert(1, KelmValue::string("y"), IdFull{2, 1, 1});
  MovableListState moving;
  moving.apply_local_insert(0, {KelmValue(true), KelmValue(false)}, IdFull{3, 0, 0});
  RichtextState text;
  // Five letters, one of two bytes, then one outside the Basic Multilingual Plane.
  text.apply_local_op(IdFull{5, 0, 0}, test::insert_text("abcd\xC3\xA9\xF0\x9F\x8E\xAD", 0));

  const Bytes map_record = record_of(map, ContainerType::map());
  const Bytes list_record = record_of(std::move(list), ContainerType::list());
  const Bytes moving_record = record_of(moving, ContainerType::movable_list());
  const Bytes text_record = record_of(text, ContainerType::text());

  for (bool decoded : {false, true}) {
    SCOPED_TRACE(decoded ? "decoded" : "lazy");
    // Each container is wrapped afresh and, in the second round, decoded first, so the same
    // expectations run against both forms.
    auto form = [&](const Bytes& record) {
      ContainerWrapper w = wrap(record);
      if (decoded) EXPECT_TRUE(w.decode_state(1).ok());
      EXPECT_EQ(w.is_lazy(), !decoded);
      return w;
    };
    ContainerWrapper m = form(map_record);
    EXPECT_EQ(*m.map_get("a"), KelmValue(std::int64_t{1}));
    EXPECT_EQ(*m.map_get("ab"), KelmValue(std::int64_t{2}));
    // A missing key is a successful result holding an empty optional, not an error.
    EXPECT_FALSE(m.map_get("b")->has_value());
    auto entries = *m.map_entries();
    ASSERT_EQ(entries.size(), 2u);
    // List reads on a map also succeed, with length 0 and no element.
    EXPECT_EQ(*m.list_len(1), 0u);
    EXPECT_FALSE(m.list_get(0, 1)->has_value());

    ContainerWrapper l = form(list_record);
    EXPECT_EQ(*l.list_len(1), 2u);
    EXPECT_EQ(*l.list_get(1, 1), KelmValue::string("y"));
    EXPECT_FALSE(l.list_get(2, 1)->has_value());

    ContainerWrapper ml = form(moving_record);
    EXPECT_EQ(*ml.list_len(1), 2u);
    EXPECT_EQ(*ml.list_get(0, 1), KelmValue(true));
    EXPECT_FALSE(ml.list_get(2, 1)->has_value());

    ContainerWrapper t = form(text_record);
    // In bytes the text is 4 + 2 + 4 = 10. In UTF-16 units it is 4 + 1 + 2 = 7, since the last
    // character needs a surrogate pair, and in scalar values 4 + 1 + 1 = 6.
    EXPECT_EQ(*t.text_len_utf8(), 10u);
    EXPECT_EQ(*t.text_len_utf16(), 7u);
    EXPECT_EQ(*t.text_len_unicode(), 6u);
    // Asking for the lengths must not have built the state of a lazy text.
    EXPECT_EQ(t.is_lazy(), !decoded);
  }
  // Text and map reads on a list answer with nothing instead of failing.
  ContainerWrapper l = wrap(list_record);
  EXPECT_FALSE(l.text_len_utf8()->has_value());
  EXPECT_FALSE(l.map_get("a")->has_value());
  EXPECT_TRUE(l.map_entries()->empty());
}

TEST(ContainerWrapper, EmptinessNeverDecodesAndFollowsTheKind) {
  struct Row {
    const char* name;
    ContainerState state;
    ContainerType type;
    bool empty;
  };
  std::vector<Row> rows;
  rows.push_back({"empty map", MapState{}, ContainerType::map(), true});
  rows.push_back({"empty text", RichtextState{}, ContainerType::text(), true});
  // Negative zero compares equal to 0.0, so this counter counts as empty.
  rows.push_back({"counter -0.0", CounterState{-0.0}, ContainerType::counter(), true});
  rows.push_back({"counter 1", CounterState{1}, ContainerType::counter(), false});
  // An unknown container is not reported as empty, even though its value reads as null.
  rows.push_back({"unknown", UnknownState{}, ContainerType::from_code(9), false});
  for (test::Sample& s : samples()) rows.push_back({s.name, std::move(s.state), s.type, false});
  for (Row& r : rows) {
    ContainerWrapper w = wrap(record_of(r.state, r.type));
    EXPECT_FALSE(w.value_is_empty()) << r.name << ": a value not read yet is not empty";
    EXPECT_TRUE(w.is_lazy() && !w.encoded()->value) << r.name;
    // The same question is asked three times: before any read, with the lazy value present and
    // with the state decoded. The last two have to agree.
    ASSERT_TRUE(w.get_value(1).ok()) << r.name;
    EXPECT_EQ(w.value_is_empty(), r.empty) << r.name;
    ASSERT_TRUE(w.decode_state(1).ok()) << r.name;
    EXPECT_EQ(w.value_is_empty(), r.empty) << r.name << " (decoded)";
  }
}

TEST(ContainerWrapper, FlushedUntilTheFirstChange) {
  // An empty counter body reads as 0 but would be written as eight bytes.
  const Bytes stored = {5, 1, 0};
  // An unchanged wrapper returns the three stored bytes as they are, where writing the state would
  // give eleven.
  ContainerWrapper untouched = wrap(stored);
  EXPECT_EQ(untouched.encode(), stored);

  ContainerWrapper read = wrap(stored);
  ASSERT_TRUE(read.decode_state(1).ok());
  EXPECT_TRUE(read.flushed);
  // Decoding marks the wrapper as touched but leaves it flushed, as the stored bytes still
  // describe the state.
  EXPECT_TRUE(read.touched);

  ContainerWrapper used = wrap(stored);
  // The write goes through the returned pointer, where the wrapper can't see it, so state_mut
  // itself has to clear flushed.
  auto state = used.state_mut(1);
  ASSERT_TRUE(state.ok());
  std::get<CounterState>(**state).value += 2;
  EXPECT_FALSE(used.flushed);
  (void)used.get_value(1);
  // A read after the change must not mark the wrapper as flushed again, or encode could return the
  // old bytes and lose the change.
  EXPECT_FALSE(used.flushed);
  // The empty body read as 0, so the changed counter is 0 + 2 = 2 and is now written with its full
  // eight bytes.
  EXPECT_EQ(used.encode(), encode_container_record(CounterState{2}, ContainerType::counter(), 1, std::nullopt));

  // A wrapper made from a state has no stored record behind it, so it starts touched and
  // unflushed.
  ContainerWrapper fresh = ContainerWrapper::from_state(MapState{}, ContainerType::map(), 3, std::nullopt);
  EXPECT_FALSE(fresh.is_lazy());
  EXPECT_TRUE(fresh.touched && !fresh.flushed);
  EXPECT_EQ(fresh.encode(), encode_container_record(MapState{}, ContainerType::map(), 3, std::nullopt));
}

TEST(ContainerWrapper, FailedStepsAreRefusedAndLeaveTheWrapper) {
  struct Row {
    const char* name;
    Bytes record;
    const char* error;
    bool value_read;  // the value step succeeded before the state step failed
  };
  const std::vector<Row> rows = {
      {"counter value of 4 bytes", {5, 1, 0, 1, 2, 3, 4}, "Decode counter value failed", false},
      {"text value cut off", {2, 1, 0, 9}, "Decode list value failed", false},
      {"list value cut off", {1, 1, 0, 7}, "Decode snapshot value failed", false},
      {"text without its peer table", {2, 1, 0, 0}, "Decode richtext state failed", true},
  };
  for (const Row& r : rows) {
    ContainerWrapper w = wrap(r.record);
    auto failed = w.decode_state(1);
    ASSERT_FALSE(failed.ok()) << r.name;
    EXPECT_NE(failed.error().to_string().find(r.error), std::string::npos) << r.name << ": " << failed.error().to_string();
    ASSERT_TRUE(w.is_lazy()) << r.name;
    // Decoding reads the value before the state, so when just the state step fails, the value
    // already read is kept.
    EXPECT_EQ(w.encoded()->value.has_value(), r.value_read) << r.name;
    // The record bytes survive the failure, so a container that can't be decoded can still be
    // written back unchanged.
    EXPECT_EQ(w.encode(), r.record) << r.name;
  }
  // The counter's state part is empty by construction; any byte there is refused.
  EXPECT_TRUE(decode_counter_state(KelmValue(1.5), {}).ok());
  const Bytes stray = {0};
  auto refused = decode_counter_state(KelmValue(1.5), stray);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "Decode error: (Decode counter state failed)");
}

TEST(ContainerWrapper, LazyValueSizeIsCachedAndCountsTheBuiltMap) {
  MapState map;
  map.apply_local_set("cue", KelmValue::string("standby lights"), IdLp{4, 0});
  ContainerWrapper w = wrap(record_of(map, ContainerType::map()));
  // No value has been read yet, so there is nothing to measure.
  EXPECT_EQ(lazy_value_size(*w.encoded()), 0u);
  ASSERT_TRUE(w.map_get("cue").ok());
  const std::uint64_t entries_only = lazy_value_size(*w.encoded());
  // 72 for the map, 3 for the key "cue" and 32 for the entry make 107; the string's own heap size
  // has to push the sum above that.
  EXPECT_GT(entries_only, 72u + 3 + 32);
  EXPECT_EQ(w.encoded()->value_size, entries_only);
  ASSERT_TRUE(w.get_value(1).ok());  // builds the map value, which holds memory of its own
  // Building the map value changes what is held, so get_value drops the cached size and the next
  // call measures again.
  EXPECT_FALSE(w.encoded()->value_size);
  EXPECT_GT(lazy_value_size(*w.encoded()), entries_only);
}

TEST(ContainerWrapper, MergeableContainersAreTheMarkedRoots) {
  SharedArena arena;
  const ContainerID show = ContainerID::root("show", ContainerType::map());
  const ContainerIdx plain = arena.register_container(show);
  const ContainerIdx child = arena.register_container(mergeable_child_id(show, "notes", ContainerType::text()));
  const ContainerIdx normal = arena.register_container(ContainerID::normal(ID{1, 0}, ContainerType::list()));
  EXPECT_FALSE(is_mergeable_container(arena, plain));
  EXPECT_TRUE(is_mergeable_container(arena, child));
  EXPECT_FALSE(is_mergeable_container(arena, normal));
  // Index 4000 was not registered in this arena, and the answer is a plain false.
  EXPECT_FALSE(is_mergeable_container(arena, ContainerIdx::from_parts(ContainerType::map(), 4000)));

  // A state made for a registered container takes parent and depth from the arena.
  const ContainerIdx list = arena.register_with_parent(ContainerID::normal(ID{2, 0}, ContainerType::list()), plain);
  // The root map sits at depth 1, so the list registered under it gets depth 2 without either
  // being passed in.
  ContainerWrapper w = ContainerWrapper::from_state(ListState{}, list, arena);
  EXPECT_EQ(w.parent(), show);
  EXPECT_EQ(w.depth(), 2u);
  EXPECT_EQ(w.kind(), ContainerType::list());
}

}  // namespace
}  // namespace kelm
