/*
 * Checks the JSON text that deep_value_with_ids_json writes for a document, first against a text
 * spelled out by hand and then between replicas. The hand-made document fixes the format:
 * containers carry a tag and their id, plain maps and lists carry another tag, and keys come in
 * byte order. The random part lets two peers edit the same map and list, merges them, and loads
 * further copies from a snapshot and from updates. Since the copies fill their maps in different
 * orders, equal text shows that the order comes from the keys and not from history.
 */
#include "kelm/doc/deep_value_with_ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/doc/tests/random_edits.hpp"

namespace kelm::deep_value_with_ids_test {
namespace {

using testing::loaded;
using testing::pick;
using testing::Rng;
using Edit = base::Result<void, KelmError>;

std::string id_text(const Handler& h) { return to_string(handler_container_id(h)); }

// The handler must hold an H, because the pointer from get_if is dereferenced without a test.
template <class H>
H as(const Handler& h) {
  return *h.get_if<H>();
}

// Takes the pairs in the order the caller gives them, which lets the tests hand over keys that are
// out of byte order on purpose.
KelmMap entries(std::vector<std::pair<std::string, KelmValue>> items) {
  KelmMap map;
  for (auto& [key, value] : items) map.emplace(std::move(key), std::move(value));
  return map;
}

// Roots made in an order other than by name, keys made in an order other than byte order (an
// upper-case key sorts first, a key of UTF-8 bytes past 0x7F last), nested in maps, lists and
// plain values. The ids are the containers' own; the walk must place them.
TEST(DeepValueWithIdsJson, WritesEveryMapByKeyAndTheRootsByName) {
  KelmDoc doc(1);
  std::string cast, scenes, scene, inner;
  ASSERT_TRUE(doc.edit([&](Transaction& t) -> Edit {
                   ListHandler zeta = doc.get_list("zeta");
                   WF_TRY_VOID(zeta.insert(&t, 0, KelmValue(7)));
                   // Ids of child containers depend on the ops that made them, so they are
                   // captured here and spliced into the expected text.
                   WF_TRY(Handler inner_h, zeta.insert_container(&t, 1, Handler(ListHandler())));
                   inner = id_text(inner_h);
                   WF_TRY_VOID(as<ListHandler>(inner_h).insert(&t, 0, KelmValue::string("deep")));

                   MapHandler alpha = doc.get_map("alpha");
                   WF_TRY_VOID(alpha.insert(&t, "title", KelmValue::string("Hamlet \"Q2\"")));
                   WF_TRY_VOID(alpha.insert(&t, "\xc3\xa9", KelmValue(1)));
                   WF_TRY_VOID(alpha.insert(&t, "Z", KelmValue(2.5)));
                   WF_TRY(Handler cast_h, alpha.insert_container(&t, "cast", Handler(MapHandler())));
                   cast = id_text(cast_h);
                   WF_TRY_VOID(as<MapHandler>(cast_h).insert(&t, "lead", KelmValue::string("Dane")));
                   WF_TRY_VOID(as<MapHandler>(cast_h).insert(&t, "ghost", KelmValue(true)));
                   // A map inside a list inside a map, with the keys reversed at both levels, so
                   // sorting has to reach into plain values too.
                   const KelmValue plain_item = KelmValue::map(entries({{"y", KelmValue::null()}, {"b", KelmValue(false)}}));
                   WF_TRY_VOID(alpha.insert(&t, "meta", KelmValue::map(entries({{"z", KelmValue(1)}, {"a", KelmValue::list({plain_item})}}))));
                   WF_TRY(Handler scenes_h, alpha.insert_container(&t, "scenes", Handler(ListHandler())));
                   scenes = id_text(scenes_h);
                   ListHandler scene_list = *scenes_h.get_if<ListHandler>();
                   WF_TRY_VOID(scene_list.insert(&t, 0, KelmValue::string("1.1")));
                   WF_TRY(Handler scene_h, scene_list.insert_container(&t, 1, Handler(MapHandler())));
                   scene = id_text(scene_h);
                   WF_TRY_VOID(as<MapHandler>(scene_h).insert(&t, "n", KelmValue(2)));
                   WF_TRY(Handler scene_text, scene_list.insert_container(&t, 2, Handler(TextHandler())));
                   WF_TRY_VOID(as<TextHandler>(scene_text).insert(&t, 0, "read as null"));
                   WF_TRY_VOID(scene_list.insert(&t, 3, KelmValue::list({KelmValue::map(entries({{"q", KelmValue(1)}, {"p", KelmValue(2)}}))})));
                   WF_TRY(Handler notes_h, alpha.insert_container(&t, "notes", Handler(TextHandler())));
                   WF_TRY_VOID(as<TextHandler>(notes_h).insert(&t, 0, "x"));

                   WF_TRY_VOID(doc.get_text("notes").insert(&t, 0, "a text root is not walked"));
                   return doc.get_map("mid").insert(&t, "k", KelmValue::null());
                 }).ok());
  // A map container is written as ["m", id, entries] and a list as ["l", id, items], while a plain
  // map or list gets ["v", value] at its outermost level only. So "meta", given as {z: 1, a: [{y,
  // b}]}, becomes ["v",{"a":[{"b":false,"y":null}],"z":1}]. A nested text is written as null, and
  // the "notes" text root is missing altogether.
  const std::string alpha_text =
      R"("alpha":["m","cid:root-alpha:Map",{"Z":2.5,"cast":["m",")" + cast + R"(",{"ghost":true,"lead":"Dane"}],)" +
      R"("meta":["v",{"a":[{"b":false,"y":null}],"z":1}],"notes":null,)" +
      R"("scenes":["l",")" + scenes + R"(",["1.1",["m",")" + scene + R"(",{"n":2}],null,["v",[{"p":2,"q":1}]]]],)" +
      R"("title":"Hamlet \"Q2\"","é":1}])";
  const std::string zeta_text = R"("zeta":["l","cid:root-zeta:List",[7,["l",")" + inner + R"(",["deep"]]]])";
  EXPECT_EQ(deep_value_with_ids_json(doc),
            "{" + alpha_text + R"(,"mid":["m","cid:root-mid:Map",{"k":null}],)" + zeta_text + "}");
  // The second argument names roots to leave out; the others keep their order and text.
  EXPECT_EQ(deep_value_with_ids_json(doc, {"mid"}), "{" + alpha_text + "," + zeta_text + "}");
  EXPECT_EQ(deep_value_with_ids_json(KelmDoc(2)), "{}");
}

