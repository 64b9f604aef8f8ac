// Which roots a document shows at an older version: exactly those written by then. The source
// checked out there, its copies checked out there (whole history, updates only, trimmed to that
// version) and the snapshots taken at that version (whole, state only) all agree. At the latest
// version a root asked for by name shows, empty, in the source and in its snapshot copies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/json/parse.hpp>

#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"
#include "kelm/json/value_json.hpp"

namespace kelm::roots_at_versions_test {
namespace {

using Step = std::function<base::Result<void, KelmError>(KelmDoc&)>;

KelmValue json(const std::string& text) { return from_json_value(boost::json::parse(text)); }

std::string shown(const KelmDoc& doc) { return to_json_text(*doc.get_deep_value()); }

void expect_shows(const KelmDoc& doc, const char* expected, const std::string& who) {
  EXPECT_TRUE(*doc.get_deep_value() == json(expected)) << who << " shows " << shown(doc) << ", not " << expected;
}

Step notes(const std::string& text) {
  return [text](KelmDoc& doc) -> base::Result<void, KelmError> {
    TextHandler t = doc.get_text("notes");
    return doc.edit([&](Transaction& txn) { return t.insert(&txn, t.len_unicode(), text); });
  };
}

// One item pushed into the list and taken out again: ops that add up to nothing.
Step list_written_and_emptied(const std::string& name) {
  return [name](KelmDoc& doc) -> base::Result<void, KelmError> {
    ListHandler list = doc.get_list(name);
    WF_TRY_VOID(doc.edit([&](Transaction& t) { return list.insert(&t, 0, KelmValue(1)); }));
    return doc.edit([&](Transaction& t) { return list.delete_range(&t, 0, 1); });
  };
}

Step list_asked_for(const std::string& name) {
  return [name](KelmDoc& doc) -> base::Result<void, KelmError> {
    (void)doc.get_list(name);
    // The state is reached, so the root has its state before the next step.
    (void)doc.get_deep_value();
    return {};
  };
}

Step counter_up_and_down(const std::string& name) {
  return [name](KelmDoc& doc) -> base::Result<void, KelmError> {
    CounterHandler c = doc.get_counter(name);
    WF_TRY_VOID(doc.edit([&](Transaction& t) { return c.increment(&t, 1); }));
    return doc.edit([&](Transaction& t) { return c.increment(&t, -1); });
  };
}

Step text_written_and_emptied(const std::string& name) {
  return [name](KelmDoc& doc) -> base::Result<void, KelmError> {
    TextHandler text = doc.get_text(name);
    WF_TRY_VOID(doc.edit([&](Transaction& t) { return text.insert(&t, 0, "cue"); }));
    return doc.edit([&](Transaction& t) { return text.delete_range(&t, 0, 3); });
  };
}

// A node made and deleted again: the tree's value is empty, its state is not.
Step tree_node_made_and_deleted(const std::string& name) {
  return [name](KelmDoc& doc) -> base::Result<void, KelmError> {
    TreeHandler tree = doc.get_tree(name);
    return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
      WF_TRY(TreeID node, tree.create(&t, TreeParentId::root(), 0));
      return tree.delete_node(&t, node);
    });
  };
}

Step movable_list_asked_for(const std::string& name) {
  return [name](KelmDoc& doc) -> base::Result<void, KelmError> {
    (void)doc.get_movable_list(name).get_value();
    return {};
  };
}

Step map_entry(const std::string& key, bool remove) {
  return [key, remove](KelmDoc& doc) -> base::Result<void, KelmError> {
    MapHandler m = doc.get_map("m");
    return doc.edit([&](Transaction& t) { return remove ? m.remove(&t, key) : m.insert(&t, key, KelmValue(1)); });
  };
}

