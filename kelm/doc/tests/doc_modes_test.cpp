// Export modes, snapshot import, refusals of bad blobs, checkout and the re-entrancy rules.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <thread>

#include "kelm/change_block/change_block.hpp"
#include "kelm/diff_calc/tests/property/shown_roots.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/encoding/checksum.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm {
namespace {

using testing::add_cue;
using testing::fill_show;

Bytes export_or_fail(const KelmDoc& doc, const ExportMode& mode) {
  auto blob = doc.export_blob(mode);
  EXPECT_TRUE(blob.ok()) << (blob.ok() ? "" : blob.error().to_string());
  return blob.ok() ? *blob : Bytes{};
}

// A blob of the given mode around body, with a valid checksum of that mode's kind.
Bytes blob_of_mode(std::uint16_t mode, const Bytes& body) {
  Bytes out{'k', 'e', 'l', 'm'};
  out.resize(20, 0);
  out.push_back(static_cast<std::uint8_t>(mode >> 8));
  out.push_back(static_cast<std::uint8_t>(mode));
  out.insert(out.end(), body.begin(), body.end());
  BytesView covered = BytesView(out).subspan(20);
  if (mode == 1 || mode == 2) {
    auto digest = md5(covered);
    std::copy(digest.begin(), digest.end(), out.begin() + 4);
  } else {
    std::uint32_t h = xxhash32(covered, kBlobChecksumSeed);
    for (int i = 0; i < 4; ++i) out[16 + i] = static_cast<std::uint8_t>(h >> (8 * i));
  }
  return out;
}

TEST(DocumentSnapshot, ImportsIntoAnEmptyDocumentWithTheSameValueAndVersion) {
  KelmDoc a(1);
  fill_show(a);
  Bytes snapshot = export_or_fail(a, ExportSnapshot{});
  KelmDoc b(2);
  auto status = b.import(snapshot);
  ASSERT_TRUE(status.ok()) << status.error().to_string();
  EXPECT_TRUE(status->pending.empty());
  EXPECT_EQ(status->applied.at(1), (std::pair<Counter, Counter>(0, a.oplog_vv().get_or_zero(1))));
  EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value());
  EXPECT_EQ(b.oplog_vv(), a.oplog_vv());
  EXPECT_EQ(b.state_frontiers(), a.oplog_frontiers());
  // The loaded document edits on and exchanges updates like any other.
  ASSERT_TRUE(add_cue(b, "FS 3").ok());
  ASSERT_TRUE(a.import(*b.export_updates(a.oplog_vv())).ok());
  EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value());
  // A snapshot of the loaded document (records never decoded are written back as read).
  KelmDoc c(3);
  ASSERT_TRUE(c.import(export_or_fail(b, ExportSnapshot{})).ok());
  EXPECT_EQ(*c.get_deep_value(), *a.get_deep_value());
}

TEST(DocumentSnapshot, IntoADocumentWithHistoryItImportsAsChanges) {
  KelmDoc a(1), b(2);
  fill_show(a);
  ASSERT_TRUE(add_cue(b, "B 1").ok());
  ASSERT_TRUE(b.import(export_or_fail(a, ExportSnapshot{})).ok());
  ASSERT_TRUE(a.import(export_or_fail(b, ExportSnapshot{})).ok());
  EXPECT_EQ(*a.get_deep_value(), *b.get_deep_value());
  EXPECT_EQ(a.get_deep_value()->as_map().at("cues").as_list().size(), 3u);
}

