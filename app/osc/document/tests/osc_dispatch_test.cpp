/*
 * Feeds OSC messages and bundles straight into an OscExtension and checks where the results
 * surface: replies recorded by `sender`, the message log, events emitted on the fake document, and
 * the show and session data. Effects are visible as soon as `send` returns, so expectations follow
 * it directly. State carries over within a test, and last_sent, last_status and last_error look at
 * the newest entry only, which makes the order of sends significant.
 */
#include <algorithm>

#include "app/osc/document/tests/osc_fixture.hpp"

namespace wrenfold::osc {
namespace {

using testing::kCategoryLx;
using testing::kCategorySd;
using testing::test_cue_id;

class OscDispatch : public OscDocumentTest {};

TEST_F(OscDispatch, TestAddressEmitsTheMessageAndIsLogged) {
  send("/wrenfold/test", {I(3)});
  const auto messages = doc.events_named("Message");
  ASSERT_EQ(messages.size(), 1u);
  // The event text names the argument's type ("Int 3"), while the log entry below holds the bare
  // value after the address ("/wrenfold/test 3").
  EXPECT_EQ(messages[0].payload.as_string(), "Test OSC message received: 1 argument(s): Int 3");
  const auto log = osc.message_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(json::to_compact_text(log[0]),
            R"({"message":"/wrenfold/test 3","sourceAddress":"192.168.1.20:9000","timestamp":1700000000000,"status":"success"})");
  EXPECT_EQ(doc.events_named("osc_log_message").size(), 1u);
  send("/wrenfold/test");
  EXPECT_EQ(doc.events_named("Message").back().payload.as_string(), "Test OSC message received: no arguments");
}

TEST_F(OscDispatch, ReadsAnswerOnTheMirroredAddress) {
  send("/wrenfold/cues/get");
  // The reply goes to the endpoint the request came from, address and port alike.
  EXPECT_EQ(sender.sent.back().target, client);
  // last_sent joins the address and the string arguments with "|", so this also shows that the
  // whole JSON list travels as one string argument.
  EXPECT_EQ(last_sent(), std::string("/wrenfold/reply/cues/get|[") + R"({"id":")" + test_cue_id(1) + R"(","name":"LX-1"},)" +
                             R"({"id":")" + test_cue_id(2) + R"(","name":"SD-2"},)" + R"({"id":")" + test_cue_id(3) +
                             R"(","name":"LX-3"}])");
  send("/wrenfold/timer/index/1/get");
  EXPECT_EQ(last_sent(), "/wrenfold/reply/timer/index/1/get|"
                         R"({"definition":{"id":"00000000-0000-4000-8000-000000000001","name":"Show","color":"#7033FF",)"
                         R"("direction":"countUp","startingAt":0,"allowNegative":false},)"
                         R"("runtime":{"running":false,"startTime":0,"stashedTime":0}})");
  send("/wrenfold/warnings/get");
  EXPECT_EQ(last_sent(), R"(/wrenfold/reply/warnings/get|{"disabledWarningTypes":[]})");
  // A rejected read answers on /wrenfold/error instead of the mirrored address, so a client has to
  // listen on both.
  send("/wrenfold/cues/get", {I(1)});
  EXPECT_EQ(last_sent(), "/wrenfold/error|Expected 0 argument(s)");
  send("/wrenfold/selected-cues/ids/x/get");
  EXPECT_EQ(last_sent(), "/wrenfold/error|Item references are not supported for this resource: /wrenfold/selected-cues/ids/x/get");
  send("/wrenfold/cue/name/LX-9/get");
  EXPECT_EQ(last_sent(), "/wrenfold/error|Cue \"LX-9\" was not found");
}

TEST_F(OscDispatch, ReadsAndIndicesFollowCueOrderNotTheDocumentsList) {
  // Cue n at y 700 - 100 n (cue 1 on top); the document lists them the other way round.
  auto& cues = doc.show.as_object()["cues"].as_array();
  // Gives the cues y 600, 500 and 400, with the highest y first in cue order. to_number accepts
  // integer and floating-point JSON numbers, where as_double would throw on an integer.
  for (auto& cue : cues) {
    auto& position = cue.as_object()["cuePosition"].as_object();
    position["y"] = 700 - 100 * position["y"].to_number<double>();
  }
  // The list now runs 3, 2, 1 while cue order stays 1, 2, 3, so an answer taken from list order
  // would fail below.
  std::reverse(cues.begin(), cues.end());
  send("/wrenfold/cues/get");
  EXPECT_EQ(last_sent(), std::string("/wrenfold/reply/cues/get|[") + R"({"id":")" + test_cue_id(1) + R"(","name":"LX-1"},)" +
                             R"({"id":")" + test_cue_id(2) + R"(","name":"SD-2"},)" + R"({"id":")" + test_cue_id(3) +
                             R"(","name":"LX-3"}])");
  send("/wrenfold/cue/index/1/get");
  EXPECT_NE(last_sent().find(R"("id":")" + test_cue_id(1) + "\""), std::string::npos) << last_sent();
  // A write that names a cue by index takes the same count: the first in cue order is deleted.
  send("/wrenfold/cue/index/1/delete");
  std::vector<std::string> left;
  // show_member returns a copy, which must be kept in a named value: as_array() refers into it
  // while the loop runs.
  const boost::json::value remaining = show_member("cues");
  for (const auto& cue : remaining.as_array()) left.emplace_back(cue.at("id").as_string());
  // The survivors keep their list order, 3 then 2. Had index 1 meant the first list entry, cue 3
  // would be gone and 2, 1 would remain.
  EXPECT_EQ(left, (std::vector<std::string>{test_cue_id(3), test_cue_id(2)}));
}

