/*
 * Turns a movable list's inner diff into a DebugForm tree for printing. The form of a whole diff
 * has two parts: its list items in order, and a map with one entry per changed element, which
 * reuses the form of a single ElementDelta.
 */
#include "kelm/container/movable_list/debug_forms.hpp"

namespace kelm {
namespace {

using F = DebugForm;

F idlp_form(IdLp id) { return F::atom(debug_string(id)); }

F item_form(const MovableListItemDelta& item) {
  switch (item.kind) {
    case MovableListItemDelta::Kind::Retain: return F::tuple("Retain", {F::unsigned_number(item.n)});
    case MovableListItemDelta::Kind::Delete: return F::tuple("Delete", {F::unsigned_number(item.n)});
    case MovableListItemDelta::Kind::Insert: break;
  }
  // Insert leaves the switch by its break and is built here; it shows the id of each new slot,
  // where Retain and Delete show a count.
  std::vector<F> ids;
  for (const IdFull& id : item.ids) ids.push_back(F::atom(debug_string(id)));
  return F::tuple("Insert", {F::list(std::move(ids))});
}

}  // namespace

DebugForm debug_form(const ElementDelta& delta) {
  return F::record("ElementDelta", {{"pos", F::optional(delta.pos, idlp_form)},
                                    {"value", F::atom(debug_string(delta.value))},
                                    {"value_updated", F::boolean(delta.value_updated)},
                                    {"value_id", F::optional(delta.value_id, idlp_form)}});
}

DebugForm debug_form(const MovableListInnerDelta& delta) {
  std::vector<F> list;
  for (const MovableListItemDelta& item : delta.list) list.push_back(item_form(item));
  std::vector<std::pair<F, F>> elements;
  for (const auto& [id, element] : delta.elements) elements.emplace_back(idlp_form(id.to_idlp()), debug_form(element));
  return F::record("MovableListInnerDelta", {{"list", F::list(std::move(list))}, {"elements", F::map(std::move(elements))}});
}

}  // namespace kelm
