/*
 * Compares the plain debug text of four chunks, and of one span, with exact strings, so a changed
 * field name, order or separator fails the test.
 */
#include "kelm/container/richtext/tracker/debug_forms.hpp"

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(TrackerDebugForms, ChunksStatusesAndSpans) {
  struct Case {
    RichtextChunk chunk;
    const char* text;
  };
  const Case chunks[] = {
      {RichtextChunk::text(0, 3), "RichtextChunk { value: Text(0..3) }"},
      {RichtextChunk::unknown(4), "RichtextChunk { value: Unknown(4) }"},
      {RichtextChunk::style_anchor(2, AnchorType::End), "RichtextChunk { value: StyleAnchor { id: 2, anchor_type: End } }"},
      {RichtextChunk::move_anchor(), "RichtextChunk { value: MoveAnchor }"},
  };
  for (const Case& c : chunks) EXPECT_EQ(debug_form(c.chunk).plain(), c.text);

  // status and origin_right stay unset, so the expected text also pins their defaults: not future,
  // zero deletes, and None.
  FugueSpan span;
  span.id = IdFull{1, 2, 3};
  // The two arguments print in swapped order: try_new(1, 2) reads as 2@1.
  span.origin_left = CompactId::try_new(1, 2);
  span.content = RichtextChunk::text(5, 7);
  span.diff_status = OptionalStatus{true, false, 1};
  EXPECT_EQ(debug_form(span).plain(),
            "FugueSpan { id: IdFull { peer: 1, lamport: 2, counter: 3 }, origin_left: Some(2@1), origin_right: None, "
            "content: RichtextChunk { value: Text(5..7) }, status: Status { future: false, delete_times: 0 }, "
            "diff_status: OptionalStatus { has_value: true, future: false, delete_times: 1 } }");
}

}  // namespace
}  // namespace kelm
