/*
 * Walks a diff and adds up the memory behind it. add_diff_contents picks the walk by kind and
 * leaves out the Diff record itself; estimate adds that record for a lone diff, and the table form
 * sums those results with each entry's container identifier.
 */
#include "kelm/event/diff_estimate.hpp"

namespace kelm {
namespace {

// Every node of a delta rope, inner ones included, is counted at the size of one item.
template <class Rope>
void add_rope_nodes(SizeEstimate& e, const Rope& rope) {
  e.add_rope(rope.tree().node_count(), sizeof(typename Rope::Item));
}

void add_list(SizeEstimate& e, const ListDelta& delta) {
  add_rope_nodes(e, delta);
  delta.tree().for_each([&](Leaf, const ListDelta::Item& item) {
    if (!item.is_replace()) return;
    for (const KelmValue& v : item.value) e.add_value_in_slot(v);  // held inline in the item
  });
}

void add_text(SizeEstimate& e, const TextDelta& delta) {
  add_rope_nodes(e, delta);
  delta.tree().for_each([&](Leaf, const TextDelta::Item& item) {
    // Only replace items carry text to count, while styles are counted on every item, including
    // those that insert nothing.
    if (item.is_replace()) e.add(item.value.bytes().size());
    for (const auto& [key, value] : item.attr.styles) e.add(key.capacity()).add_value(value);
  });
}

void add_map(SizeEstimate& e, const ResolvedMapDelta& delta) {
  e.add_ordered_map(delta);
  for (const auto& [key, entry] : delta) {
    // An entry without a value adds nothing beyond its share of the ordered map.
    if (entry.value) e.add_value_in_slot(*entry.value);
  }
}

}  // namespace

void add_diff_contents(SizeEstimate& e, const Diff& diff) {
  switch (diff.kind()) {
    case DiffKind::List: return add_list(e, *diff.as_list());
    case DiffKind::Text: return add_text(e, *diff.as_text());
    case DiffKind::Map: return add_map(e, *diff.as_map());
    case DiffKind::Tree: e.add_vector(*diff.as_tree()); return;  // a fixed cost per tree change
    // A counter's double lies inside the Diff record, so there is nothing further to add.
    case DiffKind::Counter:
    case DiffKind::Unknown: return;
  }
}

std::uint64_t estimate(const Diff& diff) {
  SizeEstimate e;
  e.add_record<Diff>();
  add_diff_contents(e, diff);
  return e.total();
}

std::uint64_t estimate(const DiffTable& table) {
  SizeEstimate e;
  for (const auto& [id, diff] : table) {
    e.add_record<ContainerID>().add_container_id(id);
    // The full estimate is used because nothing else in this loop counts the Diff record.
    e.add(estimate(diff));
  }
  return e.total();
}

}  // namespace kelm
