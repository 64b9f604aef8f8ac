// Debug forms of the text tracker's spans.
//
//   kelm::debug_form(span).plain();
//   // FugueSpan { id: IdFull { … }, origin_left: None, origin_right: None,
//   //             content: RichtextChunk { value: Text(0..3) }, status: …, diff_status: … }
#pragma once

#include "kelm/container/richtext/tracker/fugue_span.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

DebugForm debug_form(const RichtextChunk& chunk);
DebugForm debug_form(const OptionalStatus& status);
DebugForm debug_form(const FugueSpan& span);

}  // namespace kelm