// A tree's position setting made before a snapshot load holds for the tree the snapshot brings,
// whether the load succeeds or fails.
TEST(DocumentSnapshot, ATreeSettingMadeBeforeTheLoadHoldsAfterIt) {
  KelmDoc a(1);
  testing::fill_every_kind(a);
  const Bytes good = export_or_fail(a, ExportSnapshot{});
  const Bytes broken{0, 0, 0, 0, 1, 0, 0, 0, 'X', 0, 0, 0, 0};  // a state section that is no table
  for (const Bytes& blob : {good, blob_of_mode(3, Bytes(12, 0)), blob_of_mode(3, broken)}) {
    KelmDoc b(2);
    const ContainerIdx outline = *b.get_tree("outline").idx();
    std::get<TreeState>(b.core()->state_locked(outline)).enable_fractional_index(5);
    (void)b.import(blob);
    const auto& tree = std::get<TreeState>(b.core()->state_locked(outline));
    EXPECT_TRUE(tree.fractional_index_enabled());
    EXPECT_EQ(tree.jitter(), 5u);
  }
}

TEST(DocumentSnapshot, AnEmptyDocumentsSnapshotImports) {
  KelmDoc empty(1), b(2);
  Bytes snapshot = export_or_fail(empty, ExportSnapshot{});
  ASSERT_TRUE(b.import(snapshot).ok());
  EXPECT_TRUE(b.oplog_vv().empty());
}

TEST(DocumentSnapshot, SubscribersOfTheImportingDocumentGetTheWholeStateAsEvents) {
  KelmDoc a(1), b(2);
  fill_show(a);
  std::vector<DocEvent> seen;
  b.subscribe([&](const DocEvent& e) { seen.push_back(e); });
  ASSERT_TRUE(b.import(export_or_fail(a, ExportSnapshot{})).ok());
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].by, TriggerKind::Import);
  EXPECT_FALSE(seen[0].diffs.empty());
  EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value());
}

TEST(DocumentSnapshot, SnapshotAtAVersionHoldsThatVersionOnly) {
  KelmDoc a(1);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  const Frontiers first = a.oplog_frontiers();
  const KelmValue at_first = *a.get_deep_value();
  fill_show(a);
  Bytes old = export_or_fail(a, ExportSnapshotAt{first});
  // The export leaves the document where it was.
  EXPECT_FALSE(a.is_detached());
  EXPECT_EQ(a.state_frontiers(), a.oplog_frontiers());
  KelmDoc b(2);
  ASSERT_TRUE(b.import(old).ok());
  EXPECT_EQ(*b.get_deep_value(), at_first);
  EXPECT_EQ(b.oplog_frontiers(), first);
  // The rest arrives as updates on top.
  ASSERT_TRUE(b.import(*a.export_updates(b.oplog_vv())).ok());
  EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value());

  // Every at-a-version export names the unknown version it was asked for in one way.
  const Frontiers missing = Frontiers::from_id(ID{1, 99});
  const std::pair<const char*, ExportMode> modes[] = {
      {"snapshot at", ExportSnapshotAt{missing}},
      {"shallow snapshot", ExportShallowSnapshot{missing}},
      {"state only", ExportStateOnly{missing}},
  };
  for (const auto& [name, mode] : modes) {
    auto unknown = a.export_blob(mode);
    ASSERT_FALSE(unknown.ok()) << name;
    EXPECT_EQ(unknown.error().kind(), KelmEncodeErrorKind::FrontiersNotFound) << name;
    EXPECT_EQ(unknown.error().to_string(), "The frontiers are not found in this doc: Frontiers([99@1])") << name;
  }
}

TEST(DocumentExport, UpdatesModes) {
  KelmDoc a(1);
  fill_show(a);
  // Nothing beyond the document's own version: a header-only blob that imports as nothing.
  Bytes none = export_or_fail(a, ExportUpdates{a.oplog_vv()});
  EXPECT_EQ(none.size(), 22u);
  KelmDoc b(2);
  ASSERT_TRUE(b.import(none).ok());
  EXPECT_TRUE(b.oplog_vv().empty());
  // A negative counter counts as 0.
  VersionVector negative;
  negative.insert(1, -5);
  EXPECT_EQ(export_or_fail(a, ExportUpdates{negative}), export_or_fail(a, ExportUpdates{}));
  // A range: the first two counters only.
  Bytes range = export_or_fail(a, ExportUpdatesInRange{{IdSpan(1, 0, 2)}});
  ASSERT_TRUE(b.import(range).ok());
  EXPECT_GE(b.oplog_vv().get_or_zero(1), 2);
  auto beyond = a.export_blob(ExportUpdatesInRange{{IdSpan(1, 0, 1000)}});
  EXPECT_FALSE(beyond.ok());
}

