// Random single-peer histories with ops of every kind encode to blocks that decode to equal
// changes and encode again to the very same bytes.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <random>

#include "kelm/change_block/change_block.hpp"
#include "kelm/change_block/tests/block_test_support.hpp"

namespace kelm::change_block_properties_test {
namespace {

using namespace kelm::testing;

// Random peer ids drawn below stay under 12, so a dep or an op names this peer only where the
// generator picks it on purpose.
constexpr PeerID kPeer = 77;

// The engine is seeded from the property's one argument, so a reported seed rebuilds the same
// history in the same build. Draws are unsigned, which keeps `rng() % n` within 0 to n - 1.
struct Rng {
  std::mt19937 engine;
  std::uint32_t operator()() { return static_cast<std::uint32_t>(engine()); }
};

// Cases 6 and 7 recurse with depth + 1 and drop out once depth exceeds 1, so nesting ends after
// two levels of lists or maps. A caller that passes 2 gets scalars, strings and binaries only.
KelmValue random_value(Rng& rng, ID op_id, int depth = 0) {
  switch (rng() % (depth > 1 ? 6 : 8)) {
    case 0: return KelmValue();
    case 1: return KelmValue(rng() % 2 == 0);
    // Shifts the unsigned draw to the signed 32-bit range: 0 becomes -2147483648 and 4294967295
    // becomes 2147483647.
    case 2: return KelmValue(static_cast<std::int64_t>(rng()) - (std::int64_t(1) << 31));
    // Eighths are exact in a double (5 gives 0.625) and never NaN, so the equality checks after
    // decoding are meaningful.
    case 3: return KelmValue(double(std::int32_t(rng())) / 8);
    case 4: return KelmValue::string(std::string(rng() % 5, char('a' + rng() % 26)) + (rng() % 3 == 0 ? "é" : ""));
    case 5: return KelmValue::binary(Bytes(rng() % 4, std::uint8_t(rng())));
    case 6: {
      KelmList list;
      for (std::uint32_t i = 0, n = rng() % 3; i < n; ++i) list.push_back(random_value(rng, op_id, depth + 1));
      return KelmValue::list(std::move(list));
    }
    default: {
      KelmMap map;
      for (std::uint32_t i = 0, n = rng() % 3; i < n; ++i) {
        // Keys come from six names and may repeat; a later value then replaces the earlier one and
        // the map ends up smaller than n.
        map["k" + std::to_string(rng() % 6)] = random_value(rng, op_id, depth + 1);
      }
      return KelmValue::map(std::move(map));
    }
  }
}

// One to three bytes between 0x7E and 0x81. With so few values, positions often share a prefix or
// repeat outright.
Bytes random_position(Rng& rng) {
  Bytes p(1 + rng() % 3);
  for (auto& b : p) b = std::uint8_t(rng() % 4 + 0x7E);
  return p;
}

// Appends one random op at the change's end; text shares the change's buffer so that typing
// runs merge exactly as decoding merges them.
void add_random_op(Change& c, const BlockFixture& f, Rng& rng, const std::shared_ptr<std::string>& text) {
  // Read before add_op, while ctr_end() is still the counter the new op will take. Child
  // containers and created tree nodes below are named by this id.
  const ID id{kPeer, c.ctr_end()};
  auto tree = [&](TreeOpKind kind, TreeID target, std::optional<TreeID> parent) {
    add_op(c, f.tree, TreeOp{std::make_shared<const TreeOpData>(
                          TreeOpData{kind, target, parent, kind == TreeOpKind::Delete ? Bytes{} : random_position(rng)})});
  };
  switch (rng() % 14) {
    case 0: {
      // A quarter of the draws carry no value. The next line may then replace either result with a
      // child container named after this very op.
      auto value = rng() % 4 == 0 ? std::optional<KelmValue>() : random_value(rng, id);
      if (rng() % 5 == 0) value = KelmValue::container(ContainerID::normal(id, ContainerType::list()));
      add_op(c, f.map, map_set("key" + std::to_string(rng() % 5), value));
      break;
    }
    case 1: {
      std::vector<KelmValue> values;
      for (std::uint32_t i = 0, n = 1 + rng() % 3; i < n; ++i) values.push_back(random_value(rng, id, 2));
      add_op(c, rng() % 2 ? f.list : f.movable, ListInsert{make_list_insert_slice(std::move(values)), rng() % 9});
      break;
    }
    case 2: {
      std::string piece = rng() % 4 == 0 ? "ßü" : std::string(1 + rng() % 6, char('a' + rng() % 26));
      // Slice bounds are byte offsets into the shared buffer, so the start has to be taken before
      // the piece is appended.
      auto start = static_cast<std::uint32_t>(text->size());
      text->append(piece);
      std::uint32_t scalars = 0;
      // Counts the bytes that are not UTF-8 continuation bytes, which gives the number of scalars:
      // "ßü" is four bytes but two scalars. The op carries both measures.
      for (unsigned char ch : piece) scalars += (ch & 0xC0) != 0x80;
      add_op(c, f.text, ListInsertText{TextSlice{text, start, static_cast<std::uint32_t>(text->size())}, scalars, rng() % 20});
      break;
    }
    case 3: {
      std::int32_t len = std::int32_t(1 + rng() % 4);
      std::int32_t pos = std::int32_t(rng() % 10);
      // A negative length deletes backwards from pos, so it is held to pos + 1 elements and cannot
      // reach below index 0: pos 2 with a drawn 4 becomes -3, covering 2, 1 and 0.
      if (rng() % 2) len = -std::min(len, pos + 1);
      ContainerIdx target = rng() % 3 == 0 ? f.text : (rng() % 2 ? f.list : f.movable);
      add_op(c, target, ListDelete{{ID{rng() % 2 ? kPeer : PeerID(rng() % 5), Counter(rng() % 50)}, pos, len}});
      break;
    }
    case 4: add_op(c, f.movable, ListMove{rng() % 9, IdLp{rng() % 4, Lamport(rng() % 90)}, rng() % 9}); break;
    case 5:
      add_op(c, f.movable, ListSet{std::make_shared<const SetListOp>(SetListOp{IdLp{rng() % 4, Lamport(rng() % 90)}, random_value(rng, id)})});
      break;
    case 6: {
      // The end is one to five past the start, so a style range is never empty, and its StyleEnd
      // follows as the very next op.
      std::uint32_t start = rng() % 10;
      add_op(c, f.text, StyleStart{std::make_shared<const StyleOp>(
                            StyleOp{start, start + 1 + rng() % 5, InternalString(rng() % 2 ? "bold" : "link"), random_value(rng, id, 2),
                                    std::uint8_t(rng())})});
      add_op(c, f.text, StyleEnd{});
      break;
    }
    case 7: tree(TreeOpKind::Create, TreeID{kPeer, id.counter}, rng() % 2 ? std::optional<TreeID>() : TreeID{3, 1}); break;
    case 8: tree(TreeOpKind::Move, TreeID{PeerID(rng() % 3), Counter(rng() % 9)}, TreeID{kPeer, 0}); break;
    case 9: tree(TreeOpKind::Delete, TreeID{PeerID(rng() % 3), Counter(rng() % 9)}, std::nullopt); break;
    case 10: {
      // Whole, negative, fractional and very large amounts, all finite, so they compare equal to
      // themselves after decoding.
      const double choices[] = {1, -7, 0.25, 134217728.0, 1e300, double(std::int32_t(rng()))};
      add_op(c, f.counter, counter_add(choices[rng() % 6]));
      break;
    }
    case 11: {
      Bytes data(rng() % 4, std::uint8_t(rng()));
      // This form carries raw bytes, possibly none; the next case leaves them empty and carries a
      // nested value instead.
      add_op(c, f.unknown, UnknownOp{std::int32_t(rng() % 7) - 3,
                                     std::make_shared<const UnknownOpValue>(UnknownOpValue{std::uint8_t(17 + rng() % 100), data, {}, {}})});
      break;
    }
    case 12:
      add_op(c, f.unknown, UnknownOp{0, std::make_shared<const UnknownOpValue>(UnknownOpValue{11, {}, {}, random_value(rng, id)})});
      break;
    default: break;  // a change may have fewer ops
  }
}

std::vector<Change> random_history(Rng& rng, const BlockFixture& f) {
  std::vector<Change> changes;
  // A third of the histories are sure to start at counter 0, where no earlier op of the peer
  // exists to depend on.
  Counter counter = Counter(rng() % 3 == 0 ? 0 : rng() % 1000);
  Lamport lamport = rng() % 500;
  std::int64_t timestamp = std::int64_t(rng() % 100000) - 50000;
  for (std::uint32_t i = 0, n = 1 + rng() % 6; i < n; ++i) {
    Frontiers deps;
    // Later changes depend on the peer's previous op, while the first one does so only half the
    // time. The counter test keeps out an id with counter -1, also when earlier changes were empty
    // and the counter is still 0.
    if (counter > 0 && (i > 0 || rng() % 2)) deps.push(ID{kPeer, counter - 1});
    for (std::uint32_t k = 0, m = rng() % 3; k < m; ++k) deps.push(ID{PeerID(rng() % 12), Counter(rng() % 100)});
    Change c = make_change({kPeer, counter}, lamport, deps, timestamp);
    if (rng() % 3 == 0) c.commit_msg = std::make_shared<const std::string>("cue " + std::to_string(i));  // an empty one reads back as none
    auto text = std::make_shared<std::string>();
    for (std::uint32_t k = 0, ops = rng() % 7; k < ops; ++k) add_random_op(c, f, rng, text);
    counter = c.ctr_end();
    // Lamports advance by at least the atoms used, plus a gap of 0 to 2: a change at 100 with 5
    // atoms is followed by one at 105, 106 or 107. The encoding therefore cannot derive them from
    // lengths alone.
    lamport += atom_len(c) + rng() % 3;
    timestamp += std::int64_t(rng() % 2000);
    changes.push_back(std::move(c));
  }
  return changes;
}

RC_GTEST_PROP(ChangeBlockProperties, HistoriesRoundTripToEqualChangesAndBytes, (std::uint32_t seed)) {
  Rng rng{std::mt19937(seed)};
  BlockFixture f;
  auto changes = random_history(rng, f);
  // The second decode below dereferences block->header, so this call passes true; the later
  // re-encoding needs only the bytes and passes false.
  auto block = encode_change_block(changes, f.table, true);
  RC_ASSERT(block.ok());
  SimpleContainerTable fresh;
  auto back = decode_block(block->bytes, fresh, nullptr);
  if (!back.ok()) RC_FAIL(back.error().debug_string() + " decoding " + debug_string(changes.front()));
  RC_ASSERT(back->size() == changes.size());
  // Ops refer to containers by index into a table, so they are compared after decoding into the
  // table the originals were built with. The decode into the empty table serves the byte
  // comparison instead.
  auto in_own_table = decode_block(block->bytes, f.table, &*block->header);
  RC_ASSERT(in_own_table.ok());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const Change& got = (*in_own_table)[i];
    if (!changes_equal(got, changes[i])) {
      std::string where = "change " + std::to_string(i);
      for (std::size_t k = 0; k < std::min(got.ops.size(), changes[i].ops.size()); ++k) {
        if (!(got.ops[k] == changes[i].ops[k])) where += ", first different op " + debug_string(got.ops[k]);
      }
      RC_FAIL(where + "\n" + debug_string(got) + "\n != \n" + debug_string(changes[i]));
    }
  }
  auto again = encode_change_block(*back, fresh, false);
  RC_ASSERT(again.ok());
  RC_ASSERT(again->bytes == block->bytes);
  // Every counter's lamport and timestamp read from the header alone agree with the changes.
  for (const Change& c : changes) {
    for (Counter k = c.ctr_start(); k < c.ctr_end(); ++k) {
      auto at = lookup_counter_in_block(block->bytes, kPeer, k, nullptr);
      RC_ASSERT(at.ok() && at->has_value());
      // Lamports rise by one per counter inside a change: with start 10 and lamport 50, counter 12
      // has lamport 52. The timestamp is shared by the whole change, and a change without ops adds
      // no lookups.
      RC_ASSERT((*at)->lamport == c.lamport + Lamport(k - c.ctr_start()));
      RC_ASSERT((*at)->timestamp == c.timestamp);
    }
  }
}

}  // namespace
}  // namespace kelm::change_block_properties_test
