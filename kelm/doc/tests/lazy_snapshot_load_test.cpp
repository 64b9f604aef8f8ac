// A snapshot loads its history with the change blocks still encoded. Against the eager path
// (the same history imported as updates, every change decoded) the loaded document must read,
// edit, move between versions, export and take later changes alike; a block whose ops do not
// decode is found on first use, and a history that contradicts itself is refused at import.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "kelm/change_block/change_block.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/encoding/blob_header.hpp"
#include "kelm/encoding/checksum.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/kvstore/mem_store.hpp"
#include "kelm/snapshot/fast_snapshot.hpp"

namespace kelm {
namespace {

using testing::add_cue;
using testing::fill_show;
using testing::write_notes;

// Histories with the shapes the loader must rebuild: one peer, merged concurrent peers, a
// container cut off by a delete, and a text long enough to fill several blocks of one peer.
struct Trace {
  const char* name;
  std::function<void(KelmDoc&)> build;
};

void concurrent_peers(KelmDoc& doc) {
  fill_show(doc);
  KelmDoc other(9);
  ASSERT_TRUE(other.import(*doc.export_blob(ExportSnapshot{})).ok());
  ASSERT_TRUE(add_cue(other, "GO 4").ok());
  ASSERT_TRUE(write_notes(doc, "Beginners. ").ok());
  ASSERT_TRUE(write_notes(other, "House open. ").ok());
  ASSERT_TRUE(doc.import(*other.export_updates(doc.oplog_vv())).ok());
  ASSERT_TRUE(add_cue(doc, "after the merge").ok());
}

void deleted_cue(KelmDoc& doc) {
  fill_show(doc);
  ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_list("cues").delete_range(&t, 0, 1); }).ok());
}

void long_text(KelmDoc& doc) {
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_text("notes").insert(&t, 0, "cue " + std::to_string(i) + "; "); }).ok());
  }
}

const Trace kTraces[] = {
    {"one peer", [](KelmDoc& d) { fill_show(d); }},
    {"concurrent peers", concurrent_peers},
    {"deleted cue", deleted_cue},
    {"long text", long_text},
};

KelmDoc imported(PeerID peer, BytesView blob) {
  KelmDoc doc(peer);
  auto status = doc.import(blob);
  EXPECT_TRUE(status.ok()) << status.error().to_string();
  return doc;
}

// The same edit on any document.
void edit_after_load(KelmDoc& doc) {
  ASSERT_TRUE(add_cue(doc, "added after loading").ok());
  ASSERT_TRUE(write_notes(doc, "Note. ").ok());
}

TEST(LazySnapshotLoad, LoadedHistoryBehavesAsTheDecodedOne) {
  for (const Trace& trace : kTraces) {
    SCOPED_TRACE(trace.name);
    KelmDoc origin(1);
    trace.build(origin);
    const Frontiers midway = Frontiers::from_id(ID{1, origin.oplog_vv().get_or_zero(1) / 2});
    KelmDoc lazy = imported(5, *origin.export_blob(ExportSnapshot{}));
    KelmDoc eager = imported(5, *origin.export_updates({}));
    EXPECT_EQ(*lazy.get_deep_value(), *origin.get_deep_value());
    // The roots come in the order the history first names them, as after decoding it.
    EXPECT_EQ(to_json_text(*lazy.get_deep_value()), to_json_text(*eager.get_deep_value()));
    EXPECT_EQ(lazy.oplog_vv(), eager.oplog_vv());
    EXPECT_EQ(lazy.oplog_frontiers(), eager.oplog_frontiers());

    // The past, computed from the blocks parsed now.
    ASSERT_TRUE(lazy.checkout(midway).ok());
    ASSERT_TRUE(eager.checkout(midway).ok());
    EXPECT_EQ(*lazy.get_deep_value(), *eager.get_deep_value());
    ASSERT_TRUE(lazy.checkout_to_latest().ok());
    ASSERT_TRUE(eager.checkout_to_latest().ok());

    edit_after_load(lazy);
    edit_after_load(eager);
    EXPECT_EQ(*lazy.get_deep_value(), *eager.get_deep_value());
    EXPECT_EQ(lazy.oplog_frontiers(), eager.oplog_frontiers());

    // Later changes of the origin, and what the loaded document exports, arrive whole.
    ASSERT_TRUE(add_cue(origin, "from the origin").ok());
    const VersionVector before = lazy.oplog_vv();
    ASSERT_TRUE(lazy.import(*origin.export_updates(before)).ok());
    ASSERT_TRUE(eager.import(*origin.export_updates(before)).ok());
    EXPECT_EQ(*lazy.get_deep_value(), *eager.get_deep_value());
    ASSERT_TRUE(origin.import(*lazy.export_updates(origin.oplog_vv())).ok());
    EXPECT_EQ(*origin.get_deep_value(), *lazy.get_deep_value());
    for (const Bytes& blob : {*lazy.export_blob(ExportSnapshot{}), *lazy.export_updates({})}) {
      KelmDoc again = imported(6, blob);
      EXPECT_EQ(*again.get_deep_value(), *eager.get_deep_value());
      EXPECT_EQ(again.oplog_vv(), eager.oplog_vv());
    }
  }
}

