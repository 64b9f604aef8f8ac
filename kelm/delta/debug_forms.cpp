/*
 * Turns the delta's attribute and value types into DebugForm trees. Nested fields come from the
 * other debug_form overloads or from debug_string, so a whole ListSeqDelta is built by descending
 * through its entries into their values and attributes.
 */
#include "kelm/delta/debug_forms.hpp"

#include "kelm/change/debug_forms.hpp"
#include "kelm/core/internal_string.hpp"

namespace kelm {

DebugForm debug_form(const ListDeltaMeta& meta) {
  return DebugForm::record("ListDeltaMeta", {{"from_move", DebugForm::boolean(meta.from_move)}});
}

DebugForm debug_form(const TextMeta& meta) {
  std::vector<std::pair<DebugForm, DebugForm>> styles;
  // The value is already formatted text, so it goes in as an atom; quoting it like the key would
  // wrap it a second time.
  for (const auto& [key, value] : meta.styles) styles.emplace_back(DebugForm::quoted(key), DebugForm::atom(debug_string(value)));
  return DebugForm::tuple("TextMeta", {DebugForm::map(std::move(styles))});
}

DebugForm debug_form(const SliceWithId& slice) {
  return DebugForm::record("SliceWithId", {{"values", debug_form(slice.values)},
                                           {"elem_id", DebugForm::atom(debug_string(slice.elem_id))}});
}

DebugForm debug_form(const ListSeqDelta& delta) {
  std::vector<DebugForm> items;
  for (const ListSeqDelta::Entry& e : delta.items()) {
    // Built before the branch because all three kinds end with this field.
    DebugForm attributes = debug_form(e.attributes);
    if (e.is_retain()) {
      items.push_back(DebugForm::record("Retain", {{"retain", DebugForm::unsigned_number(e.count)}, {"attributes", attributes}}));
    } else if (e.is_insert()) {
      items.push_back(DebugForm::record("Insert", {{"insert", debug_form(e.insert)}, {"attributes", attributes}}));
    } else {
      // Takes whatever is neither retain nor insert, so a further kind of entry would print as a
      // delete.
      items.push_back(DebugForm::record("Delete", {{"delete", DebugForm::unsigned_number(e.count)}, {"attributes", attributes}}));
    }
  }
  return DebugForm::record("Delta", {{"vec", DebugForm::list(std::move(items))}});
}

DebugForm debug_form(const StringSlice& slice) {
  return DebugForm::record("StringSlice", {{"bytes", DebugForm::quoted(slice.bytes())}});
}

DebugForm debug_form(const ArrayVec<KelmValue>& values) {
  std::vector<DebugForm> items;
  // Iteration ends at the stored count, so unused slots of the inline array, which hold default
  // values, do not print.
  for (const KelmValue& v : values) items.push_back(DebugForm::atom(debug_string(v)));
  return DebugForm::record("ArrayVec", {{"vec", DebugForm::list(std::move(items))}});
}

}  // namespace kelm
