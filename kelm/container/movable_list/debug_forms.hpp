// Debug forms of a movable list's inner diff.
//
//   kelm::debug_form(diff).plain();
//   // MovableListInnerDelta { list: [Retain(1), Insert([…])], elements: {L3@1: ElementDelta { … }} }
#pragma once

#include "kelm/container/movable_list/movable_list_diff.hpp"
#include "kelm/core/debug_form.hpp"

namespace kelm {

DebugForm debug_form(const ElementDelta& delta);
DebugForm debug_form(const MovableListInnerDelta& delta);

}  // namespace kelm
