/*
 * Checks CueState and its nested types against JSON: which keys are required, what the others
 * default to, the order of writing, and the exact error texts. The inputs grow from one minimal
 * cue, kMinimal, and the expected results from its written form, kMinimalOut, so a row shows just
 * what it changes. The table rows compare reading from text with reading from a parsed value. The
 * later tests cover cue validation, id lists and the two ways a coordinate is written.
 */
#include "common/cues/cue_state.hpp"

#include <gtest/gtest.h>

#include "common/json/json_test_support.hpp"

namespace wrenfold::cue_state_test {
namespace {

using json::RecordCase;

// Must stay above kMinimal and kMinimalOut: these strings are initialised in the order they are
// defined, and the later ones are built from the earlier.
const std::string kId = "00000000-0000-4000-8000-000000000301";
const std::string kCat = "00000000-0000-4000-8000-000000000101";
// The five required fields, without the outer braces so that cue() can append more. The
// coordinates 0.5 and 0.25 are exact in binary, so they print alike as 32-bit and 64-bit floats.
const std::string kMinimal = R"("id":")" + kId + R"(","cueNumber":"1","cueCategory":")" + kCat +
                             R"(","cuePosition":{"x":0.5,"y":0.25,"page":2},"cueDescription":"d")";
// All eleven keys in writing order, with defaults filled in. cueNotes and cueDestination come
// before cuePosition here, so the output order follows the record and not the input.
const std::string kMinimalOut = R"({"id":")" + kId + R"(","cueNumber":"1","cueCategory":")" + kCat +
                                R"(","cueNotes":null,"cueDestination":null,"cuePosition":{"x":0.5,"y":0.25,"page":2},)"
                                R"("cueDescription":"d","cueExtensions":[],"ignoredWarningTypes":[],)"
                                R"("cueDestinationShape":"none","cueDestinationStrikethrough":false})";

// Extra text must be empty or begin with a comma. Repeating a key of kMinimal in it makes a
// duplicate, as the cueNumber row does.
std::string cue(const std::string& extra) { return "{" + kMinimal + extra + "}"; }
// Swaps the first occurrence of one piece of kMinimalOut and adds the "ok: " prefix. The piece
// must occur there letter for letter: otherwise find() returns npos and replace() throws
// std::out_of_range.
std::string out_with(const std::string& from, const std::string& to) {
  std::string s = kMinimalOut;
  s.replace(s.find(from), from.size(), to);
  return "ok: " + s;
}

