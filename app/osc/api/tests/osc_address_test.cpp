/*
 * Pins down how OSC text is taken apart: addresses into routes and reply addresses, arguments into
 * JSON, payloads and item references, and a typed line into a whole message. Most checks are
 * tables or lists of input and exact result, and error texts are compared word for word, so
 * rewording a message breaks a test. The helper A builds the typed arguments for the tests below
 * it. Text repair to valid UTF-8 and number reading under another locale have tests of their own
 * near the end.
 */
#include <gtest/gtest.h>

#include "app/osc/api/osc_address.hpp"
#include "app/osc/api/osc_arguments.hpp"
#include "app/osc/api/osc_send_string.hpp"
#include <boost/json/parse.hpp>
#include "base/numbers/testing/comma_decimal_locale.hpp"
#include "common/json/json_writer.hpp"

namespace wrenfold::osc::osc_address_test {
namespace {

TEST(OscAddress, ResourceRoutesParseOrNot) {
  struct Case {
    std::string_view address;
    bool parses;
    // The defaults from here on let a case that must not parse give just its address and false.
    OscResourceKind resource = OscResourceKind::Cues;
    std::optional<OscSelectorKind> selector = std::nullopt;
    std::string_view value = "";
    std::string_view verb = "";
  };
  // Only the selector value is percent-decoded: "Act%201" becomes "Act 1", but the verb "%67et"
  // stays as sent. Broken escapes such as "%4", "%+4" and a lone "%" are kept literally. "%FF"
  // decodes to a byte that is not UTF-8 and comes out as U+FFFD. An index is not checked for being
  // a number here, so "%41" gives "A". The refused addresses cover a selector the resource lacks,
  // a missing selector, wrong case and a trailing slash.
  const Case cases[] = {
      {"/wrenfold/cue/name/LX-1.1/get", true, OscResourceKind::Cue, OscSelectorKind::Name, "LX-1.1", "get"},
      {"/wrenfold/timer/name/Act%201/delete", true, OscResourceKind::Timer, OscSelectorKind::Name, "Act 1", "delete"},
      {"/wrenfold/cues/%67et", true, OscResourceKind::Cues, std::nullopt, "", "%67et"},
      {"/wrenfold/selected-cues/set/names", true, OscResourceKind::SelectedCues, OscSelectorKind::Name, "", "set"},
      {"/wrenfold/selected-cues/get", true, OscResourceKind::SelectedCues, std::nullopt, "", "get"},
      {"/wrenfold/cue-category/shorthand/LX/get", true, OscResourceKind::CueCategory, OscSelectorKind::Shorthand, "LX", "get"},
      {"/wrenfold/cue/index/%41/get", true, OscResourceKind::Cue, OscSelectorKind::Index, "A", "get"},
      {"/wrenfold/cue/name/100%/get", true, OscResourceKind::Cue, OscSelectorKind::Name, "100%", "get"},
      {"/wrenfold/cue/name/%4/get", true, OscResourceKind::Cue, OscSelectorKind::Name, "%4", "get"},
      {"/wrenfold/cue/name/%+4/get", true, OscResourceKind::Cue, OscSelectorKind::Name, "%+4", "get"},
      {"/wrenfold/cue/name/%C3%A9/get", true, OscResourceKind::Cue, OscSelectorKind::Name, "\xc3\xa9", "get"},
      {"/wrenfold/cue/name/%FF/get", true, OscResourceKind::Cue, OscSelectorKind::Name, "\xef\xbf\xbd", "get"},
      {"/wrenfold/selected-cues/shorthand/x/get", false},
      {"/wrenfold/cue/shorthand/LX/get", false},
      {"/wrenfold/Cues/get", false},
      {"/wrenfold/cues/get/", false},
      {"/wrenfold/cue/get", false},
      {"/wrenfold/cues/id/x/get", false},
      {"/wrenfold/go", false},
  };
  for (const auto& c : cases) {
    const auto route = parse_osc_resource_route(c.address);
    ASSERT_EQ(route.has_value(), c.parses) << c.address;
    // A refused address has no route to look into, so the checks below would read an empty
    // optional.
    if (!route) continue;
    EXPECT_EQ(route->resource, c.resource) << c.address;
    EXPECT_EQ(route->selector_kind, c.selector) << c.address;
    // An absent selector value and an empty one look the same here, as both compare equal to "".
    EXPECT_EQ(route->selector_value.value_or(""), c.value) << c.address;
    EXPECT_EQ(route->verb, c.verb) << c.address;
  }
}

TEST(OscAddress, ReadRequestsAndReplyAddresses) {
  EXPECT_TRUE(is_osc_read_request("/wrenfold/version"));
  EXPECT_TRUE(is_osc_read_request("/wrenfold/unsubscribe"));
  // "version" and "unsubscribe" count only as the whole rest of the address; a further segment
  // makes it no read request.
  EXPECT_FALSE(is_osc_read_request("/wrenfold/version/x"));
  EXPECT_TRUE(is_osc_read_request("/wrenfold/timers/subscribe"));
  EXPECT_TRUE(is_osc_read_request("/wrenfold/get"));
  EXPECT_TRUE(is_osc_read_request("/wrenfold/cue/name/LX1/subscribe"));
  EXPECT_FALSE(is_osc_read_request("/wrenfold/cues/get/"));
  EXPECT_FALSE(is_osc_read_request("/wrenfold/cues/set"));
  EXPECT_FALSE(is_osc_read_request("/wrenfold/go"));
  EXPECT_EQ(osc_reply_address("/wrenfold/cues/get"), "/wrenfold/reply/cues/get");
  EXPECT_EQ(osc_reply_address("/wrenfold/unsubscribe"), "/wrenfold/reply/unsubscribe");
  // The reply keeps the escapes of the request, so "%20" is not decoded on the way back.
  EXPECT_EQ(osc_reply_address("/wrenfold/timer/name/Act%201/get"), "/wrenfold/reply/timer/name/Act%201/get");
  // An address outside the root is appended whole after the reply prefix instead of being refused.
  EXPECT_EQ(osc_reply_address("/other/x"), "/wrenfold/reply/other/x");
}

// The C++ type of the value picks the OSC type: 2.5f is a Float, std::int32_t{3} an Int. The tests
// therefore spell out std::string and std::int32_t.
OscArg A(OscArg::Value v) { return OscArg{std::move(v)}; }

TEST(OscArguments, JsonConversionAndDescriptions) {
  // JSON has no NaN, so the value turns into null.
  EXPECT_EQ(json::to_compact_text(osc_args_to_json(A(std::numeric_limits<float>::quiet_NaN()))), "null");
  // The raw string needs its own delimiter x because the expected text itself holds a parenthesis
  // followed by a quote, which would end a plain one.
  EXPECT_EQ(json::to_compact_text(osc_args_to_json(A(OscBlob{{1, 2}}))), R"x({"unsupportedOscType":"Blob([1, 2])"})x");
  EXPECT_EQ(json::to_compact_text(osc_args_to_json(A(OscInf{}))), R"({"unsupportedOscType":"Inf"})");
  EXPECT_EQ(describe_osc_arguments({}), "no arguments");
  EXPECT_EQ(describe_osc_arguments({A(std::int32_t{3})}), "1 argument(s): Int 3");
  EXPECT_EQ(describe_osc_arguments({A(std::string("abc")), A(OscNil{}), A(OscBlob{{7}})}),
            R"x(3 argument(s): String "abc", Nil null, unsupported {"unsupportedOscType":"Blob([7])"})x");
}

TEST(OscArguments, PayloadReadersAndTheirTexts) {
  // The text is valid JSON, so this error is about the kind of value, unlike the parse error
  // below.
  EXPECT_EQ(read_osc_json_payload({A(std::string("[1]"))}).error(), "OSC payload must be a JSON object");
  EXPECT_EQ(read_osc_json_payload({A(std::string("{}")), A(std::string("{}"))}).error(), "Expected 1 argument(s)");
  EXPECT_EQ(read_osc_json_payload({A(std::int32_t{1})}).error(),
            "Expected a JSON object encoded as one OSC string argument");
  // Only the start of the text is compared, as rfind at position 0 finds nothing but a prefix;
  // what the parser adds after it is left open.
  EXPECT_EQ(read_osc_json_payload({A(std::string("{"))}).error().rfind("Could not parse JSON payload: ", 0), 0u);

  // An id already in the payload is overwritten and a missing one is added, so the payload cannot
  // choose its own.
  auto pinned = pin_osc_payload_id(boost::json::parse(R"({"name":"A","id":"x"})"), "new");
  EXPECT_EQ(json::to_compact_text(*pinned), R"({"name":"A","id":"new"})");
  pinned = pin_osc_payload_id(boost::json::parse(R"({"name":"A"})"), "new");
  EXPECT_EQ(json::to_compact_text(*pinned), R"({"name":"A","id":"new"})");

  auto split = split_timer_payload(boost::json::parse(R"({"name":"T","runtime":null})"));
  ASSERT_TRUE(split.ok());
  // A null runtime counts as none given, whereas any other non-object, such as 5, is an error.
  EXPECT_FALSE(split->runtime);
  EXPECT_EQ(split_timer_payload(boost::json::parse(R"({"runtime":5})")).error(), "runtime must be an object");

  // The string may carry JSON quotes around the word; the word itself is case-sensitive.
  EXPECT_EQ(*read_osc_visibility_arg({A(std::string("\"hidden\""))}), "hidden");
  EXPECT_EQ(read_osc_visibility_arg({A(std::string("Hidden"))}).error(),
            "Visibility must be \"visible\", \"hidden\", or \"skipped\"");
}

TEST(OscArguments, ItemReferences) {
  // A whole Float works as an index and loses its fraction, while 2.5 is refused as an index yet
  // is a fine name. A bool is neither, and the flag decides which error text it gets.
  EXPECT_EQ(resolve_item_reference(A(2.0f), true)->text, "2");
  EXPECT_EQ(resolve_item_reference(A(2.5f), true).error(), "Item index must be a positive integer");
  auto name = resolve_item_reference(A(2.5f), false);
  EXPECT_EQ(name->text, "2.5");
  EXPECT_EQ(name->kind, OscSelectorKind::Name);
  EXPECT_EQ(resolve_item_reference(A(true), true).error(), "Item index must be a positive integer");
  EXPECT_EQ(resolve_item_reference(A(true), false).error(), "Item reference must be a UUID or a name");
  // A string in UUID form is taken as an id without being asked to, upper case included.
  EXPECT_EQ(resolve_item_reference(A(std::string("67E55044-10B1-426F-9247-BB680E5FE0C8")), false)->kind,
            OscSelectorKind::Id);
}

TEST(OscSendString, TheTableOfSendStrings) {
  struct Case {
    std::string_view text;
    std::string_view address;
    std::vector<OscArg> args;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Quotes group words but do not force a String, so "42" in quotes is still an Int. Typographic
  // single quotes turn into plain ones, and those do not group. An integer past the 32-bit range
  // falls through to Float: 2147483647 is an Int, 2147483648 a Float. A lone sign, "true" and
  // "0x10" fit no number rule and stay Strings. The lowest Int is written as a subtraction because
  // 2147483648 alone does not fit a 32-bit int.
  const Case cases[] = {
      {"/cue/go 1 2.5 hello", "/cue/go", {A(std::int32_t{1}), A(2.5f), A(std::string("hello"))}},
      {"/label \"two words\" 3", "/label", {A(std::string("two words")), A(std::int32_t{3})}},
      {"/label \xe2\x80\x9ctwo words\xe2\x80\x9d 3", "/label", {A(std::string("two words")), A(std::int32_t{3})}},
      {"/a \"42\"", "/a", {A(std::int32_t{42})}},
      {"/a \"\"", "/a", {A(std::string(""))}},
      {"/a \xe2\x80\x98x\xe2\x80\x99", "/a", {A(std::string("'x'"))}},
      {"/a 'x y'", "/a", {A(std::string("'x")), A(std::string("y'"))}},
      {"/a \"b c\"d", "/a", {A(std::string("b c")), A(std::string("d"))}},
      {"/a x\"y z\"", "/a", {A(std::string("x\"y")), A(std::string("z"))}},
      {"/a 2147483647 -2147483648 2147483648", "/a",
       {A(std::int32_t{2147483647}), A(std::int32_t{-2147483647 - 1}), A(2147483648.0f)}},
      {"/a +5 + -", "/a", {A(std::int32_t{5}), A(std::string("+")), A(std::string("-"))}},
      {"/a 1e3 .5 inf true 0x10", "/a", {A(1000.0f), A(0.5f), A(inf), A(std::string("true")), A(std::string("0x10"))}},
      {"hello", "hello", {}},
  };
  for (const auto& c : cases) {
    auto m = parse_osc_send_string(c.text);
    ASSERT_TRUE(m.ok()) << c.text;
    EXPECT_EQ(m->address, c.address) << c.text;
    EXPECT_EQ(m->args, c.args) << c.text;
  }
  // NaN is tested apart from the table because it never equals itself, so comparing argument lists
  // would fail.
  auto nan = parse_osc_send_string("/a NaN");
  ASSERT_EQ(nan->args.size(), 1u);
  EXPECT_TRUE(std::isnan(std::get<float>(nan->args[0].value)));
  EXPECT_EQ(parse_osc_send_string("   ").error(), "Invalid OSC, message cannot be empty");
  EXPECT_EQ(parse_osc_send_string("").error(), "Invalid OSC, message cannot be empty");
}

// Under a German locale strtof would read "2.5" as 2; the float arguments keep their fractions.
TEST(OscSendString, FloatsReadTheSameUnderACommaDecimalLocale) {
  WF_ENTER_COMMA_DECIMAL_LOCALE(locale);
  // "3,5" guards the other direction: a reader that followed the locale would accept it as 3.5,
  // but it has to stay a String.
  auto m = parse_osc_send_string("/cue/go 2.5 -0.125 1.5e-3 3,5 -inf");
  ASSERT_TRUE(m.ok());
  const std::vector<OscArg> expected{A(2.5f), A(-0.125f), A(1.5e-3f), A(std::string("3,5")),
                                     A(-std::numeric_limits<float>::infinity())};
  EXPECT_EQ(m->args, expected);
}

TEST(OscSendString, DottedIpv4Only) {
  EXPECT_TRUE(parse_dotted_ipv4("127.0.0.1"));
  // Exactly 15 characters, the longest text allowed.
  EXPECT_TRUE(parse_dotted_ipv4("255.255.255.255"));
  for (std::string_view bad : {"192.168.001.10", "localhost", "::1", "10.0.0.1:9000", "1.2.3", "1.2.3.256", " 1.2.3.4"})
    EXPECT_FALSE(parse_dotted_ipv4(bad)) << bad;
}

// Long ASCII runs are taken whole, eight bytes at a time; what follows them is still checked.
TEST(OscAddress, TextIsMadeValidUtf8WhereverTheBadBytesSit) {
  // Twenty bytes make two full runs of eight and a rest of four, so both ways through the text are
  // used.
  const std::string ascii(20, 'a');
  const std::string bad = "\xff", replaced = "\xef\xbf\xbd";
  struct Case {
    std::string in, out;
  };
  // The bad byte sits first in the second run of eight (offset 8), last in the first run (offset
  // 7), at the very start, and as a two-byte character cut off at the end. Each gives one
  // replacement character, and a complete two-byte character passes unchanged.
  const Case cases[] = {
      {ascii, ascii},
      {ascii.substr(0, 8) + bad + ascii.substr(0, 8), ascii.substr(0, 8) + replaced + ascii.substr(0, 8)},
      {ascii.substr(0, 7) + bad + ascii.substr(0, 9), ascii.substr(0, 7) + replaced + ascii.substr(0, 9)},
      {ascii + "\xc3\xa9" + ascii, ascii + "\xc3\xa9" + ascii},
      {ascii + "\xc3", ascii + replaced},
      {bad + ascii, replaced + ascii},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.in.size();
}

}  // namespace
}  // namespace wrenfold::osc::osc_address_test
