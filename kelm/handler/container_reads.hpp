// Reads of one entry of a map or list, and a walk over a map's entries, as handlers: a child
// container (a mergeable child's marker included) arrives as the attached handler of that child
// on the same document, every other entry as its value.
//
//   std::optional<kelm::ValueOrHandler> cue = kelm::map_get(cues, "q1");       // none: never set or deleted
//   std::optional<kelm::ValueOrHandler> first = kelm::list_get(order, 0);      // none at or past the end
//   kelm::map_for_each(cues, [](const std::string& key, const kelm::ValueOrHandler& entry) { ... });
//
// Attached reads hold the document-state lock only while they collect; map_for_each calls back
// with no engine lock held, so the callback may read or edit the document. On a detached map it
// runs under the map's own lock, so it must not use that map. The map reads live in
// map_handler.cpp, the list read in list_handler.cpp, beside the detached contents they read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kelm/handler/handler.hpp"

namespace kelm {

std::optional<ValueOrHandler> map_get(const MapHandler& map, const std::string& key);
// The document interface's name for map_get: none for an absent key, Null for a key holding Null.
inline std::optional<ValueOrHandler> kelm_map_get(const MapHandler& map, const std::string& key) {
  return map_get(map, key);
}
std::optional<ValueOrHandler> list_get(const ListHandler& list, std::uint64_t index);
// The element shown at a movable list's index (positions count visible elements).
std::optional<ValueOrHandler> list_get(const MovableListHandler& list, std::uint64_t index);
// What the document interface reads as the deep value at one place of a container: a plain
// value as it is, a tree as its value (node metadata as container values), a counter as a
// Double, an unknown container as Null, every other container as its deep value.
KelmValue handler_value_deep_value(const ValueOrHandler& value);
// Entries in key order (attached) or in the detached map's order; deleted keys are skipped.
void map_for_each(const MapHandler& map, const std::function<void(const std::string&, const ValueOrHandler&)>& visit);

}  // namespace kelm
