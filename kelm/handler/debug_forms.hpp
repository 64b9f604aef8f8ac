// Debug forms of handlers and of what a container holds at one place.
//
//   kelm::debug_form(kelm::Handler(kelm::MapHandler())).plain();   // Map(MapHandler Detached)
//   kelm::debug_form(handler).plain();                             // Map(MapHandler cid:root-cues:Map)
//   kelm::debug_form(kelm::ValueOrHandler(kelm::KelmValue(3))).plain();   // Value(I64(3))
//
// A handler shows its kind, then its own form with its container id in the id's text form; a
// detached movable list shows the id it stands under until attached.
#pragma once

#include "kelm/core/debug_form.hpp"
#include "kelm/handler/handler.hpp"

namespace kelm {

DebugForm debug_form(const Handler& handler);
DebugForm debug_form(const ValueOrHandler& item);

}  // namespace kelm
