// The document's visible roots as JSON text with every map and list marked by its identifier,
// the form a window draws its first screen from before it has an engine of its own:
//
//   {"show": ["m", "cid:root-show:Map", {"cues": ["l", "cid:3@7:List", [["m", "cid:4@7:Map", {...}]]],
//                                        "meta": ["v", {"a": 1}], "title": "Hamlet", "notes": null}]}
//
// A map is ["m", id, {key: node}], a list ["l", id, [node]], a plain list or map value
// ["v", value], a scalar itself; text, tree and counter children are null, and only map and
// list roots are written. Every map's entries (plain map values too) come in byte order of their
// keys and the roots by name, so one document gives the same bytes on every build and in every
// replica, whatever order its keys were made or loaded in.
//
//   std::string tree = kelm::deep_value_with_ids_json(doc);
#pragma once

#include <set>
#include <string>

#include "kelm/doc/kelm_doc.hpp"

namespace kelm {

// The roots named in hidden_roots are left out.
std::string deep_value_with_ids_json(const KelmDoc& doc, const std::set<std::string>& hidden_roots = {});

}  // namespace kelm
