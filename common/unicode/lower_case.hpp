// Unicode full lower-case mapping, scalar by scalar ("İ" becomes "i̇", two scalars).
//
//   to_lower("LX-1.1 ÅNGSTRÖM") -> "lx-1.1 ångström"
//
// The mappings are the default, context-free ones: language-specific rules and the
// final-sigma rule are not applied (Σ always becomes σ).
#pragma once

#include <string>
#include <string_view>

namespace wrenfold::unicode {

std::string to_lower(std::string_view text);

}  // namespace wrenfold::unicode