TEST(DocumentImport, ContainersOfUnknownKindSurviveASnapshot) {
  // One change from a newer writer: a known map set and ops on two roots of kinds this version
  // does not know; 69 keeps only the low bits 5 in a container handle, 26 the bits 10.
  SharedArenaTable table{SharedArena()};
  const ContainerIdx settings = table.register_container(ContainerID::root("settings", ContainerType::map()));
  const ContainerIdx standbys = table.register_container(ContainerID::root("standbys", ContainerType::from_code(69)));
  const ContainerIdx future = table.register_container(ContainerID::root("future", ContainerType::from_code(26)));
  Change c;
  c.id = ID{5, 0};
  auto add = [&](ContainerIdx container, OpContent content) {
    c.ops.push_back(Op{c.ctr_end(), container, std::move(content)});
  };
  add(settings, MapOp{std::make_shared<const MapSet>(MapSet{InternalString("preWait"), KelmValue(0.5)})});
  add(standbys, UnknownOp{0, std::make_shared<const UnknownOpValue>(UnknownOpValue{3, {0x2A}, {}, {}})});
  add(future, UnknownOp{2, std::make_shared<const UnknownOpValue>(UnknownOpValue{90, {1, 2, 3}, {}, {}})});
  auto block = encode_change_block(std::span<const Change>(&c, 1), table, false);
  ASSERT_TRUE(block.ok()) << block.error().to_string();
  Bytes body;
  write_uleb128(body, block->bytes.size());
  body.insert(body.end(), block->bytes.begin(), block->bytes.end());

  KelmDoc a(1);
  ASSERT_TRUE(a.import(blob_of_mode(4, body)).ok());
  const Bytes snapshot = export_or_fail(a, ExportSnapshot{});
  KelmDoc b(2);
  auto loaded = b.import(snapshot);
  ASSERT_TRUE(loaded.ok()) << loaded.error().to_string();
  EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value());
  EXPECT_EQ(b.oplog_vv(), a.oplog_vv());
  // The history the snapshot carried is the change as it came, byte for byte.
  EXPECT_EQ(export_or_fail(b, ExportUpdates{}), export_or_fail(a, ExportUpdates{}));
}

