#include "kelm/delta/debug_forms.hpp"

#include "kelm/core/internal_string.hpp"

namespace kelm {

DebugForm debug_form(const ListDeltaMeta& meta) {
  return DebugForm::record("ListDeltaMeta", {{"from_move", DebugForm::boolean(meta.from_move)}});
}

DebugForm debug_form(const TextMeta& meta) {
  std::string map = "{";
  bool first = true;
  for (const auto& [key, value] : meta.styles) {
    if (!first) map += ", ";
    first = false;
    map += debug_quoted(key) + ": " + debug_string(value);
  }
  return DebugForm::tuple("TextMeta", {DebugForm::atom(map + "}")});
}

}  // namespace kelm