std::string random_key(Rng& rng) { return "k" + std::to_string(pick(rng, 40)); }

// A plain map value of a few random keys, one of them holding a list of another.
KelmValue random_plain_map(Rng& rng) {
  KelmMap map;
  // Makes 1 to 12 draws from 40 keys. A key drawn twice is overwritten, so the map can end up
  // smaller than the number of draws.
  for (std::uint64_t n = 1 + pick(rng, 12); n > 0; --n) map[random_key(rng)] = KelmValue(static_cast<std::int64_t>(pick(rng, 9)));
  map["nested"] = KelmValue::list({KelmValue::map(entries({{random_key(rng), KelmValue(0.5)}, {random_key(rng), KelmValue(true)}}))});
  return KelmValue::map(std::move(map));
}

// Cue-like edits in random key order: entries set, replaced and removed in the "show" map and in
// child maps of the "cues" list, plain map values among them.
Edit random_show_edit(KelmDoc& doc, Rng& rng) {
  return doc.edit([&](Transaction& t) -> Edit {
    MapHandler show = doc.get_map("show");
    ListHandler cues = doc.get_list("cues");
    for (std::uint64_t n = 1 + pick(rng, 6); n > 0; --n) {
      switch (pick(rng, 5)) {
        case 0: WF_TRY_VOID(show.insert(&t, random_key(rng), KelmValue(static_cast<double>(pick(rng, 100)) / 4))); break;
        case 1: WF_TRY_VOID(show.insert(&t, random_key(rng), random_plain_map(rng))); break;
        case 2: {
          const std::string key = random_key(rng);
          // The key is looked up first, so that the edit asks only for the removal of a key the
          // map holds.
          if (show.get_value().as_map().count(key)) WF_TRY_VOID(show.remove(&t, key));
          break;
        }
        case 3: {
          // The + 1 lets the new cue land at the end as well, and keeps the range nonzero while
          // the list is empty.
          WF_TRY(Handler cue_h, cues.insert_container(&t, pick(rng, cues.len() + 1), Handler(MapHandler())));
          for (std::uint64_t keys = pick(rng, 20); keys > 0; --keys)
            WF_TRY_VOID(as<MapHandler>(cue_h).insert(&t, random_key(rng), KelmValue::string("v")));
          break;
        }
        default: {
          // An empty list has no item to pick, and the range for pick would be 0.
          if (cues.len() == 0) break;
          const KelmValue item = cues.get_value().as_list()[pick(rng, cues.len())];
          if (!item.is_container()) break;
          // The list's value holds children as container ids, so the id has to be turned back into
          // a handler. This edit puts only maps into "cues", which is what as<MapHandler> relies
          // on.
          MapHandler cue = as<MapHandler>(handler_for(doc.core(), item.as_container()));
          WF_TRY_VOID(cue.insert(&t, random_key(rng), random_plain_map(rng)));
          break;
        }
      }
    }
    return {};
  });
}

// Brings b up to date from a, then a from b, after which both hold the same ops. The function
// returns void because the ASSERT macros need it.
void exchange(KelmDoc& a, KelmDoc& b) {
  ASSERT_TRUE(testing::sync_from(b, a).ok());
  ASSERT_TRUE(testing::sync_from(a, b).ok());
}

// Two peers edit concurrently and merge (each applies the other's keys in another order); a
// replica loaded from a snapshot and one built from the updates alone register and fill their
// maps in other orders again. Every one writes the same bytes.
TEST(DeepValueWithIdsJson, EveryReplicaOfADocumentWritesTheSameText) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    Rng rng(seed);
    KelmDoc a(10), b(20);
    for (int round = 0; round < 6; ++round) {
      for (int edits = 0; edits < 4; ++edits) {
        ASSERT_TRUE(random_show_edit(a, rng).ok());
        ASSERT_TRUE(random_show_edit(b, rng).ok());
      }
      // Merges in about half of the rounds, so the peers drift apart for 4 edits each at the least
      // and 24 each if no round merges.
      if (pick(rng, 2)) exchange(a, b);
    }
    exchange(a, b);
    const std::string text = deep_value_with_ids_json(a);
    // Guards against a hollow pass, in which every replica writes "{}" or little more.
    ASSERT_GT(text.size(), 200u);
    EXPECT_EQ(deep_value_with_ids_json(b), text);
    auto snapshot = b.export_blob(ExportSnapshot{});
    ASSERT_TRUE(snapshot.ok());
    EXPECT_EQ(deep_value_with_ids_json(loaded(30, *snapshot)), text);
    // An empty version vector asks for the updates from the very start, so the loading document
    // needs nothing beforehand.
    auto updates = a.export_updates(VersionVector());
    ASSERT_TRUE(updates.ok());
    EXPECT_EQ(deep_value_with_ids_json(loaded(40, *updates)), text);
  }
}

}  // namespace
}  // namespace kelm::deep_value_with_ids_test
