// Which trace spans the engine's operations open: for each operation of a table, every span that
// opens during it, as the chain of spans an event emitted at that moment would carry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelm/core/diagnostics.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/encoding/checksum.hpp"

namespace kelm::trace_spans_test {
namespace {

// Each opening as "outer{field=value ...} > inner{...}", the new span last.
struct Openings {
  // One entry per span, in the order they open. It is declared before the hooks below because the
  // observer writes to it as soon as it is installed.
  std::vector<std::string> lines;
  // Each setter returns what it replaces, which is kept for the destructor. The events themselves
  // are ignored, as only the openings matter here.
  DiagnosticSink previous_sink = set_diagnostic_sink([](const DiagnosticEvent&) {});
  DiagnosticSpanObserver previous_observer =
      set_diagnostic_span_observer([this](const std::vector<DiagnosticSpanRecord>& spans) {
        std::string line;
        // The spans come outermost first, so an apply_diff opened during a checkout reads
        // "checkout{} > apply_diff{}".
        for (const DiagnosticSpanRecord& s : spans) {
          if (!line.empty()) line += " > ";
          line += std::string(s.name) + "{";
          for (std::size_t i = 0; i < s.fields.size(); ++i) {
            // A space goes before every field but the first, as in "insert_change{id=0@1
            // lamport=0}". A span without fields keeps its empty braces.
            line += (i ? " " : "") + std::string(s.fields[i].first) + "=" + s.fields[i].second;
          }
          line += "}";
        }
        lines.push_back(line);
      });
  // Puts back both hooks in the reverse order of their installation, also when a failed assertion
  // leaves the test early. Otherwise later tests would call into a destroyed object.
  ~Openings() {
    set_diagnostic_span_observer(std::move(previous_observer));
    set_diagnostic_sink(std::move(previous_sink));
  }
};

// Two pushes in one transaction, so in a fresh document they take counters 0 and 1. The ids,
// version vectors and frontiers in the table count on this.
base::Result<void, KelmError> push_two(KelmDoc& doc) {
  return doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
    MovableListHandler order = doc.get_movable_list("order");
    WF_TRY_VOID(order.push(&t, KelmValue::string("LX 1")));
    return order.push(&t, KelmValue::string("SQ 2"));
  });
}

// Takes "LX 1" from index 0 to index 1, behind "SQ 2". After push_two it is the op with counter 2.
base::Result<void, KelmError> move_first_last(KelmDoc& doc) {
  return doc.edit([&](Transaction& t) { return doc.get_movable_list("order").mov(&t, 0, 1); });
}

// One operation and the full list of spans it opens. A span too many, one missing or one out of
// order fails the row.
struct Case {
  const char* name;
  // Brings the document to the state the operation starts from. The observer is not installed yet,
  // so its spans are not recorded.
  std::function<void(KelmDoc& doc)> prepare;  // runs unheard
  std::function<void(KelmDoc& doc)> operation;
  std::vector<std::string> opened;
};

