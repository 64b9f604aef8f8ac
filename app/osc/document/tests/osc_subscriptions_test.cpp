/*
 * Drives the OSC subscription commands end to end: a test sends addresses as a client would, the
 * command runs against an in-process document, and the messages it causes pile up in sender.sent.
 * Expectations are then read from that record, split by target endpoint, and from the extension's
 * own subscription table. Rounds of updates run as part of a successful write, and two tests also
 * start them by hand with notify_subscriptions(). Since the record keeps growing within a test,
 * later checks work with counts taken earlier or with positions from its start.
 */
#include <set>

#include "app/osc/document/tests/osc_fixture.hpp"

namespace wrenfold::osc {
namespace {

using testing::SentMessage;
using testing::test_cue_id;

class OscSubscriptions : public OscDocumentTest {
 protected:
  // Returns copies in the order of sending, so index 0 is the first message that endpoint got. A
  // result does not grow with later sends; call it again after each one.
  std::vector<SentMessage> sent_to(const OscEndpoint& target) const {
    std::vector<SentMessage> out;
    for (const auto& s : sender.sent)
      if (s.target == target) out.push_back(s);
    return out;
  }
  // Joins address and arguments with "|", as in "/wrenfold/reply/unsubscribe|mine". An argument
  // that is not a string makes std::get throw, so use it on string-only messages.
  static std::string text_of(const SentMessage& m) {
    std::string out = m.message.address;
    for (const auto& a : m.message.args) out += "|" + std::get<std::string>(a.value);
    return out;
  }
  OscEndpoint desk{boost::asio::ip::make_address("127.0.0.1"), 9};  // the show's destination "Desk"
};

TEST_F(OscSubscriptions, FirstValueToSubscriberAndDestinationThenUpdatesToTheDestination) {
  // The first argument is the subscription ID and the optional second one names a destination of
  // the show.
  send("/wrenfold/cue/name/LX-1/subscribe", {S("s1"), S("Desk")});
  ASSERT_EQ(last_status(), R"("success")") << last_error();
  // ASSERT rather than EXPECT, because the lines below index into these vectors and must not run
  // on empty ones.
  ASSERT_EQ(sent_to(client).size(), 1u);
  ASSERT_EQ(sent_to(desk).size(), 1u);
  EXPECT_EQ(sent_to(client)[0].message.address, "/wrenfold/reply/cue/name/LX-1/subscribe");
  EXPECT_EQ(std::get<std::string>(sent_to(client)[0].message.args[0].value), "s1");

  // Renumbered, the cue is still followed by its id; the update goes to the destination only.
  send("/wrenfold/cue/index/1/set", {S(R"({"cueNumber":"1A"})")});
  ASSERT_EQ(sent_to(desk).size(), 2u);
  EXPECT_EQ(sent_to(client).size(), 1u);
  const auto update = text_of(sent_to(desk)[1]);
  // rfind with position 0 is a "starts with" test. The address keeps the name used when
  // subscribing, LX-1, although the cue is now numbered 1A, and it ends in get rather than
  // subscribe.
  EXPECT_EQ(update.rfind("/wrenfold/reply/cue/name/LX-1/get|s1|{", 0), 0u) << update;
  EXPECT_NE(update.find(R"("cueNumber":"1A")"), std::string::npos);

  // A change that leaves the value alone sends nothing.
  send("/wrenfold/cue/index/2/set", {S(R"({"cueNumber":"2A"})")});
  EXPECT_EQ(sent_to(desk).size(), 2u);

  // Addressed by id, since the renumbering above has taken the name LX-1 away from this cue.
  send("/wrenfold/cue/id/" + test_cue_id(1) + "/delete");
  ASSERT_EQ(sent_to(desk).size(), 3u);
  EXPECT_EQ(text_of(sent_to(desk)[2]), R"(/wrenfold/reply/cue/name/LX-1/get|s1|{"deleted":true,"subscriptionEnded":true})");
  EXPECT_TRUE(osc.subscriptions().empty());
}

// A round reads each resource once for all who watch it, yet every subscription hears of its own
// item only: two followers of one cue end together, the follower of another stays.
TEST_F(OscSubscriptions, SubscriptionsOfARoundShareReadsButNotValues) {
  send("/wrenfold/cue/name/LX-1/subscribe", {S("first")});
  send("/wrenfold/cue/index/1/subscribe", {S("also first")});
  send("/wrenfold/cue/index/2/subscribe", {S("second")});
  ASSERT_EQ(osc.subscriptions().size(), 3u) << last_error();
  // Without a destination argument the subscriber itself gets the updates, so the count so far is
  // the base for the checks that follow.
  const auto answered = sent_to(client).size();

  send("/wrenfold/cue/index/2/set", {S(R"({"cueNumber":"2A"})")});
  auto sent = sent_to(client);
  ASSERT_EQ(sent.size(), answered + 1);
  EXPECT_EQ(text_of(sent.back()).rfind("/wrenfold/reply/cue/index/2/get|second|{", 0), 0u) << text_of(sent.back());
  EXPECT_NE(text_of(sent.back()).find(R"("cueNumber":"2A")"), std::string::npos);

  send("/wrenfold/cue/id/" + test_cue_id(1) + "/delete");
  sent = sent_to(client);
  ASSERT_EQ(sent.size(), answered + 3);
  // A set, because the order of the two end notices within a round is not part of the contract.
  // The size check before it rules out an extra message.
  std::set<std::string> ended{text_of(sent[answered + 1]), text_of(sent[answered + 2])};
  const std::string notice = R"({"deleted":true,"subscriptionEnded":true})";
  EXPECT_EQ(ended, (std::set<std::string>{"/wrenfold/reply/cue/name/LX-1/get|first|" + notice,
                                          "/wrenfold/reply/cue/index/1/get|also first|" + notice}));
  ASSERT_EQ(osc.subscriptions().size(), 1u);
  EXPECT_TRUE(osc.subscriptions().contains("second"));
}

TEST_F(OscSubscriptions, CollectionSubscriptionsSurviveDeletes) {
  send("/wrenfold/cues/subscribe", {S("all")});
  send("/wrenfold/cue/index/3/delete");
  const auto updates = sent_to(client);
  // Message 0 answers the subscribe and message 1 is the update caused by the delete. Losing one
  // cue changes the list's value but does not end the list, so the subscription stays.
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].message.address, "/wrenfold/reply/cues/get");
  EXPECT_EQ(osc.subscriptions().size(), 1u);
}

