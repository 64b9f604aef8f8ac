// SharedArena: one per document, shared by the op log, the state, transactions and the diff
// calculator. It gives every container a ContainerIdx, maps handles and identifiers both ways,
// knows each container's parent and depth, lists the roots and owns the string arena.
//
//   kelm::SharedArena arena;
//   auto cues = arena.register_container(kelm::ContainerID::root("cues", kelm::ContainerType::map()));
//   auto text = arena.register_with_parent(kelm::ContainerID::normal(kelm::ID{1, 0}, kelm::ContainerType::text()), cues);
//   arena.get_depth(text);         // 2
//   arena.parent_of(text);         // cues
//   kelm::StrSlice s = arena.alloc_str("hello");
//
// Copies of a SharedArena are handles to the same arena. The tables sit behind one
// readers-writer lock and the string arena behind its own mutex, taken inside the tables' lock
// when both are needed. No lock is held while a hook runs, so hooks may call back in. A holder
// that leaves by an exception poisons its lock: every later use stops the process with
// "poisoned rwlock" (the tables) or "poisoned mutex" (the string arena).
//
// Parent links are kept sound against bytes from outside:
// - set_parent refuses (false, nothing recorded) a link that would make a container its own
//   ancestor: only forged bytes claim one, and the loop would send every later climb round it
//   until the cycle check stops the program. get_depth keeps that check for links a resolver
//   hands in.
// - for_each_ancestor stops with the same cycle failure once it has climbed more steps than the
//   arena holds containers, where a plain climb would loop for ever on such links.
// - moving a container that already had a parent, and forget_parents, set every cached depth
//   to 0, not only the moved container's: its descendants' depths were derived through the old
//   link and would sort their events and diffs at the wrong depth.
// - rollback_to also puts back the links that older containers had at the checkpoint, not only
//   the links of containers registered since: a refused import may have moved an older
//   container, and keeping that move would leave it under a parent no stored change gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelm/arena/container_idx.hpp"
#include "kelm/arena/str_arena.hpp"
#include "kelm/core/container_id.hpp"

namespace kelm {

// The decode error of bytes that link a container below itself.
inline constexpr std::string_view kContainerOwnAncestor = "a container would become its own ancestor";

// Where the arena stood, for taking work back (rollback_to) or keeping it (release): one of the
// two ends every checkpoint. While one is open, each parent link written or dropped is journalled.
struct ArenaCheckpoint {
  StrArenaCheckpoint str;
  std::uint32_t container_count = 0;
  std::size_t journal_size = 0;
};

// What is known of a container's parent.
struct ParentLookup {
  enum class Kind : std::uint8_t { Unknown, Root, Parent };
  Kind kind = Kind::Unknown;
  ContainerIdx parent;

  static ParentLookup unknown() { return {}; }
  static ParentLookup root() { return {Kind::Root, {}}; }
  static ParentLookup of(ContainerIdx p) { return {Kind::Parent, p}; }
  friend bool operator==(const ParentLookup& a, const ParentLookup& b) {
    return a.kind == b.kind && (a.kind != Kind::Parent || a.parent == b.parent);
  }
};

class SharedArena {
 public:
  // Gives the parent's identifier of a container, when it knows it.
  using ParentResolver = std::function<std::optional<ContainerID>(const ContainerID&)>;
  // Finds the op (peer, counter) that created a normal container and records its parent in the
  // arena; returns true on failure.
  using ParentLoader = std::function<bool(const SharedArena&, PeerID, Counter)>;

  SharedArena();

  static constexpr std::uint32_t kMaxContainers = ContainerIdx::kIndexMask + 1;  // 2^27