// Unknown keys are skipped, yet their content must still be valid JSON, as [nul] shows. Null is
// fine for cueNotes, where it stays distinct from "", but not for the lists. A wrong type is
// reported as soon as it is met, so {"id":42} complains of the integer and not of the missing
// fields. With {"x":1,"x":2} text stops at the second x, while the parsed value holds one x and
// fails later, on the missing y.
TEST(CueStateTest, RequiredKeysDefaultsAndWritingOrder) {
  json::expect_record_cases<CueState>({
      {cue(""), "ok: " + kMinimalOut, ""},
      {cue(R"(,"pagePosition2":[1,2],"unknown":{"deep":[nul]})"), "expected ident", "unparsable: expected ident"},
      {cue(R"(,"pagePosition2":{"x":1},"unknown":{"deep":[null]})"), "ok: " + kMinimalOut, ""},
      {R"({"cueCategory":")" + kCat + R"("})", "missing field `id`", ""},
      {"{" + kMinimal.substr(kMinimal.find(",\"cueCategory") + 1) + "}", "missing field `id`", ""},
      {R"({"id":")" + kId + R"(","cueNumber":"1","cueCategory":")" + kCat + R"(","cueDescription":"d"})",
       "missing field `cuePosition`", ""},
      {cue(R"(,"cueNotes":null)"), "ok: " + kMinimalOut, ""},
      {cue(R"(,"cueNotes":"")"), out_with(R"("cueNotes":null)", R"("cueNotes":"")"), ""},
      {cue(R"(,"cueExtensions":null)"), "invalid type: null, expected a sequence", ""},
      {cue(R"(,"ignoredWarningTypes":null)"), "invalid type: null, expected a sequence", ""},
      {cue(R"(,"ignoredWarningTypes":["obscuredCue","obscuredCue"])"),
       out_with(R"("ignoredWarningTypes":[])", R"("ignoredWarningTypes":["obscuredCue","obscuredCue"])"), ""},
      {cue(R"(,"ignoredWarningTypes":["nope"])"),
       "unknown variant `nope`, expected one of `duplicateCueNumber`, `unassignedOscDestination`, "
       "`cueNumberOutOfOrder`, `incompatibleLinkedCueExtensions`, `obscuredCue`",
       ""},
      {cue(R"(,"cueDestinationShape":null)"), "expected value", "invalid type: null, expected string or map"},
      {cue(R"(,"cueDestinationShape":"square")"), "unknown variant `square`, expected `none` or `circle`", ""},
      {cue(R"(,"cueDestinationShape":{"circle":null})"),
       out_with(R"("cueDestinationShape":"none")", R"("cueDestinationShape":"circle")"), ""},
      {cue(R"(,"cueDestinationShape":{})"), "expected value", "invalid value: map, expected map with a single key"},
      {cue(R"(,"cueDestinationStrikethrough":true)"),
       out_with(R"("cueDestinationStrikethrough":false)", R"("cueDestinationStrikethrough":true)"), ""},
      {cue(R"(,"cueNumber":"2")"), "duplicate field `cueNumber`", out_with(R"("cueNumber":"1")", R"("cueNumber":"2")")},
      {R"({"id":")" + kId + R"(","cueNumber":5})", "invalid type: integer `5`, expected a string", ""},
      {R"({"cueDescription":null})", "invalid type: null, expected a string", ""},
      {R"({"id":42})", "invalid type: integer `42`, expected a formatted UUID string", ""},
      {R"({"id":"{00000000-0000-4000-8000-000000000301}","cueNumber":"1","cueCategory":"URN:UUID:00000000-0000-4000-8000-000000000101","cuePosition":[0.5,0.25,2],"cueDescription":"d"})",
       "ok: " + kMinimalOut, ""},
      {R"({"id":"00000000-0000-4000-8000-00000000030"})",
       "UUID parsing failed: invalid group length in group 4: expected 12, found 11", ""},
      {R"({"cuePosition":{"x":1,"y":2,"page":3.0}})", "invalid type: floating point `3.0`, expected u32", ""},
      {R"({"cuePosition":{"x":1,"y":2,"page":-1}})", "invalid value: integer `-1`, expected u32", ""},
      {R"({"cuePosition":[0.5,0.25,2,7]})", "trailing characters", "invalid length 4, expected fewer elements in array"},
      {R"({"cuePosition":[]})", "invalid length 0, expected struct PagePoint with 3 elements", ""},
      {R"({"cuePosition":{"x":1,"x":2}})", "duplicate field `x`", "missing field `y`"},
      {R"({"cuePosition":{"x":1,"y":2}})", "missing field `page`", ""},
      {R"({"cuePosition":[1,2]})", "invalid length 2, expected struct PagePoint with 3 elements", ""},
      {"5", "invalid type: integer `5`, expected struct CueState", ""},
  });
}

// In array form the fields stand in writing order, and only the four after cueDescription may be
// dropped from the end. A gap can't be skipped: with three elements the read fails at cueNotes,
// which an object may leave out, so null has to hold its place.
TEST(CueStateTest, ArrayForm) {
  // Seven elements, up to and including cueDescription. Cutting at the last comma removes "d" and
  // gives the six-element row.
  const std::string head = R"([")" + kId + R"(","1",")" + kCat + R"(",null,null,[0.5,0.25,2],"d")";
  json::expect_record_cases<CueState>({
      {head + "]", "ok: " + kMinimalOut, ""},
      {head + R"(,[],[],"none",false])", "ok: " + kMinimalOut, ""},
      {R"([")" + kId + R"(","1",")" + kCat + R"("])", "invalid length 3, expected struct CueState with 11 elements", ""},
      {head.substr(0, head.rfind(',')) + "]", "invalid length 6, expected struct CueState with 11 elements", ""},
      {head + R"(,[],[],"none",false,1])", "trailing characters", "invalid length 12, expected fewer elements in array"},
  });
}