TEST_F(OscDispatch, UnknownAndIgnoredAddresses) {
  send("/wrenfold/nonsense/get");
  EXPECT_EQ(last_sent(), "/wrenfold/error|Unknown OSC API address: /wrenfold/nonsense/get");
  EXPECT_EQ(last_error(), "Unknown OSC API address: /wrenfold/nonsense/get");
  // Counted after the failed read, which did send an error. The next three messages must leave the
  // count unchanged: an unknown address that is not a read is reported in the log only.
  const auto sent = sender.sent.size();
  send("/wrenfold/nonsense");
  EXPECT_EQ(last_error(), "Unknown OSC API address: /wrenfold/nonsense");
  send("/wrenfold");
  EXPECT_EQ(last_status(), R"("ignored")");
  // Matching is case-sensitive here: the lower-case address is answered in the version test, but
  // this one is ignored and draws no error.
  send("/WRENFOLD/VERSION");
  EXPECT_EQ(last_status(), R"("ignored")");
  EXPECT_EQ(sender.sent.size(), sent);
  // The resource is known but has no such action, which gives "Unknown OSC request" instead of
  // "Unknown OSC API address".
  send("/wrenfold/cue/index/1/add");
  EXPECT_EQ(last_error(), "Unknown OSC request: /wrenfold/cue/index/1/add");
}

TEST_F(OscDispatch, VersionAndBundlesInOrder) {
  send("/wrenfold/version", {I(1)});
  EXPECT_EQ(last_sent(), "/wrenfold/error|Expected 0 argument(s)");
  send("/wrenfold/version");
  // The version comes back on the request's own address, without the /reply/ part that other reads
  // use.
  EXPECT_EQ(last_sent(), "/wrenfold/version|" WF_APP_VERSION);

  osc.clear_message_log();
  auto m = [](std::string a) { return OscPacket{OscMessage{std::move(a), {}}}; };
  // The inner bundle sits between two messages, so the expected log order shows that it is
  // unpacked in place, before /wrenfold/redo is handled.
  OscPacket packet{OscBundle{{0, 1}, {m("/wrenfold/go"), OscPacket{OscBundle{{0, 1}, {m("/wrenfold/back"), m("/wrenfold/undo")}}},
                                      m("/wrenfold/redo")}}};
  // Taken after the clear, because clearing the log emits an osc_log_message event of its own and
  // would upset the count of four.
  const auto before = doc.events_named("osc_log_message").size();
  osc.handle_packet(packet, client);
  std::vector<std::string> order;
  for (const auto& e : osc.message_log()) order.emplace_back(e.as_object().at("message").as_string());
  EXPECT_EQ(order, (std::vector<std::string>{"/wrenfold/go", "/wrenfold/back", "/wrenfold/undo", "/wrenfold/redo"}));
  EXPECT_EQ(doc.events_named("osc_log_message").size(), before + 4);
  // A bundle without elements adds no log entry.
  osc.handle_packet(OscPacket{OscBundle{}}, client);
  EXPECT_EQ(osc.message_log().size(), 4u);
}

TEST_F(OscDispatch, UiBehavioursGoToThePdfWindowOrTheMobileWindow) {
  send("/wrenfold/go");
  auto ui = doc.events_named("osc_ui_behavior");
  ASSERT_EQ(ui.size(), 1u);
  EXPECT_EQ(ui[0].target, "MobileMain");
  // Simulates an open PDF window; from here on the behaviour targets it instead of MobileMain.
  doc.windows.insert("Document:1-Pdf");
  send("/wrenfold/page/down", {I(2)});
  ui = doc.events_named("osc_ui_behavior");
  EXPECT_EQ(ui.back().target, "Document:1-Pdf");
  EXPECT_EQ(json::to_compact_text(ui.back().payload), R"({"behavior":"nextPage","steps":2})");
  EXPECT_EQ(last_status(), R"("success")");
  doc.fail_window_emit = true;
  send("/wrenfold/go");
  // The logged status stays general, while the reason given by the window goes to the document's
  // own log.
  EXPECT_EQ(last_error(), "Could not dispatch OSC UI behaviour");
  EXPECT_TRUE(doc.logged("Failed to dispatch OSC UI behaviour: window is closing"));
}

