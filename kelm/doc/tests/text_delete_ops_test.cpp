// The ops a text delete records, as the history exported after it: one op per run of
// consecutive ids, the last run first. A delete inside one chunk finds its run without a walk;
// the bytes must be those the range walk gives, for deletes inside a chunk and across runs of
// two peers, runs typed backwards, the anchors of a mark and characters of several units.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelm/core/bytes.hpp"
#include "kelm/doc/kelm_doc.hpp"

namespace kelm::text_delete_ops_test {
namespace {

using Step = std::function<base::Result<void, KelmError>(KelmDoc& doc, TextHandler& notes, Transaction& t)>;

// One row of the table. The steps run in order against the same document, and only the state after
// the last step is compared, first as text and then as exported bytes.
struct Case {
  // Also becomes the test's name through the suite's name generator. GoogleTest accepts only
  // letters, digits and underscores there and wants each name once, so a new row needs a unique
  // name without spaces.
  const char* name;
  // Each step is a transaction of its own; a step is null where the other peer's history so
  // far is imported instead.
  std::vector<Step> steps;
  // UTF-8, like the strings the steps insert.
  const char* text;
  // The complete export of peer 7's document in hex, not only its deletes. A change to how
  // inserts, marks or the container's name are encoded alters these strings too.
  const char* history_hex;
};

// The step keeps the pointer and not a copy of the characters, so s must outlive the table. String
// literals do.
Step typed(std::uint64_t pos, const char* s) {
  return [=](KelmDoc&, TextHandler& notes, Transaction& t) { return notes.insert(&t, pos, s); };
}

// Both pos and len count in unit. In "éx" with "€" typed before it, a delete of 5 bytes at 0 takes
// the 3 bytes of "€" and the 2 of "é" and leaves "x".
Step deleted(std::uint64_t pos, std::uint64_t len, PosUnit unit = PosUnit::Unicode) {
  return [=](KelmDoc&, TextHandler& notes, Transaction& t) { return notes.delete_range(&t, pos, len, unit); };
}

// Typing and deleting in one transaction, as a replay of keystrokes does.
Step keystrokes() {
  // The text goes "Cue 12 go", "Cue 12 g", "Cue 12 ", "Cue 12 stand by", "12 stand by" and at last
  // "1tand by". The first error ends the step and is returned to the edit.
  return [](KelmDoc&, TextHandler& notes, Transaction& t) -> base::Result<void, KelmError> {
    WF_TRY_VOID(notes.insert(&t, 0, "Cue 12 go"));
    WF_TRY_VOID(notes.delete_range(&t, 8, 1));
    // Position 7 is the "g" that became the last character when the "o" at 8 went. Two deletes of
    // one character, back to front, stand for two presses of backspace.
    WF_TRY_VOID(notes.delete_range(&t, 7, 1));
    WF_TRY_VOID(notes.insert(&t, 7, "stand by"));
    WF_TRY_VOID(notes.delete_range(&t, 0, 4));
    // Takes "2" and the space from the first insertion and "s" from the second, so this one range
    // crosses from one run of ids into another that the same transaction made.
    return notes.delete_range(&t, 1, 3);
  };
}

Step bold(std::uint64_t start, std::uint64_t end) {
  return [=](KelmDoc& doc, TextHandler& notes, Transaction& t) {
    // The rule is set on the document and not through the transaction, and it has to be there
    // before mark() is called, which follows the document's style rules.
    doc.config_text_style("bold", ExpandRule::After);
    return notes.mark(&t, start, end, "bold", KelmValue(true));
  };
}

// Peer 7 makes every step; peer 9 starts from what 7 made before the first null step, types
// at 1 and hands its history back at the second.
const std::vector<Case>& cases() {
  // Built on the first call and kept for the life of the program, so the reference returned here
  // stays valid for whoever reads the table.
  static const std::vector<Case> table = {
      {"BackspaceAtTheEnd", {typed(0, "hello"), deleted(4, 1)}, "hell",
       "6b656c6d0000000000000000000000003a4ad6c200045000060006011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f746573001101040204000303000803030509030305010b0103020100020108020102"
         "060568656c6c6f"},
      {"InsideOneChunk", {typed(0, "hello"), deleted(1, 3)}, "ho",
       "6b656c6d0000000000000000000000001e2ca01c00045000080008011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f746573001101040204000303000203030509030305030b0103020100020102020106"
         "060568656c6c6f"},
      {"TheWholeChunk", {typed(0, "hello"), deleted(0, 5)}, "",
       "6b656c6d0000000000000000000000003dcc774500044e000a000a011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f746573000f0104020400020400030305090204050b010302010002010002010a0605"
         "68656c6c6f"},
      {"ChunkAfterAnotherTransaction", {typed(0, "ab"), typed(2, "cd"), deleted(1, 2)}, "ad",
       "6b656c6d00000000000000000000000098e9e4a200044f00060006011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f746573001101040204000303000203030509030304020b0103020100020102020104"
         "050461626364"},
      {"RunsOfTwoPeers", {typed(0, "abc"), nullptr, nullptr, deleted(0, 5)}, "c",
       "6b656c6d0000000000000000000000000fd4dc240004680008000b021e02070000000000000009000000000000000302"
         "0300010101010400010000060100010004000601040102000006056e6f74657300160104020800050700080501040105"
         "060905070301030111010304050002010405020100040502040304036162634b00030303011b02090000000000000007"
         "00000000000000010101010101040000000501000001000601040102000006056e6f746573000e010402010002010202"
         "010502010300040358595a"},
      {"RunsTypedBackwards", {typed(0, "c"), typed(0, "b"), typed(0, "a"), deleted(0, 3)}, "",
       "6b656c6d000000000000000000000000fc7a2fd300045700060006011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f74657300140104020c00060600010404010406050609020c010f0103020600040100"
         "0402040102040006016301620161"},
      {"InsideABackwardsRun", {typed(0, "c"), typed(0, "b"), typed(0, "a"), deleted(1, 1)}, "ac",
       "6b656c6d0000000000000000000000002da686e300045100040004011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f74657300120104020800040600010204060501090208010b01030201000201020201"
         "0206016301620161"},
      {"AcrossAMarksAnchors", {typed(0, "abcdef"), bold(1, 3), deleted(0, 5)}, "f",
       "6b656c6d00000000000000000000000096b0bfb000046a000d000d011001070000000000000001010000000000050100"
         "000100060104010200020b04626f6c64056e6f746573001d0104020c00070b0002010a05030605050c00060908010604"
         "01040201010f0103020600040506030104050400010b0661626364656684020001"},
      {"InsideAMarkedRange", {typed(0, "abcdef"), bold(1, 4), deleted(2, 1)}, "abdef",
       "6b656c6d0000000000000000000000009a339e6d00045f00090009011001070000000000000001010000000000050100"
         "000100060104010200020b04626f6c64056e6f746573001601040208000507000201060507050c000904010606010b01"
         "030201000201040201020b0661626364656684030001"},
      {"Utf16UnitsInOneChunk", {typed(0, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "a"), deleted(1, 3, PosUnit::Utf16)},
       "\xC3\xA9" "a",
       "6b656c6d000000000000000000000000801f4df200045500060006011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f746573001101040204000303000203030509030304020b0103020100020102020104"
         "0b0ac3a9e282acf09f988061"},
      {"BytesAcrossTwoChunks", {typed(0, "\xC3\xA9x"), typed(0, "\xE2\x82\xAC"), deleted(0, 5, PosUnit::Bytes)}, "x",
       
       "6b656c6d000000000000000000000000b8af15c200045800050005011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f74657300150104020800050400030201040405040904010206010d01030204000303"
         "0004030302000803c3a97803e282ac"},
      {"KeystrokesInOneTransaction", {keystrokes()}, "1tand by",
       "6b656c6d000000000000000000000000d4ce248e00046e001a001a011001070000000000000001010000000000050100"
         "0001000601040102000006056e6f746573001c0104020c00070b0010010d060306050509050609070b09020804010211"
         "010302080005070e0d160b0507030c0502130943756520313220676f087374616e64206279"},
  };
  return table;
}

// The fixture has no state of its own. Each test makes its documents afresh, so the rows cannot
// influence each other.
class TextDeleteOps : public ::testing::TestWithParam<Case> {};

// Replays a row's steps, then compares the text and the exported history with the recorded ones.
TEST_P(TextDeleteOps, RecordTheOpsOfTheRangeWalk) {
  const Case& c = GetParam();
  // The peer ids are fixed because they are part of every op id and so of the exported bytes.
  // Another id here or below would break the hex strings of the table.
  KelmDoc doc(7);
  KelmDoc other(9);
  TextHandler notes = doc.get_text("notes");
  // Counts the null steps met so far. The first one sends peer 7's history out, and any later one
  // brings peer 9's back.
  int handovers = 0;
  for (const Step& step : c.steps) {
    // A null entry in the table becomes an empty std::function, which tests as false and must not
    // be called.
    if (step) {
      // Each step gets its own edit, so typing "ab" and then "cd" makes two transactions even
      // though the ids of the four characters are consecutive.
      ASSERT_TRUE(doc.edit([&](Transaction& t) { return step(doc, notes, t); }).ok()) << c.name;
      continue;
    }
    if (handovers++ == 0) {
      // The empty version vector asks for everything, so peer 9 starts with all that peer 7 has
      // made.
      ASSERT_TRUE(other.import(*doc.export_updates({})).ok());
      TextHandler theirs = other.get_text("notes");
      // In "abc" position 1 lies between "a" and "b", giving "aXYZbc". The later delete of 5 at 0
      // then meets "a", "XYZ" and "b", three runs of ids from two peers, and leaves "c".
      ASSERT_TRUE(other.edit([&](Transaction& t) { return theirs.insert(&t, 1, "XYZ"); }).ok());
    } else {
      // Asks only for what peer 7 lacks, which is the typing of "XYZ".
      ASSERT_TRUE(doc.import(*other.export_updates(doc.oplog_vv())).ok());
    }
  }
  // Checked before the bytes, so a delete that took the wrong characters shows up as readable text
  // ahead of the hex difference.
  EXPECT_EQ(notes.to_string(), c.text);
  auto history = doc.export_updates({});
  // Must hold before the result is dereferenced for the comparison.
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(to_hex(*history), c.history_hex);
}

// Names each test after its row in place of an index, so a failing row can be found and run by
// name.
INSTANTIATE_TEST_SUITE_P(Deletes, TextDeleteOps, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelm::text_delete_ops_test