// A container the snapshot's state holds below a root is edited as itself, and its events name
// its path, before any block of the history that created it was parsed.
TEST(LazySnapshotLoad, ANestedContainerOfTheLoadedStateTakesEditsWithItsPath) {
  KelmDoc origin(1);
  fill_show(origin);
  const ContainerID first_cue = ContainerID::normal(ID{1, 0}, ContainerType::map());  // made by op 0@1
  const Bytes snapshot = *origin.export_blob(ExportSnapshot{});
  auto relabel = [&](KelmDoc& doc) {
    Handler handler = handler_for(doc.core(), first_cue);
    ASSERT_NE(handler.get_if<MapHandler>(), nullptr);
    MapHandler cue = *handler.get_if<MapHandler>();
    std::vector<ContainerPath> paths;
    doc.subscribe([&](const DocEvent& e) {
      for (const ContainerDiffEvent& d : e.diffs) paths.push_back(d.path);
    });
    auto edited = doc.edit([&](Transaction& t) { return cue.insert(&t, "label", KelmValue::string("LX 1A")); });
    ASSERT_TRUE(edited.ok()) << edited.error().to_string();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].size(), 2u);  // cues, then the cue
  };
  KelmDoc lazy = imported(5, snapshot);
  KelmDoc eager = imported(5, *origin.export_updates({}));
  relabel(lazy);
  relabel(eager);
  EXPECT_EQ(*lazy.get_deep_value(), *eager.get_deep_value());
}