TEST(TraceSpans, OperationsOpenTheirSpans) {
  // The move made by move_first_last in a document of peer 1. Ids print as counter@peer, so 0@1 is
  // the first push, whose place in the list the move gives up.
  const std::string kMove = "move_item{op_id=IdFull { peer: 1, lamport: 2, counter: 2 } deleted_id=0@1 from_pos=0 to_pos=1}";
  const std::string kOrder = "CalcDiff{id=Root(\"order\" MovableList)}";
  // A version vector holds the number of ops per peer: {1: 3} is two pushes and the move, {1: 2}
  // the pushes alone. Going back undoes exactly the move.
  const std::string kBack = "DiffCalc{before=VersionVector({1: 3}) after=VersionVector({1: 2})}";
  const std::string kForth = "DiffCalc{before=VersionVector({1: 2}) after=VersionVector({1: 3})}";
  // Creating the tree node is a single op, so going back to the empty version starts from {1: 1}.
  const std::string kUnmade = "DiffCalc{before=VersionVector({1: 1}) after=VersionVector({})}";
  const std::string kOutline = "CalcDiff{id=Root(\"outline\" Tree)}";
  const std::string kOnOrder = "apply diff on{container_id=Root(\"order\" MovableList)}";
  // "LX 1 GO" has seven characters and each takes a counter of its own, hence {1: 7}.
  const std::string kUntyped = "DiffCalc{before=VersionVector({1: 7}) after=VersionVector({})}";
  const std::string kScript = "CalcDiff{id=Root(\"script\" Text)}";
  const std::string kOnScript = "apply diff on{container_id=Root(\"script\" Text)}";
  // Common start of what opens inside the import once the pending edits are committed. It names
  // peer 1, the importing document, while the imported ids name peer 7.
  const std::string kIn = "import{peer=1} > _import_with_input{} > ";
  const std::string kCommit = "_commit{take_events_for_caller=true}";
  // Frontiers([1@1]) is the second push, the version that both calls of the quiet checkout ask
  // for.
  const std::string kQuiet = "_checkout_without_emitting{frontiers=Frontiers([1@1]) to_shrink_frontiers=false to_commit_then_renew=false}";
  // Another peer than the documents of the table, so an id ending in @7 in the expected spans can
  // only come from the import.
  KelmDoc source(7);
  ASSERT_TRUE(push_two(source).ok());
  // Taken before the move, so it holds the two pushes only.
  const Bytes first = *source.export_blob(ExportSnapshot{});
  // Marks that same point, {7: 2}, so that the second export contains just the move.
  const VersionVector held = source.oplog_vv();
  ASSERT_TRUE(move_first_last(source).ok());
  const Bytes second = *source.export_blob(ExportUpdates{held});
  // The rows reach first and second by reference, so both have to live until the loop below has
  // finished.
  const std::vector<Case> cases = {
      {"a local commit", [](KelmDoc&) {}, [](KelmDoc& doc) { ASSERT_TRUE(push_two(doc).ok()); },
       // Each op reaches the list's state as it is made, before the change is committed.
       // The edit takes the events for itself; the finished transaction is dropped after it.
       {"apply_local_op{}", "apply_local_op{}", kCommit, kCommit + " > insert_new_change{id=0@1 lamport=0 deps=Frontiers([])}",
        kCommit + " > insert_new_change{id=0@1 lamport=0 deps=Frontiers([])} > handle_new_change{}",
        kCommit + " > insert_new_change{id=0@1 lamport=0 deps=Frontiers([])} > change_store insert_change{id=0@1}", "drop{}"}},
      {"an import of a change over one held",
       [&](KelmDoc& doc) { ASSERT_TRUE(doc.import(first).ok()); },
       [&](KelmDoc& doc) { ASSERT_TRUE(doc.import(second).ok()); },
       // An import and a checkout commit what is pending first, the import inside its own span.
       {"import{peer=1}", "import{peer=1} > commit_internal{}", "import{peer=1} > _import_with_input{}",
        kIn + "insert_new_change{id=2@7 lamport=2 deps=Frontiers([1@7])}",
        kIn + "insert_new_change{id=2@7 lamport=2 deps=Frontiers([1@7])} > handle_new_change{}",
        kIn + "insert_new_change{id=2@7 lamport=2 deps=Frontiers([1@7])} > change_store insert_change{id=2@7}",
        kIn + "DiffCalc{before=VersionVector({7: 2}) after=VersionVector({7: 3})}",
        kIn + "DiffCalc{before=VersionVector({7: 2}) after=VersionVector({7: 3})} > move_item{op_id=IdFull { peer: 7, "
        "lamport: 2, counter: 2 } deleted_id=0@7 from_pos=0 to_pos=1}",
        kIn + "DiffCalc{before=VersionVector({7: 2}) after=VersionVector({7: 3})} > " + kOrder,
        kIn + "DiffCalc{before=VersionVector({7: 2}) after=VersionVector({7: 3})} > " + kOrder + " > calculate_diff{}",
        kIn + "apply_diff{}", kIn + "apply_diff{} > " + kOnOrder,
        kIn + "apply_diff{} > " + kOnOrder + " > apply_diff_and_convert{}"}},
      {"a checkout back over a move",
       [](KelmDoc& doc) {
         // Pushing and moving in separate edits gives the move a change of its own, after the
         // second push.
         ASSERT_TRUE(push_two(doc).ok());
         ASSERT_TRUE(move_first_last(doc).ok());
       },
       [](KelmDoc& doc) { ASSERT_TRUE(doc.checkout(Frontiers{ID{1, 1}}).ok()); },
       // The move is replayed once by the walk back and once by the list's own diff.
       {"commit_internal{}", "checkout{}", "checkout{} > " + kBack, "checkout{} > " + kBack + " > " + kMove,
        "checkout{} > " + kBack + " > " + kOrder, "checkout{} > " + kBack + " > " + kOrder + " > calculate_diff{}",
        "checkout{} > " + kBack + " > " + kOrder + " > calculate_diff{} > " + kMove, "checkout{} > apply_diff{}",
        "checkout{} > apply_diff{} > " + kOnOrder, "checkout{} > apply_diff{} > " + kOnOrder + " > apply_diff_and_convert{}"}},
      {"a return to the latest version over a move",
       [](KelmDoc& doc) {
         ASSERT_TRUE(push_two(doc).ok());
         ASSERT_TRUE(move_first_last(doc).ok());
         // Leaves the document at {1: 2} before anything is recorded, so the operation itself only
         // has the way forward over the move.
         ASSERT_TRUE(doc.checkout(Frontiers{ID{1, 1}}).ok());
       },
       [](KelmDoc& doc) { ASSERT_TRUE(doc.checkout_to_latest().ok()); },
       {"commit_internal{}", "CheckoutToLatest{peer=1}", "CheckoutToLatest{peer=1} > " + kForth,
        "CheckoutToLatest{peer=1} > " + kForth + " > " + kMove, "CheckoutToLatest{peer=1} > " + kForth + " > " + kOrder,
        // Forward, the walk's move is the list's own: it is not replayed again.
        "CheckoutToLatest{peer=1} > " + kForth + " > " + kOrder + " > calculate_diff{}", "CheckoutToLatest{peer=1} > apply_diff{}",
        "CheckoutToLatest{peer=1} > apply_diff{} > " + kOnOrder,
        "CheckoutToLatest{peer=1} > apply_diff{} > " + kOnOrder + " > apply_diff_and_convert{}"}},
      {"a checkout back over a tree node's creation",
       [](KelmDoc& doc) {
         // Makes one node under the root, the only op of this document. The checkout to empty
         // frontiers then takes it away again.
         ASSERT_TRUE(doc.edit([&](Transaction& t) -> base::Result<void, KelmError> {
                          WF_TRY_VOID(doc.get_tree("outline").create(&t, TreeParentId::root(), 0));
                          return {};
                        }).ok());
       },
       [](KelmDoc& doc) { ASSERT_TRUE(doc.checkout(Frontiers{}).ok()); },
       {"commit_internal{}", "checkout{}", "checkout{} > " + kUnmade, "checkout{} > " + kUnmade + " > " + kOutline,
        "checkout{} > " + kUnmade + " > " + kOutline + " > checkout_diff{}", "checkout{} > apply_diff{}",
        "checkout{} > apply_diff{} > apply diff on{container_id=Root(\"outline\" Tree)}"}},
      {"a checkout back over a text insertion",
       [](KelmDoc& doc) {
         // The state is changed by draining entities 0 to 7, one for each character. Unlike the
         // lists, the text opens no calculate_diff span below its CalcDiff.
         ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_text("script").insert(&t, 0, "LX 1 GO"); }).ok());
       },
       [](KelmDoc& doc) { ASSERT_TRUE(doc.checkout(Frontiers{}).ok()); },
       {"commit_internal{}", "checkout{}", "checkout{} > " + kUntyped, "checkout{} > " + kUntyped + " > " + kScript,
        "checkout{} > apply_diff{}", "checkout{} > apply_diff{} > " + kOnScript,
        "checkout{} > apply_diff{} > " + kOnScript + " > drain_by_entity_index{pos=0 len=7}"}},
      {"a local text deletion",
       [](KelmDoc& doc) {
         // Uses counters 0 to 6, which is why the deletion's change starts at 7@1 with lamport 7
         // and depends on 6@1.
         ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_text("script").insert(&t, 0, "LX 1 GO"); }).ok());
       },
       [](KelmDoc& doc) {
         // Removes " 1 " and leaves "LXGO". A text edit opens no apply_local_op, so the span of
         // the delete call is directly followed by the commit.
         ASSERT_TRUE(doc.edit([&](Transaction& t) { return doc.get_text("script").delete_range(&t, 2, 3); }).ok());
       },
       {"delete{message=pos=2 len=3}", kCommit, kCommit + " > insert_new_change{id=7@1 lamport=7 deps=Frontiers([6@1])}",
        kCommit + " > insert_new_change{id=7@1 lamport=7 deps=Frontiers([6@1])} > handle_new_change{}",
        kCommit + " > insert_new_change{id=7@1 lamport=7 deps=Frontiers([6@1])} > change_store insert_change{id=7@1}",
        "drop{}"}},
      {"a local insertion into a movable list", [](KelmDoc&) {},
       [](KelmDoc& doc) {
         // An insertion at an index opens insert_with_txn around its apply_local_op, while the
         // pushes of the first row open apply_local_op on its own.
         ASSERT_TRUE(doc.edit([&](Transaction& t) {
                          return doc.get_movable_list("order").insert(&t, 0, KelmValue::string("LX 1"));
                        }).ok());
       },
       {"insert_with_txn{}", "insert_with_txn{} > apply_local_op{}", kCommit,
        kCommit + " > insert_new_change{id=0@1 lamport=0 deps=Frontiers([])}",
        kCommit + " > insert_new_change{id=0@1 lamport=0 deps=Frontiers([])} > handle_new_change{}",
        kCommit + " > insert_new_change{id=0@1 lamport=0 deps=Frontiers([])} > change_store insert_change{id=0@1}",
        "drop{}"}},
      {"a quiet checkout back over a move, then one where the state stands",
       [](KelmDoc& doc) {
         ASSERT_TRUE(push_two(doc).ok());
         ASSERT_TRUE(move_first_last(doc).ok());
       },
       [](KelmDoc& doc) {
         // Goes back over the move and opens the same inner spans as the ordinary checkout of the
         // earlier row, below another outer one.
         ASSERT_TRUE(doc.checkout_frontiers_quiet(Frontiers{ID{1, 1}}, false).ok());
         // The document already stands at this version, so only commit_internal opens. The pending
         // edits are committed before the versions are compared.
         ASSERT_TRUE(doc.checkout_frontiers_quiet(Frontiers{ID{1, 1}}, false).ok());
       },
       {"commit_internal{}", kQuiet, kQuiet + " > " + kBack, kQuiet + " > " + kBack + " > " + kMove,
        kQuiet + " > " + kBack + " > " + kOrder, kQuiet + " > " + kBack + " > " + kOrder + " > calculate_diff{}",
        kQuiet + " > " + kBack + " > " + kOrder + " > calculate_diff{} > " + kMove, kQuiet + " > apply_diff{}",
        kQuiet + " > apply_diff{} > " + kOnOrder, kQuiet + " > apply_diff{} > " + kOnOrder + " > apply_diff_and_convert{}",
        "commit_internal{}"}},
  };
  for (const Case& c : cases) {
    // Peer 1 in every row, to match the ids written into the expected strings.
    KelmDoc doc(1);
    c.prepare(doc);
    // Must come after prepare, whose spans do not belong to the row, and after the document, so
    // that the hooks are removed before the document goes away.
    Openings openings;
    c.operation(doc);
    EXPECT_EQ(openings.lines, c.opened) << c.name;
  }
}

