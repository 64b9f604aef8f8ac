// Debug forms of handlers and of what a container holds at one place.
//
//   kelm::debug_form(kelm::Handler(kelm::MapHandler())).plain();   // MapHandler Detached
//   kelm::debug_form(handler).plain();                             // MapHandler Root("cues" Map)
//   kelm::debug_form(kelm::ValueOrHandler(kelm::KelmValue(3))).plain();   // Value(I64(3))
//
// An attached handler shows the Debug form of its container id.
#pragma once

#include "kelm/core/debug_form.hpp"
#include "kelm/handler/handler.hpp"

namespace kelm {

DebugForm debug_form(const Handler& handler);
DebugForm debug_form(const ValueOrHandler& item);

}  // namespace kelm
