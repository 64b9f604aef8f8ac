/*
 * Pins the JSON form of WsTextMessage from both directions. One test encodes messages, compares
 * the exact text, then decodes that text and compares the message, so a mistake that writer and
 * reader share still shows against the literal. The other feeds hand-written JSON to the reader
 * and checks the resulting message or the exact error text, so rewording an error breaks it.
 */
#include "common/collab_messages/ws_text_message.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold {
namespace {

TEST(WsTextMessageTest, Encoding) {
  struct Case {
    WsTextMessage message;
    std::string text;
  };
  const Case cases[] = {
      {WsTextMessage{IntroductionMessage{"stage-pc", "0.1.0", "Ann"}},
       R"({"Introduction":{"client_name":"stage-pc","client_version":"0.1.0","username":"Ann"}})"},
      {WsTextMessage{UsernameConflictMessage{"Ann", "Ann 2"}},
       R"({"UsernameConflict":{"username":"Ann","suggested_collaborator_username":"Ann 2"}})"},
      {WsTextMessage{UsernameResolutionMessage{"Anna"}}, R"({"UsernameResolution":{"username":"Anna"}})"},
      {WsTextMessage{UsernameAcceptedMessage{"Anna"}}, R"({"UsernameAccepted":{"username":"Anna"}})"},
      {WsTextMessage{PresenceUpdateMessage{}}, R"({"PresenceUpdate":{"active_usernames":[]}})"},
      {WsTextMessage{PresenceUpdateMessage{{"Ann", "Bo"}}}, R"({"PresenceUpdate":{"active_usernames":["Ann","Bo"]}})"},
      {WsTextMessage{UsernameAcceptedMessage{"A \"q\"\nB\\"}}, R"({"UsernameAccepted":{"username":"A \"q\"\nB\\"}})"},
      {WsTextMessage{UsernameAcceptedMessage{"Ярослава 山田"}}, R"({"UsernameAccepted":{"username":"Ярослава 山田"}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_ws_text_message(c.message), c.text);
    auto back = decode_ws_text_message(c.text);
    // ASSERT, because the next line dereferences the result; a failure here ends the test and
    // leaves the later cases unrun.
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, c.message);
  }
}

// The error text is compared whole, so this must keep the order of the codec's kind names.
const std::string kKinds =
    "one of `Introduction`, `UsernameConflict`, `UsernameResolution`, `UsernameAccepted`, `PresenceUpdate`";

TEST(WsTextMessageTest, Decoding) {
  // The third string lists a second outcome and is filled only for a repeated key, two kinds in
  // one object and a bare array. Column 18 in the unit variant error is the closing quote: 16
  // letters plus two quotes.
  json::expect_record_cases<WsTextMessage>({
      {R"({"Introduction":{"username":"Ann","client_version":"1","client_name":"pc","os":"x"}})",
       R"(ok: {"Introduction":{"client_name":"pc","client_version":"1","username":"Ann"}})", ""},
      {R"({"Introduction":["pc","1","Ann"]})",
       R"(ok: {"Introduction":{"client_name":"pc","client_version":"1","username":"Ann"}})", ""},
      {R"({"Introduction":["pc","1"]})", "invalid length 2, expected struct IntroductionMessage with 3 elements", ""},
      {R"({"UsernameConflict":{"username":"Ann"}})", "missing field `suggested_collaborator_username`", ""},
      {R"({"UsernameAccepted":{"username":"Ann","username":"Bo"}})", "duplicate field `username`",
       R"(ok: {"UsernameAccepted":{"username":"Bo"}})"},
      {R"({"UsernameAccepted":{"username":null}})", "invalid type: null, expected a string", ""},
      {R"({"PresenceUpdate":{"active_usernames":["Ann",1]}})", "invalid type: integer `1`, expected a string", ""},
      {R"({"PresenceUpdate":{"active_usernames":"Ann"}})", "invalid type: string \"Ann\", expected a sequence", ""},
      {R"({"introduction":{"client_name":"pc","client_version":"1","username":"Ann"}})",
       "unknown variant `introduction`, expected " + kKinds, ""},
      {R"({"UsernameAccepted":{"username":"A"},"UsernameResolution":{"username":"A"}})", "expected value",
       "invalid value: map, expected map with a single key"},
      {R"("UsernameAccepted")", "invalid type: unit variant, expected newtype variant at line 1 column 18", ""},
      {R"({"UsernameAccepted":"Ann"})", "invalid type: string \"Ann\", expected struct UsernameAcceptedMessage", ""},
      {"[]", "expected value", "invalid type: sequence, expected string or map"},
  });
  auto trailing = decode_ws_text_message(R"({"UsernameAccepted":{"username":"A"}} x)");
  ASSERT_FALSE(trailing);
  // Columns count from one: the object takes 37 characters, the space is 38 and the stray x is 39.
  EXPECT_EQ(trailing.error(), "trailing characters at line 1 column 39");
  EXPECT_FALSE(decode_ws_text_message(""));
}

}  // namespace
}  // namespace wrenfold
