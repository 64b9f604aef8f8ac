// Feeds hostile change batches to the op log's import: any mix of peers, counters, deps and
// op shapes, split into several imports. No input may crash it; a refused import must leave
// the op log exactly as it was, and an accepted one must keep its version consistent. Every
// batch is also summarised, and every accepted import tried on the direct-apply path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kelm/oplog/import_checks.hpp"
#include "kelm/oplog/oplog.hpp"

namespace {

using namespace kelm;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  bool done() const { return pos >= size; }
  std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
  std::int32_t small() { return std::int32_t(byte() % 24) - 2; }  // includes negatives
};

void require(bool ok) {
  if (!ok) std::abort();
}

Op read_op(Reader& in, Counter counter) {
  static const ContainerIdx kMap = ContainerIdx::from_parts(ContainerType::map(), 0);
  static const ContainerIdx kText = ContainerIdx::from_parts(ContainerType::text(), 1);
  static const ContainerIdx kList = ContainerIdx::from_parts(ContainerType::list(), 2);
  switch (in.byte() % 5) {
    case 0: {
      std::string text(in.byte() % 6, 'x');
      return Op{counter, kText, ListInsertText{TextSlice::from_text(text), std::uint32_t(text.size()), 0}};
    }
    case 1: {
      std::int32_t len = std::int32_t(in.byte() % 5) - 2;
      return Op{counter, kList, ListDelete{{ID{PeerID(in.byte() % 3), in.small()}, 0, len}}};
    }
    case 2: {
      std::vector<KelmValue> values(in.byte() % 4, KelmValue(std::int64_t(1)));
      return Op{counter, kList, ListInsert{make_list_insert_slice(std::move(values)), 0}};
    }
    case 3: {
      auto name = in.byte() % 2 ? "ok" : "a/b";
      KelmValue v(ContainerID::root(name, ContainerType::list()));
      return Op{counter, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString("c"), v})}};
    }
    default:
      return Op{counter, kMap, MapOp{std::make_shared<MapSet>(MapSet{InternalString("k"), KelmValue(std::int64_t(in.byte()))})}};
  }
}

Change read_change(Reader& in) {
  Change c;
  std::uint8_t peer = in.byte();
  c.id = ID{peer == 255 ? kPeerIdMax : PeerID(peer % 4), in.small()};
  for (int i = 0, n = in.byte() % 3; i < n; ++i) c.deps.push(ID{PeerID(in.byte() % 4), in.small()});
  c.timestamp = std::int64_t(in.byte()) - 128;
  Counter counter = c.id.counter;
  for (int i = 0, n = in.byte() % 4; i < n; ++i) {
    Op op = read_op(in, counter);
    if (in.byte() % 8 == 0) op.counter += 1;  // a gap in the op counters
    counter = saturating_counter_add(op.counter, atom_len(op));
    c.ops.push_back(std::move(op));
  }
  return c;
}

// A state that takes map sets and counter increments directly and counts what it applied.
class CountingState : public DirectImportState {
 public:
  Frontiers version;
  std::uint64_t applied = 0;
  const Frontiers& frontiers() const override { return version; }
  void set_frontiers(Frontiers f) override { version = std::move(f); }
  base::Result<bool, KelmError> check_direct_op(DirectCheckScratch&, const Op& op) override {
    return std::holds_alternative<MapOp>(op.content) || std::holds_alternative<CounterOp>(op.content);
  }
  base::Result<void, KelmError> apply_state_op(const StateOp&) override {
    ++applied;
    return {};
  }
  void after_direct_import(std::span<const DirectImportItem>, bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  OpLogConfig config;
  config.pending_pool_limit = 1 + in.byte() * 16;
  OpLog log(config);
  CountingState state;
  while (!in.done()) {
    std::vector<Change> batch;
    for (int i = 0, n = 1 + in.byte() % 6; i < n && !in.done(); ++i) batch.push_back(read_change(in));
    (void)analyse_import_batch(log, batch, in.byte() % 2 == 0);
    std::string before = log.dump();
    Frontiers head = log.frontiers();
    auto result = log.import_changes(std::move(batch));
    if (!result) {
      require(log.dump() == before);
      continue;
    }
    auto vv = log.dag().frontiers_to_vv(log.frontiers());
    require(vv.has_value() && *vv == log.vv());
    auto applied = try_apply_directly(log, state, head, true);
    require(applied.ok());
    // What the direct path does not take, the diff path would bring to the head.
    if (!*applied) state.version = log.frontiers();
    require(state.version == log.frontiers());
  }
  return 0;
}