TEST(DocumentImport, CorruptionTableGivesExactTextsAndChangesNothing) {
  KelmDoc a(1), b(2);
  fill_show(a);
  ASSERT_TRUE(add_cue(b, "B 1").ok());
  const Bytes good = export_or_fail(a, ExportSnapshot{});
  const Bytes good_updates = export_or_fail(a, ExportUpdates{});
  Bytes wrong_magic = good;
  wrong_magic[0] = 'K';
  Bytes flipped = good;
  flipped[good.size() / 2] ^= 0x08;
  Bytes big_endian_digest = good;
  std::reverse(big_endian_digest.begin() + 16, big_endian_digest.begin() + 20);
  const Bytes body(good.begin() + 22, good.end());
  const std::string future = "Decode error: Encoding version \"";
  const struct {
    const char* name;
    Bytes blob;
    std::string text;
  } cases[] = {
      {"empty", Bytes{}, "Decode error: (Invalid import data)"},
      {"21 bytes", Bytes(good.begin(), good.begin() + 21), "Decode error: (Invalid import data)"},
      {"wrong magic", wrong_magic, "Decode error: (Invalid magic bytes)"},
      {"mode 0", blob_of_mode(0, body), future + "0\""},
      {"mode 5", blob_of_mode(5, body), future + "5\""},
      {"mode 256", blob_of_mode(256, body), future + "256\""},
      {"mode Auto", blob_of_mode(255, body), "Decode error: (Invalid import mode `Auto` in encoded blob)"},
      {"flipped body bit", flipped, "Decode error: Checksum mismatch. The data is corrupted."},
      {"big-endian digest", big_endian_digest, "Decode error: Checksum mismatch. The data is corrupted."},
      {"outdated rle", blob_of_mode(1, body), "Import failed: Deprecated encoding mode"},
      {"outdated snapshot", blob_of_mode(2, body), "Import failed: Deprecated encoding mode"},
      {"11-byte snapshot body", blob_of_mode(3, Bytes(11, 0)),
       "Decode error: (decode_snapshot: unexpected end of snapshot bytes)"},
      {"truncated snapshot body", blob_of_mode(3, Bytes(body.begin(), body.begin() + 30)),
       "Decode error: (decode_snapshot: invalid oplog bytes length)"},
      {"trailing snapshot byte",
       [&] {
         Bytes longer = body;
         longer.push_back(0);
         return blob_of_mode(3, longer);
       }(),
       "Decode error: (decode_snapshot: trailing bytes after snapshot)"},
      {"updates length prefix", blob_of_mode(4, Bytes{0x80}), "Decode error: (decode_updates: invalid block length)"},
      {"updates payload", blob_of_mode(4, Bytes{5, 1, 2, 3, 4}), "Decode error: (decode_updates: truncated block payload)"},
  };
  for (KelmDoc* target : {&b, new KelmDoc(3)}) {
    const KelmValue before = *target->get_deep_value();
    const VersionVector vv = target->oplog_vv();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      auto refused = target->import(c.blob);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().to_string().substr(0, c.text.size()), c.text);
      EXPECT_EQ(*target->get_deep_value(), before);
      EXPECT_EQ(target->oplog_vv(), vv);
    }
    ASSERT_TRUE(target->import(good).ok());
    ASSERT_TRUE(target->import(good_updates).ok());
    EXPECT_EQ(target->get_deep_value()->as_map().at("notes"), a.get_deep_value()->as_map().at("notes"));
    if (target != &b) delete target;
  }
}

TEST(DocumentImport, ARefusedBlobLeavesNoRootNameBehind) {
  KelmDoc a(1), b(2);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  ASSERT_TRUE(b.edit([&](Transaction& t) { return b.get_text("notes").insert(&t, 0, "x"); }).ok());
  ASSERT_TRUE(a.import(*b.export_updates({})).ok());
  const Bytes good = *a.export_updates({});
  // Two blocks; the cut makes the second fail after the first named its containers.
  Bytes body(good.begin() + 22, good.end() - 1);
  KelmDoc c(3);
  ASSERT_TRUE(c.edit([&](Transaction& t) { return c.get_map("settings").insert(&t, "x", KelmValue(1.0)); }).ok());
  const KelmValue before = *c.get_deep_value();
  auto refused = c.import(blob_of_mode(4, body));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(*c.get_deep_value(), before) << refused.error().to_string() << " " << to_json_text(*c.get_deep_value());
  ASSERT_TRUE(c.import(good).ok());
  EXPECT_EQ(c.get_deep_value()->as_map().at("cues").as_list().size(), 1u);
}