TEST_F(OscSubscriptions, AdmissionChecksAndCaps) {
  send("/wrenfold/cues/subscribe", {S("")});
  EXPECT_EQ(last_error(), "A non-empty subscription ID is required");
  send("/wrenfold/cues/subscribe", {});
  EXPECT_EQ(last_error(), "Expected 1 or 2 argument(s)");
  send("/wrenfold/cues/subscribe", {S("x"), S("Nowhere")});
  EXPECT_EQ(last_error(), "Network destination \"Nowhere\" was not found");
  // None of the three refusals above may leave an entry behind.
  EXPECT_TRUE(osc.subscriptions().empty());

  // One client may fill the show's cap by itself.
  for (std::size_t i = 0; i < kMaxOscSubscriptions; ++i) send("/wrenfold/cues/subscribe", {S("c" + std::to_string(i))});
  EXPECT_EQ(osc.subscriptions().size(), kMaxOscSubscriptions);
  // The table is full at this point, yet the answer names the duplicate: the ID is checked before
  // the cap.
  send("/wrenfold/cues/subscribe", {S("c0")});
  EXPECT_EQ(last_error(), "Subscription ID is already in use by this show");
  // A client with no subscriptions of its own is refused too, because the cap counts for the show
  // and not per endpoint.
  const OscEndpoint late{boost::asio::ip::make_address("10.9.9.9"), 1};
  send("/wrenfold/cues/subscribe", {S("late")}, &late);
  EXPECT_EQ(last_error(), "The maximum number of OSC subscriptions has been reached");
}