// A document that is already heard (a window's replica, subscribed before its first snapshot)
// takes the snapshot's state as it stands too: its subscribers get one event with every
// container the replayed history would have reported, under the same paths, and the loaded
// containers know their parents for later edits.
TEST(LazySnapshotLoad, ASubscribedDocumentHearsTheLoadedStateAsTheReplayedHistoryTellsIt) {
  KelmDoc origin(1);
  fill_show(origin);
  (void)origin.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    MapHandler settings = origin.get_map("settings");
    WF_TRY(Handler nested, settings.insert_container(&t, "timers", Handler(ListHandler())));
    ListHandler timers = *nested.get_if<ListHandler>();
    return timers.insert(&t, 0, KelmValue::string("house"));
  });
  struct Heard {
    KelmDoc doc{7};
    std::vector<DocEvent> events;
    std::vector<std::vector<ContainerID>> paths() const {
      std::vector<std::vector<ContainerID>> out;
      for (const DocEvent& e : events)
        for (const ContainerDiffEvent& d : e.diffs) {
          std::vector<ContainerID> steps;
          for (const auto& step : d.path.steps()) steps.push_back(step.first);
          out.push_back(std::move(steps));
        }
      std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return debug_string_of(a) < debug_string_of(b); });
      return out;
    }
    static std::string debug_string_of(const std::vector<ContainerID>& steps) {
      std::string text;
      for (const ContainerID& id : steps) text += to_string(id) + "/";
      return text;
    }
  };
  auto heard = [](Heard& h, const Bytes& blob) {
    h.doc.subscribe([&h](const DocEvent& e) { h.events.push_back(e); });
    auto status = h.doc.import(blob);
    ASSERT_TRUE(status.ok()) << status.error().to_string();
  };
  Heard lazy, eager;
  heard(lazy, *origin.export_blob(ExportSnapshot{}));
  heard(eager, *origin.export_updates({}));
  ASSERT_EQ(lazy.events.size(), 1u);
  EXPECT_EQ(lazy.events[0].by, TriggerKind::Import);
  EXPECT_EQ(lazy.events[0].to, origin.oplog_frontiers());
  EXPECT_EQ(lazy.paths(), eager.paths());
  EXPECT_EQ(*lazy.doc.get_deep_value(), *origin.get_deep_value());

  // A nested container of the loaded state reports its whole path when edited.
  std::vector<std::size_t> depths;
  lazy.doc.subscribe([&](const DocEvent& e) {
    for (const ContainerDiffEvent& d : e.diffs) depths.push_back(d.path.size());
  });
  const KelmValue timers = lazy.doc.get_map("settings").get_value().as_map().at("timers");
  ASSERT_TRUE(timers.is_container());
  Handler timers_handler = handler_for(lazy.doc.core(), timers.as_container());
  ASSERT_NE(timers_handler.get_if<ListHandler>(), nullptr);
  ListHandler timers_list = *timers_handler.get_if<ListHandler>();
  auto edited = lazy.doc.edit([&](Transaction& t) { return timers_list.insert(&t, 1, KelmValue::string("stage")); });
  ASSERT_TRUE(edited.ok()) << edited.error().to_string();
  EXPECT_EQ(depths, std::vector<std::size_t>{2});
}

// The load's event tells every root as it stands: one emptied before the snapshot still shows in
// the document's value, so the event names it too (with nothing in its diff), and a style taken
// off again comes with its null value, as it would come to an empty text.
TEST(LazySnapshotLoad, TheLoadedStatesEventTellsEveryRootAsItStands) {
  KelmDoc origin(1);
  ListHandler cues = origin.get_list("cues");
  ASSERT_TRUE(origin.edit([&](Transaction& t) { return cues.insert(&t, 0, KelmValue(1.0)); }).ok());
  ASSERT_TRUE(origin.edit([&](Transaction& t) { return cues.delete_range(&t, 0, 1); }).ok());
  ASSERT_TRUE(write_notes(origin, "Act one").ok());
  TextHandler notes = origin.get_text("notes");
  ASSERT_TRUE(origin.edit([&](Transaction& t) { return notes.mark(&t, 0, 3, "bold", KelmValue(true)); }).ok());
  ASSERT_TRUE(origin.edit([&](Transaction& t) { return notes.mark(&t, 0, 3, "bold", KelmValue::null()); }).ok());
  KelmDoc loaded(2);
  std::vector<ContainerDiffEvent> heard;
  loaded.subscribe([&](const DocEvent& e) { heard.insert(heard.end(), e.diffs.begin(), e.diffs.end()); });
  ASSERT_TRUE(loaded.import(*origin.export_blob(ExportSnapshot{})).ok());
  const KelmValue value = *loaded.get_deep_value();
  EXPECT_EQ(value.as_map().size(), 2u);
  EXPECT_EQ(value.as_map().at("cues"), KelmValue::list({}));
  EXPECT_EQ(value.as_map().at("notes"), KelmValue::string("Act one"));
  const ContainerID cues_id = ContainerID::root("cues", ContainerType::list());
  auto named = std::find_if(heard.begin(), heard.end(), [&](const ContainerDiffEvent& d) { return d.id == cues_id; });
  ASSERT_NE(named, heard.end()) << "the emptied root is heard of";
  EXPECT_TRUE(external_diff_is_empty(named->diff));
  ASSERT_EQ(heard.size(), 2u);
  const ContainerDiffEvent& text = heard[0].id == cues_id ? heard[1] : heard[0];
  std::string told;
  for (const auto& item : std::get<TextDelta>(text.diff).items()) {
    told += "[" + std::string(item.value.bytes());
    for (const auto& [key, value] : item.attr.styles) told += " " + key + "=" + to_json_text(value);
    told += "]";
  }
  EXPECT_EQ(told, "[Act bold=null][ one]");
}

