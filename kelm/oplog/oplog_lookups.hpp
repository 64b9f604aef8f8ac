// Small questions the op log, the import checks and the diff calculator ask of the stored
// history.
//
//   kelm::max_last_op_lamport_fold(store, 0, frontiers.ids());  // latest lamport among the heads
//   kelm::frontiers_included_in_vv(f, vv);                      // every head inside vv
//   kelm::op_eq_across_arenas({&mine, &theirs}, /*lenient=*/false, a, b);  // same op in two documents
//   kelm::style_start_for_end_anchor(store, end_id, text_idx, cache_lookup);
//
// An ID the store does not hold is an ordinary answer (the greatest lamport, false), never an
// error.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kelm/change_block/container_table.hpp"
#include "kelm/oplog/change_store/change_store.hpp"
#include "kelm/oplog/op_comparison.hpp"
#include "kelm/version/compact_version_vector.hpp"

namespace kelm {

// Lamport of the first atom of the last op of the stored change holding id; none when no stored
// change holds it.
std::optional<Lamport> last_op_lamport(const ChangeStore& store, ID id);
// The running maximum raised by last_op_lamport of every id; a missing id makes it 0xFFFFFFFF.
Lamport max_last_op_lamport_fold(const ChangeStore& store, Lamport running, const std::vector<ID>& ids);

// Every id of f is a head of other (same peer and counter).
bool frontiers_subset_of_frontiers(const Frontiers& f, const Frontiers& other);
// Every id of f lies inside the version (0 <= counter < the peer's end).
bool frontiers_included_in_vv(const Frontiers& f, const VersionVector& vv);
bool frontiers_included_in_vv_any_form(const Frontiers& f, const CompactVersionVector& vv);
bool frontiers_included_in_vv_any_form(const Frontiers& f, const Frontiers& other);

// Deep equality; lenient treats values of different kinds with one meaning as equal (an I64
// and a Double of the same number), also inside lists and maps.
bool value_eq_lenient(const KelmValue& a, const KelmValue& b);

// Whether two ops, each read through its own document's container table, are the same op.
// One table on both sides compares container indexes directly. Lenient compares values by
// meaning and ignores the data of ops of unknown kinds.
bool op_eq_across_arenas(const OpArenas& arenas, bool lenient, const Op& a, const Op& b);

// The style start an end anchor closes: the op one counter before it, in the store or else in
// the history kept before the store's start (`trimmed_history`, may be empty). Stops when it is
// missing or not a style start: the reference checks of an import guarantee both.
using StyleStartLookup = std::function<std::shared_ptr<const StyleOp>(ID id, ContainerIdx text)>;
std::shared_ptr<const StyleOp> style_start_for_end_anchor(const ChangeStore& store, ID end_anchor, ContainerIdx text,
                                                          const StyleStartLookup& trimmed_history);

}  // namespace kelm
