// Trimming the state tables of a snapshot that cuts its history (shallow, state-only, at a
// version): containers cut off from every root are not written, and a container of a kind this
// build does not know refuses the export, since its reachability cannot be judged.
//
//   WF_TRY(kelm::ContainerKeySet keys, kelm::live_container_keys(arena, peer, root_table));
//   WF_TRY_VOID(kelm::add_keys_created_since(end_table, root_vv, keys));
//   WF_TRY(kelm::Bytes kept, kelm::retain_keys(root_table, keys));
#pragma once

#include <set>

#include "base/result.hpp"
#include "kelm/arena/shared_arena.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

struct ShallowRootCheck;

// Binary container ids in byte order.
using ContainerKeySet = std::set<Bytes>;

// The keys of the containers of a state table that its roots reach, read through a scratch
// state on the document's arena. UnknownContainer when one of them is of an unknown kind.
base::Result<ContainerKeySet, KelmEncodeError> live_container_keys(const SharedArena& arena, PeerID peer,
                                                                  BytesView state_table);

// The keys a kept shallow root's table is written again with: every container of it when each
// one that existed at the root (inside root_vv) is reached from a root, else those its roots
// reach. A table that cannot be checked (a record that does not decode, one that names another
// parent than the container holding it) is written as it was kept, every container of it, with
// the warning "cached shallow root cannot be checked; exporting it verbatim". `check` keeps the
// outcome for the record: later exports reuse it without checking or warning again.
// UnknownContainer as above.
base::Result<ContainerKeySet, KelmEncodeError> kept_root_keys(const SharedArena& arena, PeerID peer,
                                                             BytesView root_state_table, const VersionVector& root_vv,
                                                             ShallowRootCheck& check);

// Adds the keys of the table's root containers and of the containers created at or after vv.
base::Result<void, KelmEncodeError> add_keys_created_since(BytesView state_table, const VersionVector& vv,
                                                           ContainerKeySet& keys);

// Adds the keys of the table's containers created inside vv (before it); UnknownContainer when
// one of them is of an unknown kind.
base::Result<void, KelmEncodeError> add_keys_created_within(BytesView state_table, const VersionVector& vv,
                                                            ContainerKeySet& keys);

// The table without the container entries whose keys the set lacks; other keys (a root table's
// frontiers) stay.
base::Result<Bytes, KelmEncodeError> retain_keys(BytesView table, const ContainerKeySet& keys);

// Clears the values of the styles that no text of the root table covers any more (their mark
// encloses nothing and does not expand at both edges): a trimmed history can never show them
// again, and what they held is not handed on. The state table, when given, clears the same
// styles (and only them). True when the root table changed.
base::Result<bool, KelmEncodeError> redact_dead_styles(Bytes& root_table, Bytes* state_table);

}  // namespace kelm
