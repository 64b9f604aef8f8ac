// Debug forms of the delta attribute types.
//
//   kelm::debug_form(kelm::ListDeltaMeta{true}).plain();   // ListDeltaMeta { from_move: true }
//   kelm::debug_form(meta).plain();                        // TextMeta({"bold": Bool(true)})
//   kelm::debug_form(delta).plain();   // Delta { vec: [Retain { retain: 2, attributes: … }, …] }
#pragma once

#include "kelm/core/debug_form.hpp"
#include "kelm/delta/array_vec.hpp"
#include "kelm/delta/list_seq_delta.hpp"
#include "kelm/delta/text_meta.hpp"

namespace kelm {

DebugForm debug_form(const ListDeltaMeta& meta);
DebugForm debug_form(const TextMeta& meta);
DebugForm debug_form(const SliceWithId& slice);
DebugForm debug_form(const ListSeqDelta& delta);

}  // namespace kelm