TEST_F(OscDispatch, TheLogKeepsTheLastTwenty) {
  for (int i = 0; i < 25; ++i) send("/wrenfold/test", {I(i)});
  const auto log = osc.message_log();
  ASSERT_EQ(log.size(), 20u);
  // Messages 0 to 24 were sent and the oldest five dropped, so the log runs from 5 to 24.
  EXPECT_EQ(log.front().as_object().at("message").as_string(), "/wrenfold/test 5");
  // The event carries the whole log and not just the new entry, so a listener can replace its
  // list.
  EXPECT_EQ(doc.events_named("osc_log_message").back().payload.as_array().size(), 20u);
  osc.clear_message_log();
  EXPECT_TRUE(osc.message_log().empty());
  EXPECT_TRUE(doc.events_named("osc_log_message").back().payload.as_array().empty());
}

TEST_F(OscDispatch, ModeAndViewChangeTheUsersSettings) {
  struct Case {
    std::string address;
    std::vector<OscArg> args;
    // Expected showViewMode if the command succeeds, otherwise the expected error text; the loop
    // picks by last_status.
    std::string mode_or_error;
  };
  const std::string invalid =
      "Invalid mode. Must be 0 (edit mode), 1 (performance mode), 2 (customize view mode), or \"edit\", "
      "\"performance\", or \"customize\"";
  // Mode names match regardless of case, spaces and hyphens, a float 1.0 counts as 1, and
  // /mode/customize succeeds despite its argument 9. The rows share one show, so each successful
  // row after the first expects a different mode from the one before; a command that changed
  // nothing would be caught.
  const Case cases[] = {
      {"/wrenfold/mode", {S("Performance Mode")}, "performanceMode"},
      {"/wrenfold/mode", {S("edit-mode")}, "editMode"},
      {"/wrenfold/mode", {OscArg{1.0f}}, "performanceMode"},
      {"/wrenfold/mode", {S("EDITMODE")}, "editMode"},
      {"/wrenfold/mode/customize", {I(9)}, "customizeViewMode"},
      {"/wrenfold/mode", {I(3)}, invalid},
      {"/wrenfold/mode", {S("view")}, invalid},
      {"/wrenfold/mode", {}, "Expected 1 argument(s)"},
  };
  for (const auto& c : cases) {
    send(c.address, c.args);
    const auto& view = doc.show.at("userSettingsByUsername").at("ann").at("viewSettings");
    EXPECT_EQ(last_status() == R"("success")" ? std::string(view.at("showViewMode").as_string()) : last_error(),
              c.mode_or_error)
        << c.address;
  }
  auto window = [&] { return std::string(doc.show.at("userSettingsByUsername").at("ann").at("viewSettings").at("currentWindow").as_string()); };
  send("/wrenfold/view/next");
  EXPECT_EQ(window(), "table");
  send("/wrenfold/view", {S("PDF")});
  EXPECT_EQ(window(), "pdf");
  // Case is ignored for view names, but a leading space is not trimmed and makes the name invalid.
  send("/wrenfold/view", {S(" pdf")});
  EXPECT_EQ(last_error(), "View must be 0 (PDF view), 1 (table view), \"pdf\", or \"table\"");
  // View settings live in the show, so changing them marks the document unsaved and distributes
  // the Show document.
  EXPECT_GT(doc.unsaved_marks, 0);
  EXPECT_EQ(doc.distributions.back(), CrdtDocKind::Show);
}

TEST_F(OscDispatch, TimerControls) {
  // Indices count from 1, so 2 starts the second timer and 0 is refused below.
  send("/wrenfold/timer/start/index", {I(2)});
  EXPECT_EQ(last_status(), R"("success")");
  const auto& timers = doc.session.at("root").at("timers");
  EXPECT_TRUE(timers.at(testing::kSecondTimer).at("running").as_bool());
  // Running timers belong to the session: starting one distributes the Session document once and
  // leaves the show's saved state alone.
  EXPECT_EQ(doc.unsaved_marks, 0);
  EXPECT_EQ(doc.distributions, std::vector<CrdtDocKind>{CrdtDocKind::Session});
  send("/wrenfold/timer/start/index", {I(0)});
  EXPECT_EQ(last_error(), "Timer index must be a positive integer (1-based)");
  send("/wrenfold/timer/start");
  EXPECT_EQ(last_error(), "Timer reference is required");
  send("/wrenfold/timer/stop", {S("second")});
  // Looks the timer up again from the session root, so the check does not rely on the earlier
  // reference surviving the commands in between.
  EXPECT_FALSE(doc.session.at("root").at("timers").at(testing::kSecondTimer).at("running").as_bool());
}

}  // namespace
}  // namespace wrenfold::osc