// A snapshot rebuilt around an edited op-log table, with a valid checksum.
Bytes with_oplog_table(const Bytes& snapshot, const std::function<void(MemKvStore&)>& edit) {
  auto views = split_fast_snapshot(BytesView(snapshot).subspan(kBlobHeaderSize));
  EXPECT_TRUE(views.ok());
  MemKvStore table;
  EXPECT_FALSE(table.import_bytes_verified(Bytes(views->oplog_bytes.begin(), views->oplog_bytes.end())));
  edit(table);
  FastSnapshotSections sections;
  sections.oplog_bytes = table.export_bytes().value();
  if (views->state_bytes) sections.state_bytes = Bytes(views->state_bytes->begin(), views->state_bytes->end());
  return write_fast_snapshot_blob(sections).value();
}

// The first block's ops overwritten: its envelope and header still read, its ops do not.
void corrupt_first_block_ops(MemKvStore& table) {
  auto it = table.scan(KvBound::unbounded(), KvBound::unbounded());
  while (auto item = it->next()) {
    if (item->key.size() != 12) continue;
    Bytes block = item->value;
    auto envelope = read_block_envelope(block);
    ASSERT_TRUE(envelope.ok());
    const std::size_t at = static_cast<std::size_t>(envelope->ops.data() - block.data());
    std::fill(block.begin() + at, block.begin() + at + envelope->ops.size(), 0xFF);
    table.set(item->key, block);
    return;
  }
}

TEST(LazySnapshotLoad, ABlockWhoseOpsDoNotDecodeFailsItsFirstUseAndChangesNothing) {
  KelmDoc origin(1);
  fill_show(origin);
  const Bytes blob = with_oplog_table(*origin.export_blob(ExportSnapshot{}), corrupt_first_block_ops);

  // The state section stands on its own: the document reads without touching the history.
  KelmDoc doc = imported(2, blob);
  EXPECT_EQ(*doc.get_deep_value(), *origin.get_deep_value());
  const Frontiers latest = doc.oplog_frontiers();

  auto moved = doc.checkout(Frontiers::from_id(ID{1, 0}));
  ASSERT_FALSE(moved.ok());
  EXPECT_NE(moved.error().to_string().find("cannot parse change block"), std::string::npos) << moved.error().to_string();
  EXPECT_EQ(*doc.get_deep_value(), *origin.get_deep_value());
  EXPECT_EQ(doc.state_frontiers(), latest);
  EXPECT_FALSE(doc.is_detached());

  // What cannot be read is never written out as if it were whole.
  EXPECT_FALSE(doc.export_updates({}).ok());
  EXPECT_FALSE(doc.export_blob(ExportSnapshot{}).ok());

  // The same corruption read through the updates path is refused at import.
  KelmDoc busy(3);
  ASSERT_TRUE(write_notes(busy, "already here").ok());
  const KelmValue busy_value = *busy.get_deep_value();
  EXPECT_FALSE(busy.import(blob).ok());
  EXPECT_EQ(*busy.get_deep_value(), busy_value);
}

