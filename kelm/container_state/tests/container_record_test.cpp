/*
 * Checks the stored record format from three sides: each sample state survives encoding and
 * decoding, two small records match hand-written bytes, and broken records fail with the message
 * of the step that refused them.
 */
#include "kelm/container_state/container_record.hpp"

#include <gtest/gtest.h>

#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container_state/tests/container_samples.hpp"

namespace kelm {
namespace {
using test::samples;
using test::shown;
using test::Sample;

TEST(ContainerRecord, EveryKindRoundTripsUnderItsFrame) {
  ContainerID parent = ContainerID::normal(ID{7, 3}, ContainerType::map());
  for (Sample& s : samples()) {
    Bytes record = encode_container_record(s.state, s.type, 2, parent);
    EXPECT_EQ(record[0], s.type.code()) << s.name;
    auto back = decode_container_record(record, 1);
    ASSERT_TRUE(back.ok()) << s.name << ": " << back.error().to_string();
    EXPECT_EQ(back->header.type, s.type) << s.name;
    EXPECT_EQ(back->header.depth, 2u) << s.name;
    EXPECT_EQ(back->header.parent, parent) << s.name;
    EXPECT_EQ(shown(back->state), shown(s.state)) << s.name;
    // Writing the decoded state again catches differences that shown() hides, such as those of an
    // unknown state, which it prints as a fixed word.
    EXPECT_EQ(encode_container_record(back->state, s.type, 2, parent), record) << s.name;
  }
}

TEST(ContainerRecord, WorkedExamples) {
  Bytes empty_text_body;
  encode_richtext_body(RichtextState{}, empty_text_body);
  Bytes text = encode_container_record(RichtextState{}, ContainerType::text(), 1, std::nullopt);
  // The header is the text code 2, depth 1 and a 0 for no parent; the body follows directly.
  Bytes want = {2, 1, 0};
  want.insert(want.end(), empty_text_body.begin(), empty_text_body.end());
  EXPECT_EQ(text, want);

  Bytes counter = encode_container_record(CounterState{1.5}, ContainerType::counter(), 1, std::nullopt);
  // 1.5 is 0x3FF8000000000000 as a double, so in little-endian order F8 and 3F come last.
  EXPECT_EQ(Bytes(counter.end() - 8, counter.end()), (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
}

TEST(ContainerRecord, MalformedRecordsAreRefusedWithTheFailingStep) {
  struct Row {
    const char* name;
    Bytes record;
    const char* error;
  };
  // The first two rows fail in the header and the others after it. The last row holds an empty
  // string as its value, so it passes the value step and fails at the state step.
  const std::vector<Row> rows = {
      {"empty", {}, "Decode container state failed"},
      {"bad parent flag", {5, 1, 2}, "Decode container state failed"},
      {"short counter", {5, 1, 0, 1, 2, 3}, "Decode counter value failed"},
      {"list value section cut off", {1, 1, 0, 7}, "Decode snapshot value failed"},
      {"text value cut off", {2, 1, 0, 9}, "Decode list value failed"},
      {"text without its peer table", {2, 1, 0, 0}, "Decode richtext state failed"},
  };
  for (const Row& r : rows) {
    auto out = decode_container_record(r.record, 1);
    ASSERT_FALSE(out.ok()) << r.name;
    EXPECT_NE(out.error().to_string().find(r.error), std::string::npos) << r.name << ": " << out.error().to_string();
  }
}

}  // namespace
}  // namespace kelm
