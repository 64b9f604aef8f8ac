/*
 * Checks the OSC commands that change the show and the session by sending them through the fixture
 * and then reading the fake document directly. A write is judged by the stored JSON and by what
 * the document counted: show and session writes, unsaved marks and distributions. Cues appear in
 * two orders here: the document's own, which cues() exposes from 0, and the cue order in which OSC
 * addresses count from 1. Several commands touch both documents, so tests often look at doc.show
 * and doc.session after one send.
 */
#include "app/osc/document/tests/osc_fixture.hpp"

namespace wrenfold::osc {
namespace {

using testing::kCategoryLx;
using testing::kCategorySd;
using testing::kDefaultTimer;
using testing::kSecondTimer;
using testing::test_cue_id;

class OscWrites : public OscDocumentTest {
 protected:
  // Refers into the live show, so fetch it again after a write instead of keeping elements across
  // one.
  const boost::json::array& cues() const { return doc.show.at("cues").as_array(); }
  // Gives compact JSON text, so a string value comes with its quotes: cue number 1 reads as "1" in
  // quotes, and a cleared destination as null. A key the cue lacks makes at() throw.
  std::string cue_member(std::size_t index, std::string_view key) const {
    return json::to_compact_text(cues()[index].as_object().at(key));
  }
};

TEST_F(OscWrites, CueSetChangesTheAddressedCueOnlyAndIsDistributed) {
  // The body carries the id of cue 1 while the address names SD-2. The address decides, and the id
  // in the body neither redirects the write nor replaces the id of cue 2.
  send("/wrenfold/cue/name/SD-2/set", {S(R"({"id":")" + test_cue_id(1) + R"(","cueNumber":"2A"})")});
  EXPECT_EQ(last_status(), R"("success")");
  EXPECT_EQ(cue_member(0, "cueNumber"), R"("1")");
  EXPECT_EQ(cue_member(1, "cueNumber"), R"("2A")");
  EXPECT_EQ(cue_member(1, "id"), "\"" + test_cue_id(2) + "\"");
  EXPECT_EQ(doc.unsaved_marks, 1);
  // The session was not touched, so the show document alone is distributed.
  EXPECT_EQ(doc.distributions, std::vector<CrdtDocKind>{CrdtDocKind::Show});
  EXPECT_TRUE(sender.sent.empty());  // writes send nothing on success
}

TEST_F(OscWrites, FailingWritesChangeNothingAndAnswerNobody) {
  // Comparing the whole text afterwards also catches a write that was applied in part before it
  // failed.
  const std::string before = show_text();
  struct Case {
    std::string address;
    std::vector<OscArg> args;
    std::string error;
  };
  // An empty error means that some error must be reported but its wording is left open, as for the
  // cut-off JSON in the first case.
  const Case cases[] = {
      {"/wrenfold/cue/index/1/set", {S("{")}, ""},
      {"/wrenfold/cue/index/1/set", {S(R"({"cueNumber":5})")}, "cueNumber must be a string"},
      {"/wrenfold/cue/index/9/set", {S("{}")}, "Cue index 9 is out of range"},
      {"/wrenfold/cue/index/1/set-state", {S("{}")}, "state is required"},
      {"/wrenfold/timer/id/" + std::string(kDefaultTimer) + "/delete", {}, "The default timer cannot be deleted"},
      {"/wrenfold/timer/index/2/set", {S(R"({"runtime":5})")}, "runtime must be an object"},
      {"/wrenfold/timer/index/2/set-time", {S("{}")}, "timeMs is required"},
      {"/wrenfold/timer/index/2/set-state", {S("{}")}, "Unknown OSC request: /wrenfold/timer/index/2/set-state"},
      {"/wrenfold/selected-cues/delete", {I(1)}, "Expected 0 argument(s)"},
  };
  for (const auto& c : cases) {
    const auto sent = sender.sent.size();
    send(c.address, c.args);
    if (!c.error.empty()) EXPECT_EQ(last_error(), c.error) << c.address;
    EXPECT_NE(last_error(), "") << c.address;
    // A failed write sends the requester no error reply; the error is visible in the command's
    // status alone.
    EXPECT_EQ(sender.sent.size(), sent) << c.address;
  }
  EXPECT_EQ(show_text(), before);
  EXPECT_EQ(doc.show_writes + doc.session_writes, 0);
  EXPECT_EQ(doc.unsaved_marks, 0);
}

TEST_F(OscWrites, IdsWrittenThroughOscAreCanonical) {
  // Two other spellings of an id, one in braces with upper-case digits and one without hyphens.
  // Both must be stored in the form the constants use, since ids are compared as text elsewhere in
  // these tests.
  const std::string upper_sd = "{00000000-0000-4000-8000-0000000000C2}";
  const std::string upper_cue = "00000000000040008000000000000001";
  send("/wrenfold/cues/add", {S(R"({"cueNumber":"9","cueCategory":")" + upper_sd +
                                R"(","cueNotes":null,"cueDestination":{"cueId":")" + upper_cue +
                                R"("},"cuePosition":{"x":1,"y":2,"page":1},"cueDescription":"","cueExtensions":[],)"
                                R"("ignoredWarningTypes":[],"cueDestinationShape":"none","cueDestinationStrikethrough":false})")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  ASSERT_EQ(cues().size(), 4u);
  // Found by number rather than by position, so this part does not depend on where new cues are
  // put. The pointer leads into the show and is not used after the next write.
  const boost::json::object* found = nullptr;
  for (const auto& cue : cues())
    if (cue.at("cueNumber") == "9") found = &cue.as_object();
  ASSERT_NE(found, nullptr);
  const auto& added = *found;
  EXPECT_EQ(std::string(added.at("cueCategory").as_string()), kCategorySd);
  EXPECT_EQ(json::to_compact_text(added.at("cueDestination")), "{\"cueId\":\"" + test_cue_id(1) + "\"}");
  // Index 1 counts in cue order: the new cue, left of the others on their line (and listed last).
  send("/wrenfold/cue/index/1/set", {S(R"({"cueCategory":"00000000-0000-4000-8000-0000000000C2"})")});
  // Position 3 is the last of the four in document order, although the same cue was addressed as
  // index 1 in cue order.
  EXPECT_EQ(cue_member(3, "cueNumber"), R"("9")");
  EXPECT_EQ(cue_member(3, "cueCategory"), std::string("\"") + kCategorySd + "\"");
}

// The document lists its cues in the order they came and never re-sorts them: a moved cue keeps
// its container (a concurrent edit of it from elsewhere survives the merge), and new cues go last.
// Reads still answer in cue order.
TEST_F(OscWrites, MovedAndAddedCuesKeepTheDocumentsOrder) {
  // Lists the cue numbers in document order, each followed by a space, which is why the expected
  // strings end in one.
  auto ids = [&] {
    std::string out;
    for (const auto& cue : cues()) out += std::string(cue.at("cueNumber").as_string()) + " ";
    return out;
  };
  send("/wrenfold/cue/id/" + test_cue_id(3) + "/set", {S(R"({"cuePosition":{"x":10,"y":800,"page":1}})")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  EXPECT_EQ(ids(), "1 2 3 ");
  send("/wrenfold/cues/add", {S(R"({"cueNumber":"0","cueCategory":")" + std::string(kCategoryLx) +
                                R"(","cueNotes":null,"cueDestination":null,"cuePosition":{"x":0,"y":900,"page":1},)"
                                R"("cueDescription":"","cueExtensions":[],"ignoredWarningTypes":[]})")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  EXPECT_EQ(ids(), "1 2 3 0 ");
  send("/wrenfold/cues/get");
  // The JSON body follows the first "|". Were there none, npos + 1 would wrap to 0 and the whole
  // text would be parsed, which the next assertion then reports.
  const auto reply = json::parse_json_text(last_sent().substr(last_sent().find('|') + 1));
  ASSERT_TRUE(reply && reply->is_array()) << last_sent();
  std::string listed;
  for (const auto& entry : reply->as_array()) listed += std::string(entry.at("name").as_string()) + " ";
  // The cue at y 900 comes before the one at y 800, and both before the two that were not moved,
  // while the document still holds 1 2 3 0.
  EXPECT_EQ(listed, "LX-0 LX-3 LX-1 SD-2 ");
}

TEST_F(OscWrites, DeletingACueClearsItsSelectionsAndStandby) {
  // Both cues are selected so that the delete can be seen to take out one id and keep the other.
  send("/wrenfold/selected-cues/set/indexes", {I(1), I(2)});
  send("/wrenfold/cue/index/1/set-state", {S(R"({"state":"standby"})")});
  EXPECT_EQ(json::to_compact_text(doc.session.at("cueStandbyStates")), "{\"" + test_cue_id(1) + "\":\"standby\"}");
  send("/wrenfold/cue/name/LX-1/delete");
  EXPECT_EQ(last_status(), R"("success")");
  EXPECT_EQ(cues().size(), 2u);
  EXPECT_EQ(json::to_compact_text(doc.session.at("selectedCuesEditByUsername").at("ann")), "[\"" + test_cue_id(2) + "\"]");
  // The entry is keyed by cue id, so it has to go with the cue; the map itself remains, now empty.
  EXPECT_EQ(json::to_compact_text(doc.session.at("cueStandbyStates")), "{}");
}

TEST_F(OscWrites, CategoryDeleteFollowsItsCues) {
  // One string argument holds several names, separated by a comma and a space.
  send("/wrenfold/selected-cues/set/names", {S("LX-1, SD-2")});
  send("/wrenfold/cue-category/shorthand/LX/delete");
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  for (const auto& cue : cues()) EXPECT_NE(cue.at("cueCategory").as_string(), kCategoryLx);
  // Cue 1 belonged to the deleted category and has left the selection with it; cue 2, of the other
  // category, stays selected.
  EXPECT_EQ(json::to_compact_text(doc.session.at("selectedCuesEditByUsername").at("ann")), "[\"" + test_cue_id(2) + "\"]");
}

TEST_F(OscWrites, TimersWithRuntimes) {
  // One request feeds two documents: the timer's definition goes to the show's settings and its
  // runtime to the session, under the new timer's id.
  send("/wrenfold/timers/add", {S(R"({"name":"Act 1","color":"#123456","direction":"countUp","startingAt":0,"allowNegative":false,)"
                                  R"("runtime":{"running":true,"startTime":5,"stashedTime":1}})")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  const auto& timers = doc.show.at("settings").at("timers").as_array();
  ASSERT_EQ(timers.size(), 3u);
  // The request carries no id, so the one given to the timer is taken from the last row.
  const std::string new_id(timers.back().at("id").as_string());
  EXPECT_TRUE(doc.session.at("root").at("timers").at(new_id).at("running").as_bool());
  // %20 in the address stands for the space in "Act 1". The reply joins the two parts again, and
  // the times sent as 5 and 1 come back as 5.0 and 1.0.
  send("/wrenfold/timer/name/Act%201/get");
  EXPECT_NE(last_sent().find(R"("runtime":{"running":true,"startTime":5.0,"stashedTime":1.0})"), std::string::npos)
      << last_sent();
  send("/wrenfold/timer/name/Act%201/delete");
  EXPECT_EQ(doc.show.at("settings").at("timers").as_array().size(), 2u);
  // The runtime must go together with the definition, or the session would keep an entry for a
  // timer that no longer exists.
  EXPECT_FALSE(doc.session.at("root").at("timers").as_object().contains(new_id));
}

TEST_F(OscWrites, VisibilityWarningsAndDestinations) {
  send("/wrenfold/cue-category/name/Sound/set-visibility", {S("hidden")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  // Looks for the category's id paired with "hidden" anywhere in the show, without fixing where
  // visibility is stored.
  EXPECT_NE(show_text().find(std::string("\"") + kCategorySd + "\":\"hidden\""), std::string::npos);
  send("/wrenfold/warnings/set", {S(R"({"disabledWarningTypes":["obscuredCue"]})")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  send("/wrenfold/warnings/get");
  EXPECT_EQ(last_sent(), R"(/wrenfold/reply/warnings/get|{"disabledWarningTypes":["obscuredCue"]})");
  send("/wrenfold/network-destination/name/Desk/delete");
  EXPECT_TRUE(doc.show.at("settings").at("networkDestinations").as_array().empty());
}

TEST_F(OscWrites, DeletingTheSelectedCues) {
  // Cue 3 points at cue 1; deleting the selection {1} clears that destination.
  send("/wrenfold/cue/index/3/set", {S(R"({"cueDestination":{"cueId":")" + test_cue_id(1) + R"("}})")});
  send("/wrenfold/selected-cues/set/ids", {S(test_cue_id(1))});
  // The writes above may have marked the show already, so the delete is measured against this
  // count.
  const int marks = doc.unsaved_marks;
  send("/wrenfold/selected-cues/delete");
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  ASSERT_EQ(cues().size(), 2u);
  // With cue 1 gone, the former cue 3 has moved from position 2 to position 1.
  EXPECT_EQ(cue_member(1, "cueDestination"), "null");
  EXPECT_EQ(json::to_compact_text(doc.session.at("selectedCuesEditByUsername").at("ann")), "[]");
  EXPECT_EQ(json::to_compact_text(doc.session.at("selectedCuesPerformanceByUsername").at("ann")), "[]");
  // Removing the cue and clearing the reference to it count as one change, with a single mark.
  EXPECT_EQ(doc.unsaved_marks, marks + 1);
  // An empty selection deletes nothing and leaves the saved flag alone.
  send("/wrenfold/selected-cues/delete");
  EXPECT_EQ(doc.unsaved_marks, marks + 1);
  EXPECT_EQ(cues().size(), 2u);
}

TEST_F(OscWrites, AWriteThatReachedTheShowIsMarkedAndDistributedEvenWhenTheSessionFails) {
  // Makes the session refuse its write. The delete writes the show first, so by then the cue is
  // already gone from it.
  doc.fail_session_writes = 1;
  send("/wrenfold/cue/index/1/delete");
  EXPECT_EQ(last_error(), "session document refused the write");
  EXPECT_EQ(cues().size(), 2u);
  // The command reports an error, but the show did change: without the mark the change could go
  // unsaved, and without the distribution the other holders of the show would not hear of it.
  EXPECT_EQ(doc.unsaved_marks, 1);
  EXPECT_EQ(doc.distributions, std::vector<CrdtDocKind>{CrdtDocKind::Show});
}

TEST_F(OscWrites, RepairRunsOnTheWrittenShow) {
  // A timer row naming no timer is pointed at the default timer by the reference repair.
  send("/wrenfold/cue/index/1/set",
       {S(R"({"cueExtensions":[{"timer":{"timerId":"00000000-0000-4000-8000-0000000000ee","command":"start"}}]})")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  EXPECT_TRUE(doc.logged("Repaired show file references after an OSC write."));
  EXPECT_NE(cue_member(0, "cueExtensions").find(std::string(R"("timerId":")") + kDefaultTimer + "\""), std::string::npos)
      << cue_member(0, "cueExtensions");
  EXPECT_EQ(doc.show.at("root").at("defaultUsername").as_string(), "ann");
  // The repair is part of the same write: the show is stored once, with the timer reference
  // already corrected.
  EXPECT_EQ(doc.show_writes, 1);
}

}  // namespace
}  // namespace wrenfold::osc
