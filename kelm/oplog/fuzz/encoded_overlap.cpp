// The known-overlap check on encoded change blocks against hostile bytes: a valid block with
// bytes flipped, cut or replaced, and incoming changes that match it or not. No input may
// crash it, and whenever the whole block also decodes, the encoded answer must be the parsed
// check's answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kelm/change_block/change_block.hpp"
#include "kelm/oplog/encoded_overlap.hpp"
#include "kelm/oplog/import_checks.hpp"

namespace {

using namespace kelm;

void require(bool ok) {
  if (!ok) std::abort();
}

struct Fixture {
  SimpleContainerTable table;
  ContainerIdx map = table.register_container(ContainerID::root("cues", ContainerType::map()));
  ContainerIdx text = table.register_container(ContainerID::root("notes", ContainerType::text()));
  ContainerIdx list = table.register_container(ContainerID::root("order", ContainerType::list()));
  std::vector<Change> changes;
  Bytes block;

  Fixture() {
    Change a;
    a.id = ID{1, 0};
    a.deps = Frontiers::from_id({2, 3});
    a.ops.push_back(Op{0, map, MapOp{std::make_shared<MapSet>(MapSet{InternalString("a"), KelmValue(std::int64_t(1))})}});
    a.ops.push_back(Op{1, text, ListInsertText{TextSlice::from_text("héllo"), 5, 0}});
    Change b;
    b.id = ID{1, 6};
    b.deps = Frontiers{{1, 5}, {3, 0}};
    b.timestamp = 1;
    b.ops.push_back(Op{6, list, ListInsert{make_list_insert_slice({KelmValue(std::int64_t(4)), KelmValue(0.5)}), 0}});
    b.ops.push_back(Op{8, list, ListDelete{{ID{1, 6}, 0, 1}}});
    changes = {a, b};
    block = encode_change_block(changes, table, false).value().bytes;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Fixture f;
  if (size < 3) return 0;
  Bytes block = f.block;
  const std::uint8_t mode = data[0];
  Counter from = data[1] % 10;
  Counter to = from + data[2] % 10;
  const std::uint8_t* rest = data + 3;
  std::size_t n = size - 3;
  if (mode % 4 == 0) {
    block.assign(rest, rest + n);
  } else {
    for (std::size_t i = 0; i + 1 < n; i += 2) block[rest[i] % block.size()] ^= rest[i + 1];
    if (mode % 4 == 3 && n > 0) block.resize(rest[0] % block.size());
  }
  // The incoming side: one of the stored changes, possibly with another value in its first op.
  Change incoming = f.changes[(mode >> 2) % 2];
  if (mode & 0x10) incoming.ops[0] = Op{incoming.id.counter, f.map, MapOp{std::make_shared<MapSet>(MapSet{InternalString("a"), KelmValue(std::int64_t(mode))})}};
  from = std::max(from, incoming.id.counter);
  to = std::min(to, incoming.ctr_end());
  auto encoded = check_known_overlap_encoded(block, incoming, from, to, &f.table, nullptr);
  SimpleContainerTable other;
  auto parsed = decode_block(block, other, nullptr);
  if (parsed && encoded.kind != EncodedOverlap::CannotCheck) {
    auto by_parse = check_known_overlap(std::span<const Change>(*parsed), incoming, from, to, OpArenas{&f.table, &other});
    require(bool(by_parse) == (encoded.kind == EncodedOverlap::NoConflict));
    if (!by_parse) require(by_parse.error().id() == encoded.conflict);
  }
  return 0;
}
