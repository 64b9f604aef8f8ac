// Debug form of a rich-text mark; its record name is StyleOp, like the list op's style payload,
// with its own fields.
//
//   kelm::debug_form(op).plain();
//   // StyleOp { lamport: 3, peer: 1, cnt: 7, key: "bold", value: Bool(true), info: 1 }
#pragma once

#include "kelm/container/richtext/style_range_map.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

DebugForm debug_form(const RichtextStyleOp& op);

}  // namespace kelm