// A destination has no tag, so its keys decide the kind. When both fit, the page place wins: the
// second row has pagePosition and cueId, and the cueId is dropped. Broken JSON is still reported
// as such, even after a complete pagePosition.
TEST(CueStateTest, Destinations) {
  const std::string page = R"({"pagePosition":{"x":1,"y":2,"page":3},"highlightPosition":null})";
  const std::string page_out = R"({"pagePosition":{"x":1.0,"y":2.0,"page":3},"highlightPosition":null})";
  // One message covers each failed match, so the real cause, such as "nope" not being a UUID,
  // doesn't show in it.
  const std::string no_match = "data did not match any variant of untagged enum CueDestination";
  auto dest = [&](const std::string& d) { return cue(",\"cueDestination\":" + d); };
  auto dest_out = [&](const std::string& d) { return out_with("\"cueDestination\":null", "\"cueDestination\":" + d); };
  json::expect_record_cases<CueState>({
      {dest(R"({"pagePosition":{"x":1,"y":2,"page":3}})"), dest_out(page_out), ""},
      {dest(R"({"pagePosition":{"x":1,"y":2,"page":3},"cueId":")" + kId + R"("})"), dest_out(page_out), ""},
      {dest(R"({"cueId":")" + kId + R"(","highlightPosition":[1,2,3]})"), dest_out(R"({"cueId":")" + kId + R"("})"), ""},
      {dest(R"({"cueId":"{)" + kId + R"(}"})"), dest_out(R"({"cueId":")" + kId + R"("})"), ""},
      {dest(R"({"highlightPosition":[1,2,3]})"), no_match, ""},
      {dest("{}"), no_match, ""},
      {dest(R"({"cueId":"nope"})"), no_match, ""},
      {dest(R"(")" + kId + R"(")"), no_match, ""},
      {dest(R"({"pagePosition":null})"), no_match, ""},
      {dest("[[1,2,3],null]"), no_match, ""},
      {dest(R"({"cueId":")" + kId + R"(","cueId":")" + kId + R"("})"), no_match, dest_out(R"({"cueId":")" + kId + R"("})")},
      {dest(R"({"pagePosition":{"x":1,"y":2,"page":3},"zzz":[}})"), "expected value", "unparsable: expected value"},
  });
  // Read on its own, outside any record, the error still carries its position.
  json::expect_record_cases<CueDestination>({
      {" {}", no_match + " at line 1 column 3", ""},
  });
}

// The id handed to validate_cue_value just labels the message. It isn't compared with the cue's
// own id, which is why the good cue passes under "abc".
TEST(CueStateTest, ChecksAndCueIdLists) {
  // A cue with cuePosition left out, the one required field that is missing, so the message below
  // can name no other.
  auto value = json::parse_json_text(R"({"id":")" + kId + R"(","cueNumber":"1","cueCategory":")" + kCat +
                                     R"(","cueDescription":"d"})");
  ASSERT_TRUE(value.ok());
  auto checked = validate_cue_value(*value, "abc");
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "Cue with id abc is invalid: missing field `cuePosition`");
  auto good = json::parse_json_text(cue(""));
  ASSERT_TRUE(good.ok());
  EXPECT_TRUE(validate_cue_value(*good, "abc").ok());

  // Gives the error text or the ids, each followed by ";", so an empty list becomes "" and a
  // single string comparison covers both outcomes. The input has to be the text of a JSON array.
  auto list = [](const std::string& text) {
    auto v = json::parse_json_text(text);
    auto r = cue_id_list_arg(v->get_array());
    if (!r) return r.error();
    std::string joined;
    for (const auto& id : *r) joined += id + ";";
    return joined;
  };
  EXPECT_EQ(list("[]"), "");
  // Ids come back in one spelling, lower case with hyphens: the final A turns into a, and the 32
  // bare digits gain their hyphens.
  EXPECT_EQ(list(R"(["00000000-0000-4000-8000-00000000030A","00000000000040008000000000000301"])"),
            "00000000-0000-4000-8000-00000000030a;00000000-0000-4000-8000-000000000301;");
  // An element that isn't a string gets a different message from a string that isn't a UUID, even
  // when a valid id comes before it.
  EXPECT_EQ(list(R"([")" + kId + R"(",7])"), "cueIds must be a list of UUID strings");
  EXPECT_EQ(list(R"(["nope"])"), "cueIds must be a valid UUID string");
}

// The coordinates are 32-bit floats. The generic value holds doubles, so 0.1 shows its rounding as
// 0.10000000149011612, while direct writing uses the shortest text that fits a float, 0.1. The
// page 4294967295 is the largest u32 and must survive both ways.
TEST(CueStateTest, GenericValueWidensCoordinates) {
  auto read = json::read_json_text<CueState>(R"({"id":")" + kId + R"(","cueNumber":"1","cueCategory":")" + kCat +
                                             R"(","cuePosition":{"x":0.1,"y":1,"page":4294967295},"cueDescription":"d"})");
  ASSERT_TRUE(read.ok());
  const auto v = to_json_value(*read);
  EXPECT_EQ(json::to_compact_text(v.at("cuePosition")), R"({"x":0.10000000149011612,"y":1.0,"page":4294967295})");
  EXPECT_EQ(json::write_json_text(read->cuePosition), R"({"x":0.1,"y":1.0,"page":4294967295})");
}

}  // namespace
}  // namespace wrenfold::cue_state_test
