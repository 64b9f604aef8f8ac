// The two state tables of a snapshot whose history starts at a shallow root: the root table
// (every container at the root, and the root's frontiers under "fr") and the state table, which
// keeps only the records that differ from the root table.
//
//   WF_TRY(kelm::Bytes root, kelm::root_table_with_frontiers(root_state, start));
//   WF_TRY(kelm::Bytes state, kelm::table_difference(latest_state, root_state));
//   WF_TRY(kelm::ShallowRootTable read, kelm::read_root_table(sections.shallow_root_state_bytes));
#pragma once

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/version/frontiers.hpp"

namespace kelm {

// The key of the root's frontiers in the root table; container keys are never two bytes long.
inline constexpr std::string_view kShallowRootFrontiersKey = "fr";

// A state table with the root's frontiers added.
base::Result<Bytes, KelmError> root_table_with_frontiers(BytesView state_table, const Frontiers& root);

struct ShallowRootTable {
  Frontiers frontiers;
  Bytes state_table;  // without the frontiers key
};
// DecodeError "decode_snapshot: shallow root frontiers are missing" without the key.
base::Result<ShallowRootTable, KelmError> read_root_table(BytesView root_table);

// A received root table as a document keeps it, given the root frontiers its op log names: the
// bytes as received when their "fr" entry equals them, else the table exported again with "fr"
// set to them. `found` is the table's own "fr" (none without one); a bad "fr" value is
// "Decode Frontiers error".
struct KeptRootTable {
  Bytes table;
  std::optional<Frontiers> found;
};
base::Result<KeptRootTable, KelmError> keep_root_table(BytesView root_table, const Frontiers& given);

// The entries of `table` whose key `base` lacks or holds with other bytes.
base::Result<Bytes, KelmError> table_difference(BytesView table, BytesView base);

}  // namespace kelm
