/*
 * Pins the exact debug text of style ops, text chunks, anchors and position caches, including
 * field order and how nested values print.
 */
#include "kelm/container/richtext/debug_forms.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelm {
namespace {

TEST(RichtextDebugForms, StyleOpOfAMark) {
  RichtextStyleOp op;
  op.key = "bold";
  op.value = KelmValue(true);
  op.peer = 1;
  op.lamport = 3;
  op.counter = 7;
  op.info = 1;
  EXPECT_EQ(debug_form(op).plain(), "StyleOp { lamport: 3, peer: 1, cnt: 7, key: \"bold\", value: Bool(true), info: 1 }");
}

TEST(RichtextDebugForms, ChunksAnchorsAndMeasures) {
  // x takes 1 byte, é 2 and the emoji 4, so bytes [1, 7) drop the x. That leaves 2 scalar values
  // and 1 + 2 = 3 UTF-16 units.
  auto buffer = std::make_shared<std::string>("x\xC3\xA9\xF0\x9F\x8E\xAD");
  TextChunk chunk = TextChunk::make(buffer, 1, 7, IdFull{2, 5, 4});
  EXPECT_EQ(debug_form(chunk).plain(),
            "TextChunk { text: \"\xC3\xA9\xF0\x9F\x8E\xAD\", unicode_len: 2, utf16_len: 3, id: IdFull { peer: 2, lamport: 5, "
            "counter: 4 } }");
  EXPECT_EQ(debug_form(RichtextElement{chunk}).plain(), "Text(" + debug_form(chunk).plain() + ")");
  auto op = std::make_shared<RichtextStyleOp>();
  op->key = "link";
  // A default-constructed value prints as Null.
  op->value = KelmValue();
  op->peer = 1;
  op->lamport = 3;
  op->counter = 7;
  // info is printed as a decimal number, so 0x80 appears as 128.
  op->info = 0x80;
  EXPECT_EQ(debug_form(RichtextElement{StyleAnchor{op, AnchorType::End}}).plain(),
            "Style { style: StyleOp { lamport: 3, peer: 1, cnt: 7, key: \"link\", value: Null, info: 128 }, anchor_type: End }");
  EXPECT_EQ(debug_form(PosCache{2, 6, 3, 2}).plain(), "PosCache { unicode_len: 2, bytes: 6, utf16_len: 3, entity_len: 2 }");
}

}  // namespace
}  // namespace kelm