TEST_F(OscSubscriptions, AnyEndpointMayUnsubscribe) {
  send("/wrenfold/cues/subscribe", {S("mine")});
  const auto sent = sender.sent.size();
  const OscEndpoint other{boost::asio::ip::make_address("192.168.1.99"), 9000};
  send("/wrenfold/unsubscribe", {S("mine")}, &other);
  EXPECT_EQ(last_status(), R"("success")");
  EXPECT_TRUE(osc.subscriptions().empty());
  ASSERT_EQ(sender.sent.size(), sent + 1);  // the requester's reply, no notice to the subscriber
  EXPECT_EQ(sender.sent.back().target, other);
  EXPECT_EQ(text_of(sender.sent.back()), "/wrenfold/reply/unsubscribe|mine");
  send("/wrenfold/unsubscribe", {S("mine")});
  EXPECT_EQ(last_error(), "Subscription ID was not found");
  // An integer is not turned into the ID "1"; it counts as a missing ID.
  send("/wrenfold/unsubscribe", {I(1)});
  EXPECT_EQ(last_error(), "Subscription ID is required");
}

TEST_F(OscSubscriptions, AnUnreadableStateSkipsTheRoundInsteadOfEndingEverything) {
  send("/wrenfold/cue/index/1/subscribe", {S("one")});
  const auto sent = sender.sent.size();
  // A failed read must not be taken for a deleted cue, or this round would send an end notice and
  // drop the subscription.
  doc.show_unreadable = true;
  osc.notify_subscriptions();
  EXPECT_EQ(sender.sent.size(), sent);
  EXPECT_EQ(osc.subscriptions().size(), 1u);
  doc.show_unreadable = false;
  osc.notify_subscriptions();
  EXPECT_EQ(osc.subscriptions().size(), 1u);
}

TEST_F(OscSubscriptions, AFailedUpdateIsOfferedAgain) {
  send("/wrenfold/cues/subscribe", {S("all")});
  // Set after the subscribe has been answered, so the first send to fail is the update caused by
  // the write below.
  sender.fail_with = OscSendError{OscSendError::Kind::Socket, std::string(kSocketFailureText)};
  send("/wrenfold/cue/index/1/set", {S(R"({"cueNumber":"1A"})")});
  sender.fail_with.reset();
  // Counted after the failed attempt, so the check holds whether or not the recorder keeps failed
  // sends.
  const auto sent = sender.sent.size();
  osc.notify_subscriptions();
  EXPECT_EQ(sender.sent.size(), sent + 1);
  // The retry delivered the value, so a further round finds nothing new to send.
  osc.notify_subscriptions();
  EXPECT_EQ(sender.sent.size(), sent + 1);
}

TEST_F(OscSubscriptions, RepliesAreInTheOutgoingLog) {
  send("/wrenfold/version", {I(1)});
  const auto log = osc.send_log();
  ASSERT_EQ(log.size(), 1u);
  // The status tells how the sending went and errorMessage what the reply said, hence "success"
  // beside an error. The x delimiter is needed because the text itself contains a parenthesis
  // followed by a quote.
  EXPECT_EQ(json::to_compact_text(log[0]),
            R"x({"message":"/wrenfold/error Expected 0 argument(s)","destination":"192.168.1.20:9000",)x"
            R"x("timestamp":1700000000000,"status":"success","errorMessage":"Expected 0 argument(s)"})x");
  sender.fail_with = OscSendError{OscSendError::Kind::Socket, std::string(kSocketFailureText)};
  send("/wrenfold/cues/get");
  // The command's own status stays "success" when its reply cannot be sent; the failure shows in
  // the outgoing log and in a log line.
  EXPECT_EQ(last_status(), R"("success")");
  EXPECT_EQ(json::to_compact_text(osc.send_log().back().as_object().at("status")), R"({"error":"Failed to bind to socket"})");
  EXPECT_TRUE(doc.logged("Failed to send OSC API response: Failed to bind to socket"));
}

}  // namespace
}  // namespace wrenfold::osc
