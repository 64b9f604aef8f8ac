// Random edit sequences over every container kind, nested containers, imports from a second
// peer, checkouts to earlier versions and back, undo and redo: after every step the document's
// deep reads (plain and with ids, of the whole document and of nested containers) equal reads
// that keep nothing from earlier ones, and a snapshot of it loads to the same value.
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "kelm/doc/tests/random_edits.hpp"
#include "kelm/doc_state/deep_value.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/undo/undo_manager.hpp"
#include "base/testing/uniform_draws.hpp"

using base::testing::uniform_in_range;

namespace kelm::deep_value_cache_properties_test {
namespace {

using testing::pick;
using testing::Rng;

enum class Action { Edit, NestedEdit, ImportFromPeer, CheckoutAndBack, Undo, Redo, Snapshot, kCount };

struct Step {
  Action action = Action::Edit;
  std::uint32_t seed = 0;
};

void showValue(const Step& s, std::ostream& os) { os << "{action " << int(s.action) << " seed " << s.seed << "}"; }

std::optional<MapHandler> map_at(const KelmDoc& doc, const KelmValue& value) {
  if (!value.is_container() || !(value.as_container().container_type() == ContainerType::map())) return std::nullopt;
  const Handler handler = handler_for(doc.core(), value.as_container());
  const MapHandler* map = handler.get_if<MapHandler>();
  return map ? std::optional<MapHandler>(*map) : std::nullopt;
}

// Edits below the roots, where a change must reach every value kept above it: a map item of
// "list" (and a text inside it), a list below "map", a tree node's metadata.
base::Result<void, KelmError> nested_edit(KelmDoc& doc, Rng& rng) {
  return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    switch (pick(rng, 3)) {
      case 0: {
        const KelmValue items = doc.get_list("list").get_value();
        std::vector<MapHandler> maps;
        for (const KelmValue& item : items.as_list()) {
          if (auto map = map_at(doc, item)) maps.push_back(*map);
        }
        if (maps.empty()) return {};
        MapHandler& item = maps[pick(rng, maps.size())];
        if (pick(rng, 2) == 0) return item.insert(&t, "at", KelmValue(static_cast<double>(pick(rng, 9))));
        WF_TRY(Handler note, item.insert_container(&t, "note", Handler(TextHandler())));
        TextHandler text = *note.get_if<TextHandler>();
        return text.insert(&t, 0, "cue");
      }
      case 1: {
        MapHandler map = doc.get_map("map");
        const KelmValue current = map.get_value();
        const auto& entries = current.as_map();
        auto sub = entries.find("sub");
        if (sub == entries.end() || !sub->second.is_container() || pick(rng, 5) == 0) {
          WF_TRY(Handler made, map.insert_container(&t, "sub", Handler(ListHandler())));
          ListHandler list = *made.get_if<ListHandler>();
          return list.insert(&t, 0, KelmValue(1.0));
        }
        ListHandler list = *handler_for(doc.core(), sub->second.as_container()).get_if<ListHandler>();
        return list.insert(&t, pick(rng, list.len() + 1), KelmValue(static_cast<double>(pick(rng, 9))));
      }
      default: {
        TreeHandler outline = doc.get_tree("outline");
        std::vector<TreeID> nodes = outline.children(TreeParentId::root());
        if (nodes.empty()) return {};
        WF_TRY(MapHandler meta, outline.get_meta(nodes[pick(rng, nodes.size())]));
        return meta.insert(&t, "title", KelmValue::string(std::string(1, char('a' + pick(rng, 26)))));
      }
    }
  });
}

// Reads the document twice with what reads keep (the second time it is all kept), and once
// without, plain and with ids, then nested containers on their own.
void expect_reads_fresh(KelmDoc& doc) {
  DocumentState& state = doc.core()->doc_state_locked();
  auto read_all = [&] {
    std::vector<KelmValue> out{*doc.get_deep_value(), *doc.get_deep_value_with_id()};
    std::lock_guard lock(doc.core()->state_lock());
    for (const ContainerID& id : {ContainerID::root("list", ContainerType::list()), ContainerID::root("map", ContainerType::map()),
                                  ContainerID::root("outline", ContainerType::tree())}) {
      ContainerIdx idx = state.arena().register_container(id);
      for (bool with_ids : {false, true}) out.push_back(*deep_value_of_container(state, idx, with_ids));
    }
    return out;
  };
  const std::vector<KelmValue> first = read_all();
  const std::vector<KelmValue> second = read_all();
  state.set_deep_value_cache(false);
  const std::vector<KelmValue> fresh = read_all();
  state.set_deep_value_cache(true);
  RC_ASSERT(first == fresh);
  RC_ASSERT(second == fresh);
}

RC_GTEST_PROP(DeepValueCacheProperties, KeptReadsEqualFreshReads, ()) {
  const auto steps = *rc::gen::container<std::vector<Step>>(
      *rc::gen::inRange<std::size_t>(1, 40),
      rc::gen::build<Step>(rc::gen::set(&Step::action, rc::gen::cast<Action>(uniform_in_range(0, int(Action::kCount)))),
                           rc::gen::set(&Step::seed, rc::gen::arbitrary<std::uint32_t>())));
  KelmDoc doc(1);
  KelmDoc peer(2);
  UndoManager undo(doc, {});
  std::vector<Frontiers> versions;
  for (const Step& step : steps) {
    Rng rng(step.seed);
    switch (step.action) {
      case Action::Edit: RC_ASSERT(testing::random_edit(doc, rng).ok()); break;
      case Action::NestedEdit: RC_ASSERT(nested_edit(doc, rng).ok()); break;
      case Action::ImportFromPeer:
        RC_ASSERT(testing::sync_from(peer, doc).ok());
        RC_ASSERT(testing::random_edit(peer, rng).ok());
        RC_ASSERT(nested_edit(peer, rng).ok());
        RC_ASSERT(testing::sync_from(doc, peer).ok());
        break;
      case Action::CheckoutAndBack:
        if (versions.empty()) break;
        RC_ASSERT(doc.checkout(versions[pick(rng, versions.size())]).ok());
        expect_reads_fresh(doc);
        RC_ASSERT(doc.checkout_to_latest().ok());
        break;
      case Action::Undo: RC_ASSERT(undo.undo().ok()); break;
      case Action::Redo: RC_ASSERT(undo.redo().ok()); break;
      default: {
        KelmDoc loaded(3);
        RC_ASSERT(loaded.import(*doc.export_blob(ExportSnapshot{})).ok());
        RC_ASSERT(*loaded.get_deep_value() == *doc.get_deep_value());
        expect_reads_fresh(loaded);
        break;
      }
    }
    expect_reads_fresh(doc);
    versions.push_back(doc.oplog_frontiers());
  }
}

}  // namespace
}  // namespace kelm::deep_value_cache_properties_test
