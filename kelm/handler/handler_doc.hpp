// HandlerDoc: the part of a document that container handlers and transactions work on: the
// local peer, the shared arena, one state per registered container, the op history of committed
// transactions and the counter and Lamport time of the next op.
//
//   auto doc = kelm::HandlerDoc::create(/*peer=*/7);
//   kelm::ContainerIdx tree = doc->register_root("outline", kelm::ContainerType::tree());
//   {
//     std::lock_guard lock(doc->state_lock());
//     kelm::KelmValue v = doc->value_locked(tree);   // []
//   }
//
// Every read or write of a container state happens under state_lock(); the handlers take it
// for one read at a time and release it before they apply an op through a transaction.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/arena/shared_arena.hpp"
#include "kelm/change/op.hpp"
#include "kelm/container_state/container_state.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// One op of a committed transaction with the id of its first atom.
struct CommittedOp {
  Op op;
  IdFull id;
};

class HandlerDoc {
 public:
  static std::shared_ptr<HandlerDoc> create(PeerID peer);

  PeerID peer() const { return peer_; }
  const SharedArena& arena() const { return arena_; }
  std::mutex& state_lock() const { return state_lock_; }

  // A root container: registered in the arena with its empty state.
  ContainerIdx register_root(std::string_view name, ContainerType type);
  // The index of id, registered (with parent as its parent, when given) if it is new.
  ContainerIdx register_container(const ContainerID& id, std::optional<ContainerIdx> parent = std::nullopt);
  std::optional<ContainerID> id_of(ContainerIdx idx) const { return arena_.idx_to_id(idx); }

  // The value (deep: with child containers resolved) under the document-state lock.
  KelmValue read_value(ContainerIdx idx, bool deep);

  // ---- under state_lock() ----
  // The state of a registered container, made empty on first use.
  ContainerState& state_locked(ContainerIdx idx);
  // The shallow value: child containers stay container values.
  KelmValue value_locked(ContainerIdx idx);
  // Every child container replaced by its own deep value.
  KelmValue deep_value_locked(ContainerIdx idx);

  // ---- the op history (transactions only) ----
  Counter next_counter() const { return next_counter_; }
  Lamport next_lamport() const { return next_lamport_; }
  const std::vector<CommittedOp>& committed_ops() const { return committed_; }

 private:
  explicit HandlerDoc(PeerID peer) : peer_(peer) {}
  KelmValue deep_of(const KelmValue& value);

  friend class Transaction;
  PeerID peer_;
  SharedArena arena_;
  mutable std::mutex state_lock_;
  std::unordered_map<ContainerIdx, ContainerState> states_;
  std::vector<CommittedOp> committed_;
  Counter next_counter_ = 0;
  Lamport next_lamport_ = 0;
  bool in_transaction_ = false;
};

using HandlerDocRef = std::shared_ptr<HandlerDoc>;

// What an attached handler holds: the document, the container's identifier and its index.
struct AttachedRef {
  HandlerDocRef doc;
  ContainerID id;
  ContainerIdx idx;
};

}  // namespace kelm