// Only the old updates form is traced as "Import updates ", under the importing document's peer.
TEST(TraceSpans, AnOutdatedUpdatesImportOpensItsSpanUnderTheDocumentsPeer) {
  // Differs from the importing peer 3 below, so the test shows whose id the span carries.
  KelmDoc source(7);
  ASSERT_TRUE(push_two(source).ok());
  const Bytes updates = *source.export_blob(ExportUpdates{});
  // Makes a copy of the blob that claims another encoding mode and is otherwise well formed.
  auto in_mode = [&](std::uint8_t mode) {
    Bytes blob = updates;
    // The mode takes bytes 20 and 21, high byte first: mode 1 is written as 0, 1.
    blob[20] = 0;
    blob[21] = mode;
    // The checksum covers everything from byte 20 on, the mode included, so it has to be computed
    // after the mode is written. With the old digest the import could be refused for the checksum
    // and not for the mode.
    const auto digest = md5(BytesView(blob).subspan(20));
    // The 16 bytes of the digest fill bytes 4 to 19 and end just before the mode.
    std::copy(digest.begin(), digest.end(), blob.begin() + 4);
    return blob;
  };
  const std::string kIn = "import{peer=3} > _import_with_input{}";
  // Both modes are refused with the same error. They differ only in the last span, which opens for
  // mode 1 alone. The name of that span ends in a space, hence the gap before its brace.
  const std::pair<std::uint8_t, std::vector<std::string>> cases[] = {
      {1, {"import{peer=3}", "import{peer=3} > commit_internal{}", kIn, kIn + " > Import updates {peer=3}"}},
      {2, {"import{peer=3}", "import{peer=3} > commit_internal{}", kIn}},
  };
  for (const auto& [mode, opened] : cases) {
    KelmDoc doc(3);
    Openings openings;
    // The result is kept and checked afterwards, because the spans opened before the refusal are
    // what the test is about.
    auto status = doc.import(in_mode(mode));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind(), KelmErrorKind::ImportUnsupportedEncodingMode);
    // Converted to int because a uint8_t would be printed as a character.
    EXPECT_EQ(openings.lines, opened) << int(mode);
  }
}

}  // namespace
}  // namespace kelm::trace_spans_test
