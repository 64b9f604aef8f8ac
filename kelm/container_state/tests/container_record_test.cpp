#include "kelm/container_state/container_record.hpp"

#include <gtest/gtest.h>

#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container/richtext/state/tests/richtext_test_support.hpp"

namespace kelm {
namespace {

// One small non-empty state of every kind, with the value that should read back.
struct Sample {
  const char* name;
  ContainerType type;
  ContainerState state;
};

std::vector<Sample> samples() {
  std::vector<Sample> out;
  ListState list;
  list.insert(0, KelmValue(std::int64_t{4}), IdFull{2, 0, 0});
  list.insert(1, KelmValue::string("cue"), IdFull{2, 1, 1});
  out.push_back({"list", ContainerType::list(), std::move(list)});
  MovableListState moving;
  moving.apply_local_insert(0, {KelmValue(true), KelmValue(std::int64_t{9})}, IdFull{3, 0, 0});
  out.push_back({"movable list", ContainerType::movable_list(), std::move(moving)});
  MapState map;
  map.apply_local_set("standby", KelmValue(std::int64_t{1}), IdLp{4, 0});
  out.push_back({"map", ContainerType::map(), std::move(map)});
  RichtextState text;
  text.apply_local_op(IdFull{5, 0, 0}, test::insert_text("Go 1", 0));
  out.push_back({"text", ContainerType::text(), std::move(text)});
  TreeState tree(6);
  (void)tree.move_node(TreeID{6, 0}, TreeParentId::root(), IdFull{6, 0, 0},
                       FractionalIndex::from_bytes({0x80}), true);
  out.push_back({"tree", ContainerType::tree(), std::move(tree)});
  out.push_back({"counter", ContainerType::counter(), CounterState{-3.25}});
  out.push_back({"unknown", ContainerType::from_code(11), UnknownState{}});
  return out;
}

// The value each kind shows, to compare a state with its decoded copy.
std::string shown(const ContainerState& state) {
  return std::visit(
      [](const auto& s) -> std::string {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, MapState>) {
          return debug_string(s.to_value());
        } else if constexpr (std::is_same_v<S, RichtextState>) {
          return s.to_string();
        } else if constexpr (std::is_same_v<S, CounterState>) {
          return std::to_string(s.value);
        } else if constexpr (std::is_same_v<S, UnknownState>) {
          return "unknown";
        } else {
          return debug_string(s.get_value());
        }
      },
      state);
}

TEST(ContainerRecord, EveryKindRoundTripsUnderItsFrame) {
  ContainerID parent = ContainerID::normal(ID{7, 3}, ContainerType::map());
  for (Sample& s : samples()) {
    Bytes record = encode_container_record(s.state, s.type, 2, parent);
    EXPECT_EQ(record[0], s.type.code()) << s.name;
    auto back = decode_container_record(record, 1);
    ASSERT_TRUE(back.ok()) << s.name << ": " << back.error().to_string();
    EXPECT_EQ(back->header.type, s.type) << s.name;
    EXPECT_EQ(back->header.depth, 2u) << s.name;
    EXPECT_EQ(back->header.parent, parent) << s.name;
    EXPECT_EQ(shown(back->state), shown(s.state)) << s.name;
    EXPECT_EQ(encode_container_record(back->state, s.type, 2, parent), record) << s.name;
  }
}

TEST(ContainerRecord, WorkedExamples) {
  Bytes empty_text_body;
  encode_richtext_body(RichtextState{}, empty_text_body);
  Bytes text = encode_container_record(RichtextState{}, ContainerType::text(), 1, std::nullopt);
  Bytes want = {2, 1, 0};
  want.insert(want.end(), empty_text_body.begin(), empty_text_body.end());
  EXPECT_EQ(text, want);

  Bytes counter = encode_container_record(CounterState{1.5}, ContainerType::counter(), 1, std::nullopt);
  EXPECT_EQ(Bytes(counter.end() - 8, counter.end()), (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
}

TEST(ContainerRecord, MalformedRecordsAreRefusedWithTheFailingStep) {
  struct Row {
    const char* name;
    Bytes record;
    const char* error;
  };
  const std::vector<Row> rows = {
      {"empty", {}, "Decode container state failed"},
      {"bad parent flag", {5, 1, 2}, "Decode container state failed"},
      {"short counter", {5, 1, 0, 1, 2, 3}, "Decode counter value failed"},
      {"list value section cut off", {1, 1, 0, 7}, "Decode snapshot value failed"},
      {"text value cut off", {2, 1, 0, 9}, "Decode list value failed"},
      {"text without its peer table", {2, 1, 0, 0}, "Decode richtext state failed"},
  };
  for (const Row& r : rows) {
    auto out = decode_container_record(r.record, 1);
    ASSERT_FALSE(out.ok()) << r.name;
    EXPECT_NE(out.error().to_string().find(r.error), std::string::npos) << r.name << ": " << out.error().to_string();
  }
}

TEST(ContainerRecord, AnUntouchedWrapperWritesBackItsOwnBytes) {
  // An empty counter body reads as 0 but would be written as eight bytes.
  Bytes stored = {5, 1, 0};
  ContainerWrapper untouched = ContainerWrapper::from_record(stored);
  EXPECT_EQ(untouched.encode(), stored);
  EXPECT_FALSE(untouched.is_decoded());

  ContainerWrapper used = ContainerWrapper::from_record(stored);
  auto state = used.state(1);
  ASSERT_TRUE(state.ok());
  std::get<CounterState>(**state).value += 2;
  EXPECT_EQ(used.encode(), encode_container_record(CounterState{2}, ContainerType::counter(), 1, std::nullopt));

  ContainerWrapper broken = ContainerWrapper::from_record(Bytes{5, 1, 0, 1});
  EXPECT_FALSE(broken.state(1).ok());
  EXPECT_EQ(broken.encode(), (Bytes{5, 1, 0, 1}));  // refused, and kept as it was

  ContainerWrapper fresh = ContainerWrapper::from_state(MapState{}, ContainerType::map(), 3, std::nullopt);
  EXPECT_TRUE(fresh.is_decoded());
  EXPECT_EQ(fresh.encode(), encode_container_record(MapState{}, ContainerType::map(), 3, std::nullopt));
}

}  // namespace
}  // namespace kelm
