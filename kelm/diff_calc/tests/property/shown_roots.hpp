// The roots of a document's deep value that hold something, for comparing peers.
#pragma once

#include <utility>

#include "kelm/core/kelm_value.hpp"

namespace kelm::test {

// A document shows the roots it was asked for, empty or not: the value without the empty ones,
// so that peers whose histories asked for other roots compare equal.
inline KelmValue without_empty_roots(const KelmValue& value) {
  KelmMap roots;
  for (const auto& [name, v] : value.as_map()) {
    const bool empty = (v.is_list() && v.as_list().empty()) || (v.is_map() && v.as_map().empty()) ||
                       (v.is_string() && v.as_string().empty()) || (v.is_double() && v.as_double() == 0.0);
    if (!empty) roots.emplace(name, v);
  }
  return KelmValue::map(std::move(roots));
}

}  // namespace kelm::test