  // Stops with "InternalError: too many containers in one document" past kMaxContainers.
  ContainerIdx register_container(const ContainerID& id) const;
  // For identifiers read from outside bytes: none, and nothing registered, when the container
  // (with the mergeable parents its name brings) would not fit.
  std::optional<ContainerIdx> try_register_container(const ContainerID& id) const;
  // Links are never recorded when they would make a container its own ancestor.
  ContainerIdx register_with_parent(const ContainerID& id, ContainerIdx parent) const;
  // The same for several children of one parent under one hold of the lock (a reader going
  // through a container's children); their handles are appended to `out` in order. False when a
  // link was refused.
  bool register_with_parent(std::span<const ContainerID* const> ids, ContainerIdx parent,
                            std::vector<ContainerIdx>& out) const;
  // For links read from outside bytes: none, with the link not recorded, when `parent` is
  // `child` itself or one of its descendants.
  std::optional<ContainerIdx> register_child_link(const ContainerID& child, ContainerIdx parent) const;
  // The indexes of many containers in input order: one read pass when all are known, else one
  // write pass that registers the new ones.
  std::vector<ContainerIdx> register_containers(const std::vector<ContainerID>& ids) const;
  // A state loaded from a snapshot keys its containers by their binary identifiers: registers
  // every root-form identifier among the keys (normal ones wait until they are met), all under
  // one write lock. A key that does not decode stops: the state wrote these keys itself.
  void register_stored_containers(const std::vector<Bytes>& keys) const;
  // Registers each child and links it under `parent`, each pair under one write lock (the child
  // containers a decoded container state holds). False, with the links before it kept, when a
  // child is `parent` itself or one of its known ancestors: stored bytes that claim such a link
  // are corrupt, and the link would make every later climb loop.
  bool register_children(ContainerIdx parent, const std::vector<ContainerID>& children) const;
  std::optional<ContainerIdx> id_to_idx(const ContainerID& id) const;
  std::optional<ContainerID> idx_to_id(ContainerIdx idx) const;
  std::uint32_t container_count() const;

  // Records a parent link (none: a root) and derives the child's depth from the parent's; false,
  // with nothing recorded, when the link would close a loop.
  bool set_parent(ContainerIdx child, std::optional<ContainerIdx> parent) const;
  ParentLookup get_parent(ContainerIdx idx) const;
  // The parent recorded in the table, asking no resolver or loader; none for a root or unknown.
  std::optional<ContainerIdx> known_parent(ContainerIdx idx) const;
  // Counts the changes of recorded links: a link moved or forgotten, containers rolled back.
  // New links do not count.
  std::uint64_t relinks() const;
  // Unknown is no parent when a loader is installed and "InternalError: Parent is not registered"
  // otherwise.
  std::optional<ContainerIdx> parent_of(ContainerIdx idx) const;
  // Asks the installed loader for the change that created the normal container (peer, counter),
  // which records the container's parent; true when it did. False without a loader.
  bool load_creation(PeerID peer, Counter counter) const;
  // 1 for a root, parent's depth + 1 below it; 0 when the chain to a root cannot be known.
  std::uint32_t get_depth(ContainerIdx idx) const;
  // The cached depth without any climbing (0: not known yet).
  std::uint32_t known_depth(ContainerIdx idx) const;

  // For the container and each ancestor that `accept`s, appends a copy of `item` to map[ancestor].
  template <class Item, class Map>
  void visit_ancestors(ContainerIdx idx, const std::function<bool(ContainerIdx)>& accept, Map& map,
                       const Item& item) const {
    for_each_ancestor(idx, [&](ContainerIdx cur) {
      if (accept(cur)) map[cur].push_back(item);
    });
  }
  // Calls `visit` for the container and each of its ancestors, nearest first.
  void for_each_ancestor(ContainerIdx idx, const std::function<void(ContainerIdx)>& visit) const;

  std::vector<ContainerIdx> root_containers() const;
  std::vector<ContainerIdx> all_root_form_containers() const;
  // (registered containers, bytes in the string arena)
  std::pair<std::uint32_t, std::uint32_t> sizes() const;

  ArenaCheckpoint checkpoint() const;
  // Drops the containers registered since, and puts back every parent link written since on
  // the older ones (a refused change may have moved one under a new parent).
  void rollback_to(const ArenaCheckpoint& checkpoint) const;
  // Keeps what was done since the checkpoint.
  void release(const ArenaCheckpoint& checkpoint) const;
  void forget_parents(const std::vector<ContainerIdx>& containers) const;
  void shrink_to_fit() const;

  void set_parent_resolver(ParentResolver resolver) const;
  void set_parent_loader(ParentLoader loader) const;

  StrSlice alloc_str(std::string_view text) const;
  StrSlice str_slice_bytes(std::uint32_t start, std::uint32_t end) const;
  StrSlice str_slice_by_unicode(std::uint32_t start, std::uint32_t end) const;

  // Handles to the same arena compare equal.
  friend bool operator==(const SharedArena& a, const SharedArena& b) { return a.inner_ == b.inner_; }

  // Estimated bytes of the tables (by reserved slots) and the string arena, saturating.
  friend std::uint64_t arena_estimate_memory(const SharedArena& arena);

 private:
  struct Inner;
  std::shared_ptr<Inner> inner_;
};

}  // namespace kelm
