// Whether an incoming change repeats what another change (stored, pending or earlier in the
// same batch) already holds over a counter range: the same dependencies where the range starts
// and the same op at every counter.
//
//   kelm::OpArenas arenas{&incoming_table, &stored_table};   // or {} when both share one arena
//   auto c = kelm::compare_ops(stored, incoming, 5, 9, arenas);
//   if (c.conflict) return kelm::KelmError::used_op_id({peer, c.counter});
//   kelm::overlap_conflict(stored, incoming, 5, 9, arenas);   // deps at 5, then ops
//
// Containers are compared by identity through each side's arena, so changes decoded into a
// separate arena (a snapshot's op log) compare correctly with the document's own.
#pragma once

#include <optional>

#include "kelm/change/change.hpp"
#include "kelm/change_block/container_table.hpp"

namespace kelm {

// The arenas in which two sides' ops name their containers; two equal pointers (null included)
// mean one arena, whose indexes compare directly.
struct OpArenas {
  const ContainerTable* incoming = nullptr;
  const ContainerTable* stored = nullptr;
  // Values of different kinds with one meaning (an I64 and a Double of the same number) count
  // as equal; the caller's document configuration decides.
  bool lenient = false;
};

bool op_eq_across_arenas(const OpArenas& arenas, const Op& incoming, const Op& stored);

struct OpComparison {
  bool conflict = false;
  Counter counter = 0;  // the first counter whose atoms differ, when conflict
};

// Compares the op atoms of [from, to), which both changes must cover.
OpComparison compare_ops(const Change& stored, const Change& incoming, Counter from, Counter to,
                         const OpArenas& arenas);

// The deps of a change as seen by its op at counter: its own deps at its first counter, else
// the op just before.
Frontiers deps_at(const Change& change, Counter counter);

// First counter of [from, to) (both changes cover it) at which the incoming change contradicts
// the other: a different dep set where the compared part starts, or a different op atom.
std::optional<Counter> overlap_conflict(const Change& other, const Change& incoming, Counter from, Counter to,
                                        const OpArenas& arenas);

}  // namespace kelm
