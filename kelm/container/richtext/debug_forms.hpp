// Debug forms of a rich-text mark and of the rope's pieces. A mark's record name is StyleOp, like
// the list op's style payload, with its own fields; a chunk shows its bytes as text.
//
//   kelm::debug_form(op).plain();
//   // StyleOp { lamport: 3, peer: 1, cnt: 7, key: "bold", value: Bool(true), info: 1 }
//   kelm::debug_form(element).plain();
//   // Text(TextChunk { text: "ab", unicode_len: 2, utf16_len: 2, id: IdFull { … } })
//   // Style { style: StyleOp { … }, anchor_type: Start }
#pragma once

#include "kelm/container/richtext/richtext_rope.hpp"
#include "kelm/container/richtext/style_range_map.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

DebugForm debug_form(const RichtextStyleOp& op);
DebugForm debug_form(const TextChunk& chunk);
DebugForm debug_form(const RichtextElement& element);
DebugForm debug_form(const PosCache& cache);

}  // namespace kelm