// Blobs the import fuzzer found whose text or list inserts lie past the end of their sequence at
// their version: the op log keeps no lengths and takes them, the replay of the sequence from its
// first op refuses them by name. The refusal happens after new roots are named, and must leave neither an empty
// root in the value nor a change in the version.
TEST(DocumentImport, ABlobTheStateRefusesLeavesValueAndVersionAsTheyWere) {
  const std::pair<const char*, const char*> cases[] = {
      {"state_refuses_text_diff", "Decode error: (op 8@1 inserts at position 2, past the end of its sequence (length 0))"},
      {"state_refuses_list_diff",
       "Decode error: (op 0@8390045600749453313 inserts at position 1, past the end of its sequence (length 0))"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(WF_SOURCE_DIR "/kelm/doc/fuzz/document_import_seeds/") + name, std::ios::binary);
    const Bytes input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_GT(input.size(), 1u);
    const Bytes blob = blob_of_mode((input[0] & 1) ? 3 : 4, Bytes(input.begin() + 1, input.end()));
    KelmDoc c(3);
    ASSERT_TRUE(c.edit([&](Transaction& t) { return c.get_map("settings").insert(&t, "x", KelmValue(1.0)); }).ok());
    const KelmValue before = *c.get_deep_value();
    const VersionVector vv = c.oplog_vv();
    auto refused = c.import(blob);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().to_string(), text);
    KelmDoc fresh(4);
    auto into_empty = fresh.import(blob);
    ASSERT_FALSE(into_empty.ok());
    EXPECT_EQ(into_empty.error().to_string(), text);
    EXPECT_TRUE(fresh.oplog_vv().empty());
    EXPECT_EQ(*c.get_deep_value(), before) << to_json_text(*c.get_deep_value());
    EXPECT_EQ(c.oplog_vv(), vv);
    // The document goes on taking what is sound.
    KelmDoc a(1);
    ASSERT_TRUE(add_cue(a, "LX 1").ok());
    ASSERT_TRUE(c.import(export_or_fail(a, ExportUpdates{})).ok());
    EXPECT_EQ(c.get_deep_value()->as_map().at("cues").as_list().size(), 1u);
  }
}

// A block naming a container of kind code 128 or more, which the container id byte form of the
// snapshot's state table cannot carry: refused at decode, so no document holds what it cannot save.
TEST(DocumentImport, AKindCodeNoContainerIdCanCarryIsRefusedAtDecode) {
  std::ifstream file(WF_SOURCE_DIR "/kelm/doc/fuzz/document_import_seeds/kind_code_beyond_id_byte", std::ios::binary);
  const Bytes input{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_GT(input.size(), 1u);
  KelmDoc c(3);
  auto refused = c.import(blob_of_mode(4, Bytes(input.begin() + 1, input.end())));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "Decode error: (container kind code 178 is out of range (0 to 127))");
  EXPECT_TRUE(c.oplog_vv().empty());
}

TEST(DocumentImport, AMalformedSnapshotWithAValidChecksumLeavesTheDocumentEmptyAndUsable) {
  KelmDoc a(1);
  fill_show(a);
  const Bytes good = export_or_fail(a, ExportSnapshot{});
  Bytes body(good.begin() + 22, good.end());
  // Every single-byte change of the body, checksum made valid again: an error or a document
  // equal to some valid state, never a crash; after an error the good snapshot still loads.
  for (std::size_t i = 0; i < body.size(); ++i) {
    Bytes changed = body;
    changed[i] ^= 0x5A;
    KelmDoc b(2);
    auto r = b.import(blob_of_mode(3, changed));
    (void)b.get_deep_value();
    if (!r.ok()) {
      EXPECT_TRUE(b.oplog_vv().empty()) << i;
      ASSERT_TRUE(b.import(good).ok()) << i;
      EXPECT_EQ(*b.get_deep_value(), *a.get_deep_value()) << i;
    }
  }
}

TEST(DocumentImport, EveryFlippedByteOfASnapshotIsRefused) {
  KelmDoc a(1);
  fill_show(a);
  const Bytes good = export_or_fail(a, ExportSnapshot{});
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes flipped = good;
    flipped[i] ^= 0xFF;
    KelmDoc b(2);
    auto r = b.import(flipped);
    // Bytes 4..15 are not covered by the checksum of this mode.
    if (i >= 4 && i < 16) {
      EXPECT_TRUE(r.ok()) << i;
    } else {
      EXPECT_FALSE(r.ok()) << i;
      EXPECT_TRUE(b.oplog_vv().empty()) << i;
    }
  }
}

