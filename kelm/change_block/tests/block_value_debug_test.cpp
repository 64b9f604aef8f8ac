// The debug text of an op's value as a change block stores it, one case per kind.
#include <gtest/gtest.h>

#include "kelm/change_block/block_value.hpp"

namespace kelm::block_value_debug_test {
namespace {

// Starts a case from a fresh value with just the kind set, so fields filled for the kind before
// cannot leak into the next text.
BlockValue of(BlockValueKind kind) {
  BlockValue v;
  v.kind = kind;
  return v;
}

TEST(BlockValueDebug, EveryKindPrintsItsNameAndFields) {
  // The Binary and Future cases hold views into this array, so it has to live until the comparison
  // loop at the end.
  const std::uint8_t bytes[] = {1, 200};
  std::vector<std::pair<BlockValue, std::string>> cases;
  for (auto [kind, text] : {std::pair{BlockValueKind::Null, "Null"}, {BlockValueKind::True, "True"},
                            {BlockValueKind::False, "False"}, {BlockValueKind::DeleteOnce, "DeleteOnce"},
                            {BlockValueKind::DeleteSeq, "DeleteSeq"}}) {
    cases.emplace_back(of(kind), text);
  }
  BlockValue v = of(BlockValueKind::I64);
  v.number = -5;
  cases.emplace_back(v, "I64(-5)");
  v = of(BlockValueKind::DeltaInt);
  v.number = 3;
  cases.emplace_back(v, "DeltaInt(3)");
  v = of(BlockValueKind::ContainerIdx);
  v.number = 2;
  cases.emplace_back(v, "ContainerIdx(2)");
  v = of(BlockValueKind::F64);
  // A whole double keeps its .0, which tells it apart from an integer.
  v.f64 = 1.0;
  cases.emplace_back(v, "F64(1.0)");
  v = of(BlockValueKind::Str);
  // The length 3 leaves out the terminating zero; the inner quote must come out escaped.
  v.bytes = BytesView(reinterpret_cast<const std::uint8_t*>("a\"b"), 3);
  cases.emplace_back(v, "Str(\"a\\\"b\")");
  v = of(BlockValueKind::Binary);
  v.bytes = BytesView(bytes, 2);
  cases.emplace_back(v, "Binary([1, 200])");
  v = of(BlockValueKind::KelmValue);
  v.value = KelmValue(true);
  cases.emplace_back(v, "KelmValue(Bool(true))");
  // The field peer_idx prints as from_idx here but as peer_idx in ListSet.
  v = of(BlockValueKind::ListMove);
  v.from = 3;
  v.peer_idx = 1;
  v.lamport = 7;
  cases.emplace_back(v, "ListMove { from: 3, from_idx: 1, lamport: 7 }");
  v = of(BlockValueKind::ListSet);
  v.peer_idx = 0;
  v.lamport = 9;
  v.value = KelmValue();
  cases.emplace_back(v, "ListSet { peer_idx: 0, lamport: 9, value: Null }");
  v = of(BlockValueKind::MarkStart);
  v.len = 4;
  v.key = InternalString("bold");
  v.value = KelmValue(true);
  v.info = 1;
  cases.emplace_back(v, "MarkStart(MarkStart { len: 4, key: InternalString(\"bold\"), value: Bool(true), info: 1 })");
  v = of(BlockValueKind::Future);
  v.future_kind = 20;
  // The view covers one of the two bytes, so 200 must not show up.
  v.bytes = BytesView(bytes, 1);
  cases.emplace_back(v, "Future(OwnedValue { kind: 20, data: [1] })");
  for (const auto& [value, text] : cases) EXPECT_EQ(debug_string(value), text);
  // For the two tree kinds just the name and opening parenthesis are pinned; rfind with position 0
  // can match at the start alone.
  EXPECT_EQ(debug_string(of(BlockValueKind::TreeMove)).rfind("TreeMove(", 0), 0u);
  EXPECT_EQ(debug_string(of(BlockValueKind::RawTreeMove)).rfind("RawTreeMove(", 0), 0u);
}

}  // namespace
}  // namespace kelm::block_value_debug_test