struct Case {
  const char* name;
  std::vector<Step> before;  // up to the version checked out
  std::vector<Step> after;
  const char* at_version;
  const char* latest;  // the source and the copies of a snapshot, whole or trimmed
  // A copy that only took the ops: a root only asked for by name is not among them. Null: the
  // same as latest.
  const char* latest_from_ops = nullptr;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"a list written and emptied after the version", {notes("x")}, {list_written_and_emptied("outline")},
       R"({"notes":"x"})", R"({"notes":"x","outline":[]})"},
      {"a list asked for by name after the version", {notes("x")}, {list_asked_for("outline"), notes("y")},
       R"({"notes":"x"})", R"({"notes":"xy","outline":[]})", R"({"notes":"xy"})"},
      {"a list written and emptied before the version", {list_written_and_emptied("outline"), notes("x")},
       {notes("y")}, R"({"notes":"x","outline":[]})", R"({"notes":"xy","outline":[]})"},
      {"a list asked for by name before the version", {list_asked_for("outline"), notes("x")}, {notes("y")},
       R"({"notes":"x"})", R"({"notes":"xy","outline":[]})", R"({"notes":"xy"})"},
      {"a counter counted up and down after the version", {notes("x")}, {counter_up_and_down("c")},
       R"({"notes":"x"})", R"({"notes":"x","c":0.0})"},
      {"a counter counted up and down before the version", {counter_up_and_down("c"), notes("x")}, {notes("y")},
       R"({"notes":"x","c":0.0})", R"({"notes":"xy","c":0.0})"},
      {"a text written and emptied after the version", {notes("x")}, {text_written_and_emptied("script")},
       R"({"notes":"x"})", R"({"notes":"x","script":""})"},
      {"a tree whose node was made and deleted after the version", {notes("x")}, {tree_node_made_and_deleted("t")},
       R"({"notes":"x"})", R"({"notes":"x","t":[]})"},
      {"a tree whose node was made and deleted before the version", {tree_node_made_and_deleted("t"), notes("x")},
       {notes("y")}, R"({"notes":"x","t":[]})", R"({"notes":"xy","t":[]})"},
      {"a movable list read by a handler before the version", {movable_list_asked_for("order"), notes("x")},
       {notes("y")}, R"({"notes":"x"})", R"({"notes":"xy","order":[]})", R"({"notes":"xy"})"},
      {"a map written before the version and emptied after it", {map_entry("a", false), notes("x")},
       {map_entry("a", true)}, R"({"notes":"x","m":{"a":1}})", R"({"notes":"x","m":{}})"},
  };
  return table;
}

void run(KelmDoc& doc, const std::vector<Step>& steps) {
  for (const Step& step : steps) ASSERT_TRUE(step(doc).ok());
}

Bytes exported(const KelmDoc& doc, const ExportMode& mode) {
  auto blob = doc.export_blob(mode);
  EXPECT_TRUE(blob.ok()) << blob.error().to_string();
  return blob.ok() ? *blob : Bytes();
}

void expect_at(KelmDoc& doc, const Frontiers& v, const char* expected, const std::string& who) {
  auto moved = doc.checkout(v);
  ASSERT_TRUE(moved.ok()) << who << ": " << moved.error().to_string();
  expect_shows(doc, expected, who + " at the version");
  ASSERT_TRUE(doc.checkout_to_latest().ok()) << who;
}

TEST(RootsAtVersions, EachVersionShowsTheRootsWrittenByThenInTheSourceAndEveryCopy) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    KelmDoc source(1);
    run(source, c.before);
    const Frontiers v = source.oplog_frontiers();
    run(source, c.after);
    source.commit();

    const Bytes whole = exported(source, ExportSnapshot{});
    const Bytes updates = exported(source, ExportUpdates{});
    const Bytes trimmed = exported(source, ExportShallowSnapshot{v});
    const Bytes at_v = exported(source, ExportSnapshotAt{v});
    const Bytes state_at_v = exported(source, ExportStateOnly{v});
    // Exports that visit the version leave the source at its latest version.
    expect_shows(source, c.latest, "the source after the exports");

    expect_at(source, v, c.at_version, "source");
    expect_shows(source, c.latest, "the source back at the latest version");

    const char* from_ops = c.latest_from_ops ? c.latest_from_ops : c.latest;
    for (const auto& [who, blob, latest] : {std::tuple{"snapshot", whole, c.latest}, {"updates", updates, from_ops},
                                            {"trimmed history", trimmed, c.latest}}) {
      KelmDoc copy = testing::loaded(2, blob);
      expect_shows(copy, latest, who);
      expect_at(copy, v, c.at_version, who);
      expect_shows(copy, latest, std::string(who) + " back at the latest version");
      // A copy of the copy agrees too (what the trimmed one stores at its root included).
      KelmDoc again = testing::loaded(3, exported(copy, ExportSnapshot{}));
      expect_at(again, v, c.at_version, std::string(who) + ", copied again");
    }
    for (const auto& [who, blob] : {std::pair{"snapshot at the version", at_v}, {"state at the version", state_at_v}}) {
      KelmDoc copy = testing::loaded(2, blob);
      expect_shows(copy, c.at_version, who);
    }
  }
}

