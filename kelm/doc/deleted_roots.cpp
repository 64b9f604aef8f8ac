/*
 * Copies the deleted-root marks from a document's root visibility into one snapshot table, and on
 * loading reads them back from whichever tables hold data.
 */
#include "kelm/doc/deleted_roots.hpp"

#include "kelm/doc/export_mode.hpp"
#include "kelm/snapshot/state_section.hpp"

namespace kelm {

base::Result<void, KelmEncodeError> carry_deleted_roots(FastSnapshotSections& sections, const RootVisibility& roots) {
  const std::vector<ContainerID> deleted = roots.deleted();
  if (deleted.empty()) return {};
  // A reference, so the assignment below replaces the table inside sections. When marking fails,
  // the function returns before that and the table stays as it was.
  Bytes& table = sections.state_bytes ? *sections.state_bytes : sections.shallow_root_state_bytes;
  auto marked = with_deleted_root_marks(table, deleted);
  if (!marked) return base::Err(encode_error_from_engine_error(marked.error()));
  table = std::move(*marked);
  return {};
}

base::Result<void, KelmError> adopt_deleted_roots(const SnapshotSectionViews& sections, RootVisibility& roots) {
  // A missing state section becomes an empty view, which the loop skips.
  for (BytesView table : {sections.state_bytes.value_or(BytesView()), sections.shallow_root_state_bytes}) {
    if (table.empty()) continue;
    WF_TRY(std::vector<ContainerID> marked, deleted_root_marks(table));
    for (const ContainerID& root : marked) roots.mark_deleted(root);
  }
  return {};
}

}  // namespace kelm