// A later change whose diff needs the history of a block that does not parse is refused, names
// the block and changes nothing; and while the failure stays recorded, every later import of
// changes is refused the same way: what the document holds can no longer be merged soundly.
TEST(LazySnapshotLoad, AnImportWhoseDiffMetABlockThatDoesNotParseIsRefused) {
  KelmDoc origin(1);
  fill_show(origin);
  // A peer that writes beside origin's last note: merging it needs that note's ops.
  KelmDoc beside(3);
  ASSERT_TRUE(beside.import(*origin.export_updates({})).ok());
  ASSERT_TRUE(write_notes(origin, "Later. ").ok());
  ASSERT_TRUE(write_notes(beside, "Beside. ").ok());
  const Bytes blob = with_oplog_table(*origin.export_blob(ExportSnapshot{}), corrupt_first_block_ops);
  KelmDoc doc = imported(2, blob);
  // A subscriber's events come from the diff, which reads the history.
  std::size_t events = 0;
  doc.subscribe([&](const DocEvent&) { ++events; });
  const KelmValue loaded = *doc.get_deep_value();
  const VersionVector loaded_vv = doc.oplog_vv();
  const Bytes later = *beside.export_updates(loaded_vv);
  auto refused = doc.import(later);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), KelmErrorKind::DecodeError);
  EXPECT_NE(refused.error().to_string().find("cannot parse change block 0@1: "), std::string::npos)
      << refused.error().to_string();
  EXPECT_EQ(*doc.get_deep_value(), loaded);
  EXPECT_EQ(doc.oplog_vv(), loaded_vv);
  EXPECT_EQ(events, 0u);
  // A change of its own container would not read the block, and is refused all the same.
  KelmDoc other(5);
  ASSERT_TRUE(other.edit([&](Transaction& t) { return other.get_map("extra").insert(&t, "k", KelmValue(1)); }).ok());
  auto again = doc.import(*other.export_updates({}));
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().to_string().find("cannot parse change block"), std::string::npos);
  EXPECT_EQ(*doc.get_deep_value(), loaded);
  // A blob of an outdated form is refused as such: its body is never read.
  for (EncodeMode outdated : {EncodeMode::OutdatedRle, EncodeMode::OutdatedSnapshot}) {
    // The outdated forms carry the MD5 of bytes 20.. in bytes 4..19.
    Bytes old_form = {'k', 'e', 'l', 'm'};
    old_form.resize(20, 0);
    old_form.push_back(0);
    old_form.push_back(static_cast<std::uint8_t>(outdated));
    const std::array<std::uint8_t, 16> digest = md5(BytesView(old_form).subspan(20));
    std::copy(digest.begin(), digest.end(), old_form.begin() + 4);
    auto deprecated = doc.import(old_form);
    ASSERT_FALSE(deprecated.ok());
    EXPECT_EQ(deprecated.error().kind(), KelmErrorKind::ImportUnsupportedEncodingMode) << deprecated.error().to_string();
  }
}

// A document that took a snapshot of an empty document takes a later snapshot as the empty
// document it is (this used to stop the process). One that took a snapshot with no history but
// a state holds containers and still has no version: a second snapshot cannot be laid over that
// state as if the document were empty.
TEST(LazySnapshotLoad, ASecondSnapshotIsTakenOnlyByADocumentThatHoldsNothing) {
  KelmDoc origin(1);
  fill_show(origin);
  const Bytes full = *origin.export_blob(ExportSnapshot{});
  const Bytes empty = *KelmDoc(4).export_blob(ExportSnapshot{});
  auto full_views = split_fast_snapshot(BytesView(full).subspan(kBlobHeaderSize));
  auto empty_views = split_fast_snapshot(BytesView(empty).subspan(kBlobHeaderSize));
  ASSERT_TRUE(full_views.ok() && empty_views.ok() && full_views->state_bytes);
  FastSnapshotSections sections;
  sections.oplog_bytes = Bytes(empty_views->oplog_bytes.begin(), empty_views->oplog_bytes.end());
  sections.state_bytes = Bytes(full_views->state_bytes->begin(), full_views->state_bytes->end());
  const Bytes stateful = *write_fast_snapshot_blob(sections);
  {
    // An empty document's snapshot leaves nothing behind that a later one would collide with.
    KelmDoc doc(2);
    ASSERT_TRUE(doc.import(empty).ok());
    ASSERT_TRUE(doc.import(full).ok());
    EXPECT_EQ(*doc.get_deep_value(), *origin.get_deep_value());
  }
  KelmDoc doc(2);
  ASSERT_TRUE(doc.import(stateful).ok());
  const KelmValue held = *doc.get_deep_value();
  KelmDoc other(3);
  ASSERT_TRUE(write_notes(other, "other").ok());
  auto second = doc.import(*other.export_blob(ExportSnapshot{}));
  ASSERT_FALSE(second.ok()) << to_json_text(*doc.get_deep_value());
  EXPECT_EQ(second.error().to_string(), "Decode error: (State is not empty, cannot import snapshot directly)");
  EXPECT_EQ(*doc.get_deep_value(), held);
}

