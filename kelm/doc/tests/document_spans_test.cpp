// The document's diagnostics spans: what a subscriber reports from inside a commit, an import or
// an export is told apart by the spans it was emitted in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelm/core/diagnostics.hpp"
#include "kelm/doc/export_mode.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/doc/tests/doc_fixture.hpp"

namespace kelm::document_spans_test {
namespace {

using testing::write_notes;  // the source's own change, committed by its edit

// The spans around each event a subscriber emits, as "name" or "name field=value".
class SpansHeard {
 public:
  // The sink captures this, so the object must stay where it was built while the sink is
  // installed. set_diagnostic_sink hands back the sink it replaces, which previous_ keeps.
  SpansHeard()
      : previous_(set_diagnostic_sink([this](const DiagnosticEvent& e) {
          // Only the test's own emit_info calls use this target; any other diagnostics that reach
          // the sink are dropped.
          if (e.target != "subscriber") return;
          std::vector<std::string> names;
          for (const DiagnosticSpanRecord& span : e.spans) {
            std::string name(span.name);
            // A span import with the field peer of value 2 becomes "import peer=2".
            for (const auto& [key, value] : span.fields) name += " " + std::string(key) + "=" + value;
            names.push_back(name);
          }
          heard_.push_back(names);
        })) {}
  // Left installed, the sink would write into a destroyed heard_.
  ~SpansHeard() { set_diagnostic_sink(previous_); }
  const std::vector<std::vector<std::string>>& heard() const { return heard_; }

 private:
  // Must stay declared before previous_, whose initializer installs the sink that appends here.
  std::vector<std::vector<std::string>> heard_;
  DiagnosticSink previous_;
};

TEST(DocumentSpans, ASubscriberHearsInsideTheOperationThatDeliversToIt) {
  KelmDoc source(1);
  ASSERT_TRUE(write_notes(source, "Act one").ok());
  const Bytes blob = *source.export_updates({});
  struct Case {
    const char* name;
    std::function<void(KelmDoc&)> run;
    std::vector<std::string> spans;
  };
  const std::vector<Case> cases{
      {"a commit",
       [](KelmDoc& doc) {
         // With no transaction passed, the edit stays pending, so the subscriber hears it only
         // from the commit.
         ASSERT_TRUE(doc.get_text("notes").insert(nullptr, 0, "x").ok());
         doc.commit();
       },
       {"commit_internal"}},
      {"an import", [&](KelmDoc& doc) { ASSERT_TRUE(doc.import(blob).ok()); }, {"import peer=2", "_import_with_input"}},
      {"an export that commits first",
       [](KelmDoc& doc) {
         ASSERT_TRUE(doc.get_text("notes").insert(nullptr, 0, "x").ok());
         ASSERT_TRUE(doc.export_blob(ExportSnapshot{}).ok());
       },
       {"export mode=Snapshot", "commit_internal"}},
      {"an updates export that commits first",
       [](KelmDoc& doc) {
         ASSERT_TRUE(doc.get_text("notes").insert(nullptr, 0, "x").ok());
         // Peer 5 made no change here; the version is there to be seen in the span's mode field.
         ASSERT_TRUE(doc.export_updates(VersionVector{{5, 2}}).ok());
       },
       {"export mode=Updates { from: VersionVector({5: 2}) }", "commit_internal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The import span names the receiving document, so peer=2, although peer 1 made the blob.
    KelmDoc doc(2);
    doc.start_auto_commit();
    doc.subscribe([](const DocEvent&) { emit_info("subscriber", "heard"); });
    // Declared after doc, so the earlier sink is back before doc is released.
    SpansHeard spans;
    c.run(doc);
    // Exactly one event per case, its spans listed from the outermost inwards.
    EXPECT_EQ(spans.heard(), std::vector<std::vector<std::string>>{c.spans});
  }
}

TEST(DocumentSpans, ExportModesAreNamedByTheirDebugForms) {
  // Peer 1, counter 4, which the debug form prints counter first, as 4@1.
  const Frontiers at = Frontiers::from_id({1, 4});
  const std::vector<std::pair<ExportMode, std::string>> cases{
      {ExportSnapshot{}, "Snapshot"},
      {ExportUpdates{VersionVector{{1, 3}}}, "Updates { from: VersionVector({1: 3}) }"},
      {ExportUpdatesInRange{{IdSpan{1, 0, 5}, IdSpan{2, 1, 2}}},
       "UpdatesInRange { spans: [IdSpan { peer: 1, counter: 0..5 }, IdSpan { peer: 2, counter: 1..2 }] }"},
      {ExportShallowSnapshot{at}, "ShallowSnapshot(Frontiers([4@1]))"},
      {ExportStateOnly{}, "StateOnly(None)"},
      {ExportStateOnly{at}, "StateOnly(Some(Frontiers([4@1])))"},
      {ExportSnapshotAt{at}, "SnapshotAt { version: Frontiers([4@1]) }"},
  };
  for (const auto& [mode, form] : cases) EXPECT_EQ(debug_string(mode), form);
}

}  // namespace
}  // namespace kelm::document_spans_test
