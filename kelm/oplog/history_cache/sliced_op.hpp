// SlicedOp: the atoms [start, end) of one op of one change, with what the change adds to it. The
// op is the change store's own, by reference, unless it had to be cut (then the slice owns the
// cut op and start/end count within it).
//
//   kelm::SlicedOp s = kelm::SlicedOp::whole(change, change.ops[1]);   // refers to the op
//   s.id_start();        // (peer, op counter + start)
//   s.lamport_start();   // lamport + start
#pragma once

#include <cstdint>
#include <memory>

#include "kelm/change/change.hpp"

namespace kelm {

struct SlicedOp {
  PeerID peer = 0;
  std::int64_t timestamp = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  Lamport lamport = 0;  // of the op's first atom

  // The whole op, stamped with the change's peer, timestamp and the op's own lamport; the op must
  // outlive the slice.
  static SlicedOp whole(const Change& change, const Op& op) {
    SlicedOp s;
    s.peer = change.id.peer;
    s.timestamp = change.timestamp;
    s.end = atom_len(op);
    s.lamport = change.lamport + static_cast<Lamport>(op.counter - change.id.counter);
    s.ref_ = &op;
    return s;
  }
  // An op of its own (a cut), stamped like `whole`.
  static SlicedOp owned(const Change& change, Op op) {
    auto held = std::make_shared<const Op>(std::move(op));
    SlicedOp s = whole(change, *held);
    s.owned_ = std::move(held);
    return s;
  }

  const Op& op() const { return *ref_; }
  bool is_owned() const { return owned_ != nullptr; }
  Counter counter_start() const { return saturating_counter_add(op().counter, start); }
  ID id_start() const { return ID{peer, counter_start()}; }
  Lamport lamport_start() const { return lamport + start; }
  IdFull id_full_start() const { return IdFull{peer, lamport_start(), counter_start()}; }
  // The op cut to the slice, or the op itself when the slice covers all of it.
  Op content_op() const { return start == 0 && end == atom_len(op()) ? op() : op_slice(op(), start, end); }

 private:
  const Op* ref_ = nullptr;
  std::shared_ptr<const Op> owned_;
};

}  // namespace kelm