// A root asked for by name while the document stands at an older version shows there, empty,
// and stays once the document is back at its latest version.
TEST(RootsAtVersions, ARootAskedForAtAnOlderVersionShowsThere) {
  KelmDoc doc(1);
  ASSERT_TRUE(notes("x")(doc).ok());
  const Frontiers v = doc.oplog_frontiers();
  ASSERT_TRUE(list_written_and_emptied("outline")(doc).ok());
  ASSERT_TRUE(doc.checkout(v).ok());
  (void)doc.get_map("m");
  expect_shows(doc, R"({"notes":"x","m":{}})", "at the version");
  ASSERT_TRUE(doc.checkout_to_latest().ok());
  expect_shows(doc, R"({"notes":"x","m":{},"outline":[]})", "at the latest version");
}

// A root asked for by name that a peer then writes and empties shows in the document and its
// copy, also when the peer's ops add up to nothing and leave no diff to apply.
TEST(RootsAtVersions, ARootAskedForAndThenWrittenByAPeerIsCarried) {
  KelmDoc writer(1);
  ASSERT_TRUE(list_written_and_emptied("outline")(writer).ok());
  KelmDoc doc(2);
  ASSERT_TRUE(notes("x")(doc).ok());
  ASSERT_TRUE(list_asked_for("outline")(doc).ok());
  ASSERT_TRUE(doc.import(*writer.export_updates({})).ok());
  expect_shows(doc, R"({"notes":"x","outline":[]})", "the document");
  KelmDoc copy = testing::loaded(3, exported(doc, ExportSnapshot{}));
  expect_shows(copy, R"({"notes":"x","outline":[]})", "its copy");
}

// Moving between older versions, back and forth: a root comes and goes with the version, also
// when the move towards it carries ops that add up to nothing.
TEST(RootsAtVersions, ARootComesAndGoesAsTheDocumentMovesBetweenVersions) {
  KelmDoc doc(1);
  ASSERT_TRUE(notes("x")(doc).ok());
  const Frontiers v0 = doc.oplog_frontiers();
  ASSERT_TRUE(list_written_and_emptied("outline")(doc).ok());
  const Frontiers v1 = doc.oplog_frontiers();
  ASSERT_TRUE(notes("y")(doc).ok());
  const Frontiers v2 = doc.oplog_frontiers();
  ASSERT_TRUE(counter_up_and_down("c")(doc).ok());
  const struct {
    const Frontiers* at;
    const char* shows;
  } walk[] = {
      {&v1, R"({"notes":"x","outline":[]})"}, {&v0, R"({"notes":"x"})"},
      {&v1, R"({"notes":"x","outline":[]})"}, {&v0, R"({"notes":"x"})"},
      {&v2, R"({"notes":"xy","outline":[]})"}, {&v1, R"({"notes":"x","outline":[]})"},
  };
  for (const auto& step : walk) {
    ASSERT_TRUE(doc.checkout(*step.at).ok());
    expect_shows(doc, step.shows, "at " + debug_string(*step.at));
  }
  ASSERT_TRUE(doc.checkout_to_latest().ok());
  expect_shows(doc, R"({"notes":"xy","outline":[],"c":0.0})", "at the latest version");
}

// A history trimmed at the source's own version keeps at its root only the roots written by
// then, not one the source only asked for: once the source has moved on, both show at that
// version what was written.
TEST(RootsAtVersions, ATrimmedRootAtTheSourcesOwnVersionHoldsOnlyWrittenRoots) {
  KelmDoc source(1);
  ASSERT_TRUE(list_asked_for("outline")(source).ok());
  ASSERT_TRUE(list_written_and_emptied("cues")(source).ok());
  ASSERT_TRUE(notes("x")(source).ok());
  const Frontiers v = source.oplog_frontiers();
  KelmDoc trimmed = testing::loaded(2, exported(source, ExportShallowSnapshot{v}));
  ASSERT_TRUE(notes("y")(source).ok());
  ASSERT_TRUE(trimmed.import(*source.export_updates(trimmed.oplog_vv())).ok());
  expect_shows(source, R"({"notes":"xy","cues":[],"outline":[]})", "the source");
  expect_shows(trimmed, R"({"notes":"xy","cues":[]})", "the trimmed copy");
  expect_at(source, v, R"({"notes":"x","cues":[]})", "the source");
  expect_at(trimmed, v, R"({"notes":"x","cues":[]})", "the trimmed copy");
}

}  // namespace
}  // namespace kelm::roots_at_versions_test