// Tables whose blocks read but whose history contradicts itself: refused whole at import.
TEST(LazySnapshotLoad, AHistoryThatContradictsItselfIsRefusedAndLeavesTheDocumentEmpty) {
  KelmDoc origin(1);
  fill_show(origin);
  KelmDoc other(4);
  ASSERT_TRUE(write_notes(other, "other").ok());
  ASSERT_TRUE(origin.import(*other.export_updates({})).ok());
  const Bytes good = *origin.export_blob(ExportSnapshot{});

  struct Case {
    const char* name;
    std::function<void(MemKvStore&)> edit;
  };
  const Case cases[] = {
      // An op inside the history named as the latest version.
      {"frontiers not at the heads",
       [](MemKvStore& t) { t.set(as_bytes_view(std::string_view("fr")), Frontiers::from_id(ID{1, 0}).encode()); }},
      // One peer's block dropped: the version names ops no block holds.
      {"a peer's block missing",
       [](MemKvStore& t) {
         auto it = t.scan(KvBound::unbounded(), KvBound::unbounded());
         while (auto item = it->next()) {
           if (item->key.size() == 12 && id_from_key_bytes(item->key).peer == 4) {
             t.remove(item->key);
             return;
           }
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KelmDoc doc(2);
    auto status = doc.import(with_oplog_table(good, c.edit));
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(doc.oplog_vv().empty());
    EXPECT_TRUE(doc.oplog_frontiers().is_empty());
    EXPECT_EQ(*doc.get_deep_value(), *KelmDoc(3).get_deep_value());
    ASSERT_TRUE(doc.import(good).ok());
    EXPECT_EQ(*doc.get_deep_value(), *origin.get_deep_value());
  }
}

// The document decodes every stored block through its one cache: a loaded history's reads
// fill it, and the table a failed load leaves behind uses it again.
TEST(LazySnapshotLoad, StoredBlocksAreReadThroughTheDocumentsOneCache) {
  KelmDoc origin(1);
  long_text(origin);
  const Bytes good = *origin.export_blob(ExportSnapshot{});
  auto store_cache = [](const KelmDoc& doc) {
    std::lock_guard lock(doc.core()->state_lock());
    return doc.core()->oplog_locked().store().block_cache();
  };
  KelmDoc doc(2);
  SharedBlockCache cache = doc.core()->block_cache();
  EXPECT_TRUE(store_cache(doc).same_as(cache));
  EXPECT_EQ(cache.max_bytes(), 4194304u);
  EXPECT_FALSE(doc.import(with_oplog_table(good, [](MemKvStore& t) {
                   t.set(as_bytes_view(std::string_view("fr")), Frontiers::from_id(ID{1, 0}).encode());
                 })).ok());
  EXPECT_TRUE(store_cache(doc).same_as(cache));
  ASSERT_TRUE(doc.import(good).ok());
  EXPECT_TRUE(store_cache(doc).same_as(cache));
  EXPECT_GT(cache.used_bytes(), 0u);
  cache.clear();
  // A checkout finds the blocks the load read in memory; a read of the whole table goes through
  // the cache again.
  ASSERT_TRUE(doc.checkout(Frontiers::from_id(ID{1, 10})).ok());
  {
    std::lock_guard lock(doc.core()->state_lock());
    EXPECT_GT(doc.core()->oplog_locked().store().block_count(), 0u);
  }
  EXPECT_GT(cache.used_bytes(), 0u);
  EXPECT_FALSE(store_cache(KelmDoc(3)).same_as(cache));
}

}  // namespace
}  // namespace kelm
