/*
 * Checks how JSON states are written into CRDT documents and read back: the stored layout, number
 * kinds, refused keys, container identity, merging, and a write that fails part way. Most tests
 * build a document with doc_of, change it with write_json and compare either layout, which shows
 * what is stored, or to_json, which gives the state back. The two differ because a top-level
 * scalar is stored inside the map named root. The tests share no document, and the one that writes
 * files uses a folder of its own.
 */
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include "app/state/crdt_documents.hpp"
#include "app/files/wfx_file/wfx_file.hpp"
#include "common/session/session_doc.hpp"
#include "common/show/show_file.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc/kelm_doc.hpp"

namespace wrenfold::app {
namespace {

namespace json = boost::json;

json::value parse(const char* text) { return json::parse(text); }

// Gives the stored form, so a show's defaultUsername appears under root here, while to_json has it
// at the top level again.
json::value layout(const CrdtDocument& doc) { return *crdt_doc_to_layout(doc.doc()); }

// The kind does not make the state fit: {"x":1} becomes a Show document without complaint, and
// what is missing only comes out in read_crdt_root_state. That is why the mapping tests can use
// short made-up keys with the default kind.
std::shared_ptr<CrdtDocument> doc_of(const json::value& state, CrdtDocKind kind = CrdtDocKind::Show) {
  auto doc = new_doc_from_state(kind, state);
  EXPECT_TRUE(doc.ok()) << doc.error().to_string();
  return *doc;
}

// A file that cannot be opened gives an empty string here; the caller's check on the parsed show
// is what reports it.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Goes through the typed show file and back, so the value has the exact form show_file_to_value
// writes. Tests can then compare it directly with what a document returns.
json::value full_show_value() {
  auto show = parse_show_file_json(read_file(std::filesystem::path(WF_SOURCE_DIR) / "common/show/tests/data/full_show.json"));
  EXPECT_TRUE(show.ok()) << show.error();
  return show_file_to_value(*show);
}

// The id of the container a root map holds under key, or of a list's item.
kelm::ContainerID child_id(const kelm::KelmValue& shallow, const std::string& key) {
  // Needs the result of get_value, where a child container appears as its id. A deep value holds
  // the child's content in that place.
  return shallow.as_map().at(key).as_container();
}
kelm::ContainerID item_id(const kelm::ListHandler& list, std::size_t i) { return list.get_value().as_list()[i].as_container(); }

TEST(CrdtDocuments, NewSessionDocumentHoldsExactlyTheInitialState) {
  auto session = doc_of(initial_session_state(), CrdtDocKind::Session);
  auto text = session->layout_text();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(json::parse(*text), parse(R"({"selectedCuesEditByUsername":{},"selectedCuesPerformanceByUsername":{},)"
                                       R"("cueStandbyStates":{},"root":{"timers":{}}})"));
  // The same stored text must also read as the typed record, with nothing in it but default
  // values.
  auto typed = read_session_doc_root(*text);
  ASSERT_TRUE(typed.ok()) << typed.error();
  EXPECT_EQ(*typed, SessionDocRoot{});
  EXPECT_EQ(*session->to_json(), initial_session_state());

  // Every document draws its own peer, also two opened from the same show.
  auto show = doc_of(show_file_to_value(default_show_file()));
  auto again = doc_of(show_file_to_value(default_show_file()));
  EXPECT_NE(show->peer_id(), session->peer_id());
  // Edits are told apart by peer and counter. If two documents shared a peer, different edits
  // could carry the same id, and a merge would take one for the other.
  EXPECT_NE(show->peer_id(), again->peer_id());
}

TEST(CrdtDocuments, ShowDocumentKeepsDefaultUsernameInRootAndOnTheWayBack) {
  json::value state = show_file_to_value(default_show_file());
  ASSERT_TRUE(state.get_object().at("defaultUsername").is_null());
  auto show = doc_of(state);
  json::value stored = layout(*show);
  // The null is stored as a value and not left out, so the key is still there on the way back.
  EXPECT_EQ(stored.at("root"), parse(R"({"defaultUsername":null})"));
  for (const char* key : {"cues", "cueCategories"}) EXPECT_TRUE(stored.at(key).is_array()) << key;
  for (const char* key : {"settings", "userSettingsByUsername"}) EXPECT_TRUE(stored.at(key).is_object()) << key;

  // The second half uses a show whose username is a string, so both kinds of value the field can
  // take are covered, and here the whole show has to come back equal.
  json::value named = full_show_value();
  ASSERT_TRUE(named.at("defaultUsername").is_string());
  auto back = doc_of(named)->to_json();
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, named);
}

TEST(CrdtDocuments, RootStatesAreReadThroughTheirRecords) {
  auto partial = doc_of(parse(R"({"root":{"timers":{}}})"), CrdtDocKind::Session);
  auto missing = read_crdt_root_state(*partial);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Error details: ", 0), 0u) << missing.error();
  EXPECT_NE(missing.error().find("selectedCuesEditByUsername"), std::string::npos) << missing.error();
  // A Show is read through another record than a Session, so the key reported missing for {"x":1}
  // is cues.
  EXPECT_NE(read_crdt_root_state(*doc_of(parse(R"({"x":1})"))).error().find("cues"), std::string::npos);

  // Unknown keys go, an absent "root" comes back with its timers, times as floating-point numbers.
  auto session = doc_of(parse(R"({"selectedCuesEditByUsername":{"ann":["c1"]},"selectedCuesPerformanceByUsername":{},)"
                              R"("extra":{"k":1}})"),
                        CrdtDocKind::Session);
  // cueStandbyStates is absent from the input too and comes back as an empty object, whereas a
  // missing selectedCuesEditByUsername was an error above. Which keys may be absent is thus
  // decided key by key.
  EXPECT_EQ(*read_crdt_root_state(*session),
            parse(R"({"selectedCuesEditByUsername":{"ann":["c1"]},"selectedCuesPerformanceByUsername":{},)"
                  R"("cueStandbyStates":{},"root":{"timers":{}}})"));
  json::value show = full_show_value();
  EXPECT_EQ(*read_crdt_root_state(*doc_of(show)), show);
}

TEST(CrdtJsonMapping, WritesGiveTheDocumentLayout) {
  struct Case {
    const char* name;
    const char* before;  // populated first
    const char* write;   // then synchronised (none: the populate is the case)
    const char* error;   // "" when the write succeeds
    const char* after;
  };
  // The root map and the other roots follow different rules. A scalar that the new state lacks is
  // removed from root, but a container it lacks keeps its content: {"a":1,"m":{"k":1},"l":[1]}
  // followed by {} loses a and keeps m and l. After a successful write the layout has a root entry
  // even when no scalar is left, while populating from an array, a text or null leaves the
  // document with no roots at all.
  const Case cases[] = {
      {"an array populates nothing", "[1]", nullptr, "", "{}"},
      {"a text populates nothing", R"("show")", nullptr, "", "{}"},
      {"null populates nothing", "null", nullptr, "", "{}"},
      {"scalars go to root, containers to their own roots", R"({"a":1,"m":{"k":[true,null]},"l":[{"x":"y"}]})", nullptr,
       "", R"({"root":{"a":1},"m":{"k":[true,null]},"l":[{"x":"y"}]})"},
      {"a non-object state is refused", R"({"a":1})", "[1]", "CRDT state must be a JSON object", R"({"root":{"a":1}})"},
      {"an empty state empties root only", R"({"a":1,"m":{"k":1},"l":[1]})", "{}", "",
       R"({"root":{},"m":{"k":1},"l":[1]})"},
      // The scalar left the state, so it leaves "root" too.
      {"a scalar becoming an object", R"({"x":1})", R"({"x":{"k":2}})", "", R"({"root":{},"x":{"k":2}})"},
      {"a vanished root container keeps its content", R"({"m":{"k":1}})", R"({"n":{"k":2}})", "",
       R"({"root":{},"m":{"k":1},"n":{"k":2}})"},
      {"root object entries and top-level scalars share root", R"({"root":{"timers":{}}})",
       R"({"a":1,"root":{"timers":{"t":{"running":true}}}})", "", R"({"root":{"a":1,"timers":{"t":{"running":true}}}})"},
      {"a nested object becoming an array", R"({"m":{"e":{"a":1}}})", R"({"m":{"e":[1,2]}})", "", R"({"m":{"e":[1,2]},"root":{}})"},
      {"list items deleted, inserted and reordered", R"({"l":[1,2,3,{"id":"a"},{"id":"b"}]})",
       R"({"l":[{"id":"b","v":1},0,2,{"id":"a"}]})", "", R"({"root":{},"l":[{"id":"b","v":1},0,2,{"id":"a"}]})"},
      {"an integer beyond the signed range is a Double", R"({"a":1})", R"({"a":1,"m":{"n":[9223372036854775808]}})",
       "", R"({"root":{"a":1},"m":{"n":[9223372036854775808.0]}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = doc_of(parse(c.before));
    if (c.write) {
      auto written = doc->write_json(parse(c.write));
      EXPECT_EQ(written.ok() ? std::string() : written.error(), c.error);
    }
    // Compared after a refused write as well: "[1]" over {"a":1} must leave {"root":{"a":1}} as it
    // was.
    EXPECT_EQ(layout(*doc), parse(c.after));
  }
}

TEST(CrdtJsonMapping, NumbersKeepTheirKindAndNonFiniteOnesAreRefused) {
  auto doc = doc_of(parse(R"({"max":9223372036854775807,"minus":-1,"half":2.5,"two":2,"twoPointO":2.0,)"
                          R"("past":9223372036854775808,"top":18446744073709551615})"));
  kelm::KelmValue root = doc->doc().get_map("root").get_deep_value();
  const auto& m = root.as_map();
  EXPECT_EQ(m.at("max"), kelm::KelmValue(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(m.at("minus"), kelm::KelmValue(-1));
  EXPECT_EQ(m.at("half"), kelm::KelmValue(2.5));
  // JSON text 2 parses as an integer and 2.0 as a double. The document has to store each in its
  // own kind although the values are equal.
  EXPECT_EQ(m.at("two"), kelm::KelmValue(2));
  EXPECT_EQ(m.at("twoPointO"), kelm::KelmValue(2.0));
  // One past the signed 64-bit maximum, so it becomes a Double. As a power of two, 2^63, it loses
  // nothing, while the next value, 2^64 - 1, needs all 64 bits and rounds up to 2^64.
  EXPECT_EQ(m.at("past"), kelm::KelmValue(9223372036854775808.0));
  EXPECT_EQ(m.at("top"), kelm::KelmValue(18446744073709551616.0));  // the nearest Double
  EXPECT_EQ(*crdt_doc_to_json(doc->doc()).value().begin(), '{');

  json::value before = layout(*doc);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    json::value state = parse(R"({"l":[1,{"x":0}]})");
    // JSON text has no form for NaN or infinity, so the number is put in after parsing. It sits at
    // key x of the second item of l, and since items count from 0 the message must give the path
    // /l/1/x.
    state.at("l").as_array()[1].as_object()["x"] = bad;
    EXPECT_EQ(doc->write_json(state).error(), "the number at /l/1/x is not finite");
    auto fresh = new_doc_from_state(CrdtDocKind::Show, state);
    ASSERT_FALSE(fresh.ok());
    EXPECT_EQ(fresh.error().to_string(), "Failed to serialize value to JSON: the number at /l/1/x is not finite");
  }
  // The state also held a valid 1 ahead of the bad number; neither it nor the list l may have
  // reached the document.
  EXPECT_EQ(layout(*doc), before);
  EXPECT_EQ(json_scalar_to_kelm_value(parse("[1]")).error(), "Containers must be inserted through a Kelm map or list");
}

// A show's top-level key comes from a file, an OSC write or a peer: one that takes the name form
// of a mergeable child container is refused before it reaches the engine, whose map lookup stops
// the program for a mergeable child it does not know.
TEST(CrdtJsonMapping, TopLevelKeysInTheMergeableChildFormAreRefused) {
  // The name is built by the engine's own function, so the test follows the form the engine uses
  // and does not depend on a copy of it.
  const std::string name = kelm::mergeable_child_id(kelm::ContainerID::root("show", kelm::ContainerType::map()), "cast",
                                                    kelm::ContainerType::map())
                               .name()
                               .str();
  const std::string refusal =
      "the top-level key \"" + name + "\" is in the form of a mergeable child container's name, which no root may take";
  auto doc = doc_of(parse(R"({"cues":[1]})"));
  const json::value before = layout(*doc);
  // The key alone decides: the same refusal is expected whether the content would become a map or
  // a list.
  for (const char* content : {R"({"a":1})", "[1]"}) {
    // The state also changes cues from [1] to [2]. An unchanged layout afterwards shows that one
    // refused key keeps the whole state out, its acceptable entries included.
    json::object state = parse(R"({"cues":[2]})").as_object();
    state[name] = parse(content);
    auto written = doc->write_json(json::value(state));
    ASSERT_FALSE(written.ok()) << content;
    EXPECT_EQ(written.error(), refusal);
    EXPECT_EQ(layout(*doc), before) << content;
    auto fresh = new_doc_from_state(CrdtDocKind::Show, json::value(state));
    ASSERT_FALSE(fresh.ok()) << content;
    EXPECT_EQ(fresh.error().to_string(), "Failed to serialize value to JSON: " + refusal);
  }
}

// A top-level key no document root can take (empty, with '/' or NUL) would commit, and every
// later export of the document would be refused by every peer: it is refused by name first.
TEST(CrdtJsonMapping, TopLevelKeysNoRootCanTakeAreRefusedByName) {
  // Each name is paired with the way the message quotes it. The length 8 in the last one (3 + 1 +
  // 4 characters) keeps the NUL and what follows; without it the string would end at "old". The
  // raw literal beside it holds a backslash and a 0, since the message shows the NUL escaped.
  const std::pair<std::string, const char*> cases[] = {
      {"", R"("")"},
      {"old/cues", R"("old/cues")"},
      {std::string("old\0cues", 8), R"("old\0cues")"},
  };
  auto doc = doc_of(parse(R"({"cues":[1]})"));
  const json::value before = layout(*doc);
  for (const auto& [name, quoted] : cases) {
    const std::string refusal = std::string("the top-level key ") + quoted +
                                " cannot name a document root: a root name is not empty and holds no '/' or NUL character";
    json::object state = parse(R"({"cues":[2]})").as_object();
    state[name] = parse("[1]");
    auto written = doc->write_json(json::value(state));
    ASSERT_FALSE(written.ok()) << quoted;
    EXPECT_EQ(written.error(), refusal);
    EXPECT_EQ(layout(*doc), before) << quoted;
    auto fresh = new_doc_from_state(CrdtDocKind::Show, json::value(state));
    ASSERT_FALSE(fresh.ok()) << quoted;
    EXPECT_EQ(fresh.error().to_string(), "Failed to serialize value to JSON: " + refusal);
  }
  // What the document holds goes out and loads again.
  auto snapshot = doc->doc().export_blob(kelm::ExportSnapshot{});
  ASSERT_TRUE(snapshot.ok());
  kelm::KelmDoc copy(5);
  // The import stands for a peer that receives the document after the refused writes.
  ASSERT_TRUE(copy.import(*snapshot).ok());
  EXPECT_EQ(*copy.get_deep_value(), *doc->doc().get_deep_value());
}

TEST(CrdtJsonMapping, WritingBackWhatWasReadRecordsNoChange) {
  for (auto kind : {CrdtDocKind::Show, CrdtDocKind::Session}) {
    auto doc = doc_of(kind == CrdtDocKind::Show ? full_show_value() : initial_session_state(), kind);
    kelm::VersionVector vv = doc->oplog_version_vector();
    ASSERT_TRUE(doc->write_json(*doc->to_json()).ok());
    // Equal content would not be enough here: writing the same value again leaves the layout alone
    // but still adds operations to send. The version vector grows with any recorded operation, so
    // only its equality shows that nothing was written.
    EXPECT_EQ(doc->oplog_version_vector(), vv) << crdt_doc_kind_name(kind);
  }
}

TEST(CrdtJsonMapping, ContainersKeepTheirIdentityWhereTheirItemsDo) {
  auto session = doc_of(initial_session_state(), CrdtDocKind::Session);
  kelm::ContainerID timers = child_id(session->doc().get_map("root").get_value(), "timers");
  ASSERT_TRUE(session->write_json(parse(R"({"selectedCuesEditByUsername":{"ann":["c1"]},)"
                                       R"("selectedCuesPerformanceByUsername":{},"cueStandbyStates":{},)"
                                       R"("root":{"timers":{"t":{"running":false,"startTime":0.0,"stashedTime":0.0}}}})"))
                  .ok());
  // The timers map gained an entry, yet it is still the same container. Had the writer put a new
  // map in its place, an edit a peer made to the old one at the same time would no longer show in
  // the document.
  EXPECT_EQ(child_id(session->doc().get_map("root").get_value(), "timers"), timers);

  auto show = doc_of(full_show_value());
  kelm::ListHandler cues = show->doc().get_list("cues");
  kelm::ContainerID first = item_id(cues, 0), second = item_id(cues, 1);
  json::value edited = *show->to_json();
  // Changes one field of the second cue, so both cues should be edited in place and keep their
  // ids.
  edited.at("cues").as_array()[1].as_object()["cueDescription"] = "Blackout";
  ASSERT_TRUE(show->write_json(edited).ok());
  EXPECT_EQ(item_id(cues, 0), first);
  EXPECT_EQ(item_id(cues, 1), second);
  // A cue that moved to the front keeps its identity; the one it passed is written again.
  auto& items = edited.at("cues").as_array();
  std::swap(items[0], items[1]);
  ASSERT_TRUE(show->write_json(edited).ok());
  EXPECT_EQ(cues.len(), 2u);
  // The check accepts either cue as the one kept. Turning [first, second] into [second, first]
  // takes the removal and rewriting of just one of them, so one id must remain in its new place.
  EXPECT_TRUE(item_id(cues, 0) == second || item_id(cues, 1) == first);
  EXPECT_EQ(layout(*show).at("cues"), edited.at("cues"));
}

TEST(CrdtJsonMapping, ItemsAPeerWroteInOtherFormsAreWrittenOver) {
  // A text container reads as a string, a map value as an object with an id: neither is a child
  // map the writer could edit, so each is kept only while its value stays equal.
  auto doc = doc_of(parse(R"({"l":[]})"));
  kelm::ListHandler list = doc->doc().get_list("l");
  // Edited through the engine directly, because write_json turns objects in a list into child maps
  // and so would not produce a text container or a plain map value.
  ASSERT_TRUE(doc->doc()
                  .edit([&](kelm::Transaction& t) -> base::Result<void, kelm::KelmError> {
                    WF_TRY(kelm::Handler child, list.insert_container(&t, 0, kelm::Handler(kelm::TextHandler())));
                    kelm::TextHandler text = *child.get_if<kelm::TextHandler>();
                    WF_TRY_VOID(text.insert(&t, 0, "hello"));
                    kelm::KelmMap item;
                    item.emplace("id", kelm::KelmValue::string("a"));
                    return list.insert(&t, 1, kelm::KelmValue::map(std::move(item)));
                  })
                  .ok());
  ASSERT_EQ(layout(*doc).at("l"), parse(R"(["hello",{"id":"a"}])"));
  // The states are written in turn to one document. The first equals what is stored, the second
  // adds v to the item with the id, and the third changes v and swaps the order, so matching by id
  // or by equal value is met with items the writer cannot edit.
  for (const char* state : {R"({"l":["hello",{"id":"a"}]})", R"({"l":["hello",{"id":"a","v":1}]})",
                            R"({"l":[{"id":"a","v":2},"hello"]})"}) {
    SCOPED_TRACE(state);
    auto written = doc->write_json(parse(state));
    EXPECT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(layout(*doc).at("l"), parse(state).at("l"));
  }
}

TEST(CrdtJsonMapping, ConcurrentEditsOfDifferentCuesBothSurviveTheMerge) {
  auto a = doc_of(full_show_value());
  // The empty version vector asks for the whole history, so b starts with the same containers as
  // a. A second call of doc_of would create the cues anew under other ids, and a merge would then
  // hold both sets.
  auto b = new_doc_from_blob(CrdtDocKind::Show, *a->export_updates({}));
  ASSERT_TRUE(b.ok()) << b.error();
  json::value state_a = *a->to_json(), state_b = *(*b)->to_json();
  ASSERT_EQ(state_a, state_b);
  state_a.at("cues").as_array()[0].as_object()["cueDescription"] = "Edited by A";
  state_b.at("cues").as_array()[1].as_object()["cueNotes"] = "Edited by B";
  state_b.at("settings").as_object()["cueScale"] = 3.5;
  ASSERT_TRUE(a->write_json(state_a).ok());
  ASSERT_TRUE((*b)->write_json(state_b).ok());
  // Each side exports only what the other's version vector lacks. The order of the two imports
  // does not matter for the result, which must be the same on both sides.
  ASSERT_TRUE((*b)->import_updates(*a->export_updates((*b)->oplog_version_vector())).ok());
  ASSERT_TRUE(a->import_updates(*(*b)->export_updates(a->oplog_version_vector())).ok());
  json::value merged = *a->to_json();
  EXPECT_EQ(merged, *(*b)->to_json());
  EXPECT_EQ(merged.at("cues").at(0).at("cueDescription"), "Edited by A");
  EXPECT_EQ(merged.at("cues").at(1).at("cueNotes"), "Edited by B");
  EXPECT_EQ(merged.at("settings").at("cueScale"), 3.5);
  // Still the two cues of the start: had a writer replaced a cue instead of editing its field, the
  // merge could lose the other side's edit or gain an item.
  EXPECT_EQ(merged.at("cues").as_array().size(), 2u);
}

TEST(CrdtJsonMapping, AWriteFailingPartWayLeavesTheContentAsItWas) {
  auto doc = doc_of(full_show_value());
  json::value before = layout(*doc);
  json::value edited = *doc->to_json();
  // Three changes in different roots: a list item removed, a list emptied and a scalar replaced. A
  // failure can therefore fall between roots as well as inside one.
  edited.at("cues").as_array().erase(edited.at("cues").as_array().begin());
  edited.at("cueCategories").as_array().clear();
  edited.as_object()["defaultUsername"] = "Someone else";
  // How many edits the write makes, counted on a replica.
  int total = 0;
  // Counting needs a full write, so it is done on a replica; doc must still hold its first content
  // when the failing writes begin.
  auto replica = new_doc_from_blob(CrdtDocKind::Show, *doc->export_updates({}));
  ASSERT_TRUE(sync_doc_with_json((*replica)->doc(), edited, [&]() -> base::Result<void, kelm::KelmError> {
                ++total;
                return {};
              }).ok());
  // With fewer than 2 edits, total / 2 would be 0, a number the count starting at 1 does not meet,
  // and that write would succeed.
  ASSERT_GE(total, 3);
  // Fails at the first, a middle and the last edit; for a total of 6 these are 1, 3 and 6. At the
  // last one, the edits let through before it all have to be undone.
  for (int fail_at : {1, total / 2, total}) {
    int edits = 0;
    CrdtEditProbe probe = [&]() -> base::Result<void, kelm::KelmError> {
      if (++edits == fail_at) return base::Err(kelm::KelmError::unknown("injected failure"));
      return {};
    };
    auto written = sync_doc_with_json(doc->doc(), edited, probe);
    ASSERT_FALSE(written.ok()) << fail_at;
    EXPECT_EQ(written.error(), kelm::KelmError::unknown("injected failure").to_string());
    // The next round starts from this same document, so each failure has to restore it completely
    // for the following count to hold.
    EXPECT_EQ(layout(*doc), before) << fail_at;
  }
  // Without the probe the same write must go through, which shows that the failed attempts left
  // the document usable and not just unchanged to look at.
  ASSERT_TRUE(doc->write_json(edited).ok());
  EXPECT_EQ(*doc->to_json(), edited);
}

TEST(CrdtDocuments, AShowEditedThroughItsDocumentSavesAndOpensAsEdited) {
  // The process id in the name keeps two test runs on one machine from using the same folder.
  const auto folder = std::filesystem::temp_directory_path() / ("wf-crdt-save-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Edited.wfx").string();
  DecodedWfxFile file;
  file.show_file = *deserialize_show_file_from_value(full_show_value());
  file.pdf = "%PDF-1.4 stand-in";
  ASSERT_TRUE(write_wfx_file(path, file, "0.0.0").ok());
  auto first = read_wfx_file(path);
  ASSERT_TRUE(first.ok());

  // Starts from the show as read from disk, so the first save and load are part of what is tested.
  auto doc = doc_of(show_file_to_value(first->show_file));
  json::value edited = *doc->to_json();
  auto& cues = edited.at("cues").as_array();
  cues[0].as_object()["cueNumber"] = "1B";
  // Removes the second cue; the first one, just renumbered to 1B, remains, so both an edit and a
  // deletion have to reach the file.
  cues.erase(cues.begin() + 1);
  ASSERT_TRUE(doc->write_json(edited).ok());

  auto show = deserialize_show_file_from_value(*doc->to_json());
  ASSERT_TRUE(show.ok()) << show.error();
  EXPECT_EQ(*show, *deserialize_show_file_from_value(edited));
  file.show_file = *show;
  ASSERT_TRUE(write_wfx_file(path, file, "0.0.0").ok());
  auto opened = read_wfx_file(path);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened->show_file, *show);
  // The left document is built fresh from the reopened file, the right one reached its content
  // through edits. Their histories differ, but the stored layout has to be the same.
  EXPECT_EQ(layout(*doc_of(show_file_to_value(opened->show_file))), layout(*doc));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wrenfold::app