TEST(DocumentCheckout, OldVersionAndBackWithEditsRefusedWhileDetached) {
  KelmDoc a(1);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  const Frontiers first = a.oplog_frontiers();
  const KelmValue at_first = *a.get_deep_value();
  fill_show(a);
  const KelmValue latest = *a.get_deep_value();
  std::vector<DocEvent> seen;
  a.subscribe([&](const DocEvent& e) { seen.push_back(e); });

  ASSERT_TRUE(a.checkout(first).ok());
  EXPECT_TRUE(a.is_detached());
  EXPECT_EQ(test::without_empty_roots(*a.get_deep_value()), at_first);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].by, TriggerKind::Checkout);
  auto refused = add_cue(a, "X");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::TransactionError);

  // A detached document takes imports into its history; its state stays where it was.
  KelmDoc b(2);
  ASSERT_TRUE(add_cue(b, "B 1").ok());
  ASSERT_TRUE(a.import(*b.export_updates({})).ok());
  EXPECT_EQ(test::without_empty_roots(*a.get_deep_value()), at_first);

  ASSERT_TRUE(a.checkout_to_latest().ok());
  EXPECT_FALSE(a.is_detached());
  EXPECT_EQ(a.get_deep_value()->as_map().at("cues").as_list().size(), 4u);
  ASSERT_TRUE(add_cue(a, "after").ok());

  auto unknown = a.checkout(Frontiers::from_id(ID{77, 3}));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind(), KelmErrorKind::FrontiersNotFound);
  EXPECT_FALSE(a.is_detached());
  (void)latest;
}

TEST(DocumentCheckout, SnapshotOfADetachedDocumentHoldsTheLatestVersion) {
  KelmDoc a(1);
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  const Frontiers first = a.oplog_frontiers();
  fill_show(a);
  const KelmValue latest = *a.get_deep_value();
  ASSERT_TRUE(a.checkout(first).ok());
  KelmDoc b(2);
  ASSERT_TRUE(b.import(export_or_fail(a, ExportSnapshot{})).ok());
  EXPECT_EQ(*b.get_deep_value(), latest);
  EXPECT_TRUE(a.is_detached());
}

TEST(DocumentLocks, ReentrantEditsAreRefusedAndImportSubscribersMayEdit) {
  KelmDoc a(1), b(2);
  // An edit from inside an edit would wait on its own transaction.
  auto nested = a.edit([&](Transaction&) { return add_cue(a, "inner"); });
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error().kind(), KelmErrorKind::LockError);
  // An edit from inside a commit subscriber: the committing edit still holds the slot.
  std::optional<base::Result<void, KelmError>> from_subscriber;
  auto id = a.subscribe([&](const DocEvent& e) {
    if (e.by == TriggerKind::Local && !from_subscriber) from_subscriber = add_cue(a, "echo");
  });
  ASSERT_TRUE(add_cue(a, "LX 1").ok());
  ASSERT_TRUE(from_subscriber.has_value());
  EXPECT_FALSE(from_subscriber->ok());
  a.unsubscribe(id);
  // An import delivers its events after every lock is released: a subscriber may edit.
  bool edited = false;
  b.subscribe([&](const DocEvent& e) {
    if (e.by == TriggerKind::Import && !edited) edited = add_cue(b, "reply").ok();
  });
  ASSERT_TRUE(b.import(*a.export_updates({})).ok());
  EXPECT_TRUE(edited);
  EXPECT_EQ(b.get_deep_value()->as_map().at("cues").as_list().size(), 2u);
  // An import from inside an edit is refused, not deadlocked.
  auto inside = b.edit([&](Transaction&) -> base::Result<void, KelmError> {
    auto r = b.import(*a.export_updates({}));
    if (r.ok()) return {};
    return base::Err(r.error());
  });
  ASSERT_FALSE(inside.ok());
  EXPECT_EQ(inside.error().kind(), KelmErrorKind::ImportWhenInTxn);
}

}  // namespace
}  // namespace kelm
