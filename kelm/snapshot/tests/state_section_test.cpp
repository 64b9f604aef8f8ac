/*
 * Checks how state tables are decoded into a document state, alone and as two layers, and how
 * marks of deleted roots travel in them. The tables come from a real state run through
 * encode_state_section, with the frontiers entry then replaced to suit the case. The results are
 * read back through go_of, which answers null unless both root maps arrived. Each load starts from
 * a fresh state, because decoding adds to whatever the state already holds.
 */
#include "kelm/snapshot/state_section.hpp"

#include <gtest/gtest.h>

#include "kelm/kvstore/mem_store.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm::state_section_test {
namespace {

const ContainerID kShow = ContainerID::root("show", ContainerType::map());
const ContainerID kCues = ContainerID::root("cues", ContainerType::map());

// A state table of the two root maps, "show" holding go, with its "fr" entry set to fr (none:
// without one).
Bytes table_of(int go, const std::optional<Bytes>& fr) {
  // "cues" is only touched, never filled, so the table also carries the record of an empty map.
  SharedArena arena;
  DocumentState state(arena, 1);
  (void)state.state_mut(arena.register_container(kCues));
  auto show = state.state_mut(arena.register_container(kShow));
  std::get<MapState>(**show).apply_local_set("go", KelmValue(go), IdLp{1, static_cast<Lamport>(go)});
  state.set_frontiers(Frontiers::from_id({1, go}));
  MemKvStore kv;
  EXPECT_FALSE(kv.import_bytes_verified(*encode_state_section(state)).has_value());
  // The encoder has just written the state's own frontiers under this key; they are removed so
  // that the argument alone decides what the table names.
  kv.remove(as_bytes_view(kFrontiersKey));
  if (fr) kv.set(as_bytes_view(kFrontiersKey), *fr);
  return *kv.export_bytes();
}

// The "go" of a loaded state's "show", or null when the state does not hold both maps.
KelmValue go_of(DocumentState& state) {
  const SharedArena& arena = state.arena();
  std::optional<ContainerIdx> show = arena.id_to_idx(kShow), cues = arena.id_to_idx(kCues);
  // A lost "cues" makes the answer null as well, so comparing one number covers both containers.
  if (!show || !cues || !state.has_container(*show) || !state.has_container(*cues)) return KelmValue();
  auto value = state.get_value(*show);
  return value ? value->as_map().at("go") : KelmValue();
}

TEST(StateSection, DecodingAnswersTheVersionTheTableNames) {
  const Frontiers named = Frontiers::from_id({4, 9});
  struct Row {
    const char* name;
    std::optional<Bytes> fr;
    std::optional<Frontiers> answered;
    std::string error;
  };
  // A missing entry answers none, while an encoded empty one answers frontiers that are present
  // but empty; the second and third rows keep these apart from a filled entry.
  const Row rows[] = {
      {"no frontiers", std::nullopt, std::nullopt, ""},
      {"frontiers", named.encode(), named, ""},
      {"empty frontiers", Frontiers().encode(), Frontiers(), ""},
      {"frontiers that do not read", Bytes{5, 1}, std::nullopt, "Decode error: (Decode Frontiers error)"},
  };
  for (const Row& r : rows) {
    DocumentState state(SharedArena(), 2);
    auto decoded = decode_state_bytes(state, table_of(3, r.fr));
    if (!r.error.empty()) {
      ASSERT_FALSE(decoded.ok()) << r.name;
      EXPECT_EQ(decoded.error().to_string(), r.error) << r.name;
      continue;
    }
    ASSERT_TRUE(decoded.ok()) << r.name << ": " << decoded.error().to_string();
    EXPECT_EQ(*decoded, r.answered) << r.name;
    EXPECT_EQ(go_of(state), KelmValue(3)) << r.name;
    // This runs after go_of has read a value, so it also requires that get_value leaves the
    // records encoded.
    for (ContainerIdx idx : state.container_indexes()) EXPECT_FALSE(state.is_decoded(idx)) << r.name;
  }
}

TEST(StateSection, TheStateLayerAnswersOverTheRootLayer) {
  const Bytes root = table_of(1, Frontiers::from_id({1, 1}).encode());
  struct Row {
    const char* name;
    Bytes state_table;
    KelmValue go;
    std::string error;
  };
  // Both layers hold the same two maps, so in the first row the later load replaces 1 with 2, and
  // in the second the root's 1 stays. The error of the last row is nested because the store's
  // message is already a full decode error when decode_state_bytes wraps it in another.
  const Row rows[] = {
      {"a changed record", table_of(2, Frontiers::from_id({1, 2}).encode()), KelmValue(2), ""},
      {"no state table", {}, KelmValue(1), ""},
      {"a state table that does not read", Bytes{'k', 'e', 'l', 'm', 0, 1, 2, 3}, KelmValue(),
       "Decode error: (Decode error: (Invalid sstable bytes))"},
  };
  for (const Row& r : rows) {
    DocumentState state(SharedArena(), 2);
    auto loaded = load_state_layers(state, r.state_table, root);
    if (!r.error.empty()) {
      // The root layer was loaded before the failure, so the state is not empty at this point;
      // only the error is compared.
      ASSERT_FALSE(loaded.ok()) << r.name;
      EXPECT_EQ(loaded.error().to_string(), r.error) << r.name;
      continue;
    }
    ASSERT_TRUE(loaded.ok()) << r.name << ": " << loaded.error().to_string();
    EXPECT_EQ(go_of(state), r.go) << r.name;
  }
  DocumentState state(SharedArena(), 2);
  // The root layer's frontiers are dropped after loading but still have to decode, so a bad entry
  // there fails the whole load.
  auto bad_root = load_state_layers(state, {}, table_of(1, Bytes{5, 1}));
  ASSERT_FALSE(bad_root.ok());
  EXPECT_EQ(bad_root.error().to_string(), "Decode error: (Decode Frontiers error)");
}

// Marks of deleted roots ride in a table that a reader without them loads as before: the
// same containers, the same version; a mark under a key that names no root is passed over.
TEST(StateSection, DeletedRootMarksLeaveTheTableAsOlderReadersSeeIt) {
  const Bytes plain = table_of(3, std::nullopt);
  const ContainerID gone = ContainerID::root("gone", ContainerType::list());
  // One mark names a root the table has no record of, the other a root it still holds, whose value
  // must stay readable below.
  auto marked = with_deleted_root_marks(plain, {gone, kShow});
  ASSERT_TRUE(marked.ok());
  EXPECT_NE(*marked, plain);
  auto marks = deleted_root_marks(*marked);
  ASSERT_TRUE(marks.ok());
  EXPECT_EQ(*marks, (std::vector<ContainerID>{kShow, gone}));  // in key order
  EXPECT_TRUE(deleted_root_marks(plain)->empty());
  // With no marks to add, the table comes back byte for byte.
  EXPECT_EQ(*with_deleted_root_marks(plain, {}), plain);
  for (const Bytes& table : {plain, *marked}) {
    SharedArena arena;
    DocumentState state(arena, 2);
    auto named = decode_state_bytes(state, table);
    ASSERT_TRUE(named.ok()) << named.error().to_string();
    EXPECT_EQ(go_of(state), KelmValue(3));
    // The plain and the marked table must both yield just "show" and "cues"; a third container
    // would mean that the mark for "gone" had been registered.
    EXPECT_EQ(state.container_indexes().size(), 2u) << "no container for a mark";
  }
  // A mark of a normal container's id names nothing the application can delete.
  MemKvSettings keep_empty;
  // The mark added below has an empty value, so the store is set to encode such entries too.
  keep_empty.should_encode_none = true;
  MemKvStore kv(keep_empty);
  ASSERT_FALSE(kv.import_bytes_verified(plain).has_value());
  // The key is the mark prefix followed by a binary container id, here that of a normal container
  // instead of a root.
  Bytes key(kDeletedRootMarkPrefix.begin(), kDeletedRootMarkPrefix.end());
  const Bytes normal = container_id_to_bytes(ContainerID::normal(ID{1, 0}, ContainerType::list()));
  key.insert(key.end(), normal.begin(), normal.end());
  // decode_state_bytes skips entries with an empty value before it reads their key, so a key of
  // this form is never parsed as a container id there.
  kv.set(key, BytesView());
  // The unusable mark is left out of the answer and does not turn the call into an error.
  EXPECT_TRUE(deleted_root_marks(*kv.export_bytes())->empty());
}

}  // namespace
}  // namespace kelm::state_section_test
