// SlicedOp: the atoms [start, end) of one op of one change, with what the change adds to it.
//
//   kelm::SlicedOp s = kelm::SlicedOp::whole(change, change.ops[1]);
//   s.id_start();        // (peer, op counter + start)
//   s.lamport_start();   // lamport + start
#pragma once

#include <cstdint>

#include "kelm/change/change.hpp"

namespace kelm {

struct SlicedOp {
  Op op;  // copies share the op's payloads
  PeerID peer = 0;
  std::int64_t timestamp = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  Lamport lamport = 0;  // of the op's first atom

  // The whole op, stamped with the change's peer, timestamp and the op's own lamport.
  static SlicedOp whole(const Change& change, const Op& op) {
    return SlicedOp{op, change.id.peer, change.timestamp, 0, atom_len(op),
                    change.lamport + static_cast<Lamport>(op.counter - change.id.counter)};
  }
  Counter counter_start() const { return saturating_counter_add(op.counter, start); }
  ID id_start() const { return ID{peer, counter_start()}; }
  Lamport lamport_start() const { return lamport + start; }
  // The op cut to the slice, or the op itself when the slice covers all of it.
  Op content_op() const { return start == 0 && end == atom_len(op) ? op : op_slice(op, start, end); }
};

}  // namespace kelm
