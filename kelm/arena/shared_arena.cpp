/*
 * Gives container ids dense handles, records their parents, and answers parent and depth questions
 * from that record. Registration appends to the tables and links what a mergeable name encodes;
 * other links come from callers or, on demand, from the resolver and loader hooks. Depths are a
 * cache over the links, and moving a placed container clears them all. The tables share one lock
 * and the text has another; the hooks run with neither held, because they may call back into the
 * arena. Each checkpoint is to be ended by one rollback_to or release, since link changes are
 * journalled while one is open.
 */
#include "kelm/arena/shared_arena.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "kelm/core/kelm_mutex.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/core/size_estimate.hpp"

namespace kelm {

struct SharedArena::Inner {
  // A holder that leaves by an exception poisons it ("poisoned rwlock" from then on).
  mutable PoisonRwLock lock;
  // Slot i belongs to the handle whose to_index() is i, and depth and unrooted_at grow in step
  // with it. Entries are never removed, not even by a rollback, so an index keeps naming the same
  // container.
  std::vector<ContainerID> idx_to_id;
  // 1 for a root, the parent's depth plus one below it, and 0 while the depth is not known.
  std::vector<std::uint32_t> depth;
  // The links' generation (bumped whenever a container or a link is added or dropped), and per
  // container the generation at which its chain was last found not to reach a root: asking
  // again before anything changed answers at once instead of climbing the chain again, which
  // made a batch over a long unrooted chain quadratic.
  std::uint64_t generation = 1;
  // Bumped only when a recorded link changes or goes (or a rollback drops containers): readers
  // that trust the links they saw must then look again.
  std::uint64_t relinks = 0;
  std::vector<std::uint64_t> unrooted_at;
  // Holds mergeable children as well as real roots; real_roots leaves out the ids whose name
  // encodes a parent.
  std::vector<ContainerIdx> all_root_form;
  std::vector<ContainerIdx> real_roots;
  std::unordered_map<ContainerID, ContainerIdx> id_to_idx;
  // No entry: parent not known yet; an empty optional: a root.
  std::unordered_map<ContainerIdx, std::optional<ContainerIdx>> parents;
  // While a checkpoint is open: each link written or dropped, with what stood before (no value:
  // not known then), oldest first.
  struct ParentWrite {
    ContainerIdx child;
    // Two levels: an empty outer value means there was no entry, and an empty inner one means the
    // container was recorded as a root. Rollback has to tell them apart.
    std::optional<std::optional<ContainerIdx>> before;
  };
  std::vector<ParentWrite> journal;
  std::uint32_t open_checkpoints = 0;
  std::shared_ptr<const ParentResolver> resolver;
  std::shared_ptr<const ParentLoader> loader;

  mutable PoisonMutex str_lock;  // "poisoned mutex" the same way
  StrArena str;

  std::uint32_t count() const { return static_cast<std::uint32_t>(idx_to_id.size()); }

  void check_index(ContainerIdx idx) const {
    if (idx.to_index() >= idx_to_id.size()) {
      panic("index out of bounds: the len is " + std::to_string(idx_to_id.size()) + " but the index is " +
            std::to_string(idx.to_index()));
    }
  }
  const ContainerID& id_of(ContainerIdx idx) const {
    check_index(idx);
    return idx_to_id[idx.to_index()];
  }
  std::uint32_t& depth_of(ContainerIdx idx) {
    check_index(idx);
    return depth[idx.to_index()];
  }

  [[noreturn]] void cycle(ContainerIdx idx) const {
    panic("InternalError: the parent links of Some(" + debug_string(id_of(idx)) + ") form a cycle");
  }

  // Appends a new container; gives its handle and the parent a mergeable name encodes.
  std::pair<ContainerIdx, std::optional<ContainerID>> allocate(const ContainerID& id) {
    // Checked before anything is stored. A handle keeps just 27 bits of the index, so an unbounded
    // count would in the end repeat earlier handles.
    if (idx_to_id.size() >= SharedArena::kMaxContainers) panic("InternalError: too many containers in one document");
    ContainerIdx idx = ContainerIdx::from_parts(id.container_type(), count());
    idx_to_id.push_back(id);
    id_to_idx.emplace(id, idx);
    // Generations start at 1, so 0 never matches and a new container is not taken for one already
    // found unrooted.
    unrooted_at.push_back(0);
    ++generation;
    // A normal id says nothing about its parent, so it gets no entry in `parents` and its depth
    // stays unknown until someone links it.
    if (id.is_normal()) {
      depth.push_back(0);
      return {idx, std::nullopt};
    }
    all_root_form.push_back(idx);
    if (auto parts = split_mergeable_child_id(id)) {
      depth.push_back(0);
      return {idx, std::move(parts->parent)};
    }
    real_roots.push_back(idx);
    parents.emplace(idx, std::nullopt);
    depth.push_back(1);
    return {idx, std::nullopt};
  }

  // Needs the exclusive lock. A mergeable name can encode a parent that is itself mergeable, so
  // the loop allocates upwards until it meets a registered id or one that encodes no parent. For a
  // new C inside B inside root A, it collects the links C-B and B-A; applied in reverse they give
  // B depth 2 and C depth 3.
  ContainerIdx register_locked(const ContainerID& id) {
    if (auto it = id_to_idx.find(id); it != id_to_idx.end()) return it->second;
    auto [idx, parent_id] = allocate(id);
    std::vector<std::pair<ContainerIdx, ContainerIdx>> links;
    ContainerIdx child = idx;
    while (parent_id) {
      if (auto it = id_to_idx.find(*parent_id); it != id_to_idx.end()) {
        links.emplace_back(child, it->second);
        break;
      }
      auto next = allocate(*parent_id);
      links.emplace_back(child, next.first);
      child = next.first;
      parent_id = std::move(next.second);
    }
    // Topmost link first, so each parent's depth is known before its child's.
    for (auto it = links.rbegin(); it != links.rend(); ++it) set_parent_locked(it->first, it->second);
    return idx;
  }

  // Whether linking `child` under `parent` would make the child its own ancestor. A known
  // depth means the chain above reaches a root through known depths only, so a child of
  // unknown depth cannot be on it and the climb is skipped on the common path.
  bool link_would_loop(ContainerIdx child, ContainerIdx parent) {
    if (parent == child) return true;
    if (depth_of(parent) != 0 && depth_of(child) == 0) return false;
    std::optional<ContainerIdx> cur = parent;
    // The step limit ends the climb even if the recorded links should loop without passing through
    // `child`.
    for (std::uint32_t steps = 0; cur && steps <= count(); ++steps) {
      if (*cur == child) return true;
      auto it = parents.find(*cur);
      cur = it == parents.end() ? std::nullopt : it->second;
    }
    return false;
  }

  // False, and nothing recorded, when the link would close a loop of parents: only forged
  // bytes can claim one, and a loop would make every later climb endless.
  bool set_parent_locked(ContainerIdx child, std::optional<ContainerIdx> parent) {
    check_index(child);
    auto known = parents.find(child);
    // Repeating a known link changes nothing: the generation stays, so remembered answers remain
    // valid, and nothing is journalled.
    if (known != parents.end() && known->second == parent) return true;
    if (parent && link_would_loop(child, *parent)) return false;
    // Moving a placed container leaves its descendants' cached depths stale: forget them all
    // (only forged histories move containers, so this stays off the common path).
    if (known != parents.end() || depth_of(child) != 0) std::fill(depth.begin(), depth.end(), 0u);
    if (known != parents.end()) ++relinks;
    // Must come before the assignment below, because it reads the old parent through `known`.
    journal_write(child, known);
    parents[child] = parent;
    ++generation;
    // A root gets 1. Under a parent of depth 3 the child gets 4; under a parent of unknown depth
    // it stays 0, and get_depth fills it in when asked.
    std::uint32_t d = 1;
    if (parent) {
      std::uint32_t pd = depth_of(*parent);
      if (pd == std::numeric_limits<std::uint32_t>::max()) panic("InternalError: container depth overflows u32");
      d = pd == 0 ? 0 : pd + 1;
    }
    depth_of(child) = d;
    return true;
  }

  void journal_write(ContainerIdx child, std::unordered_map<ContainerIdx, std::optional<ContainerIdx>>::iterator known) {
    if (open_checkpoints == 0) return;
    if (known == parents.end()) journal.push_back({child, std::nullopt});
    else journal.push_back({child, known->second});
  }

  void close_checkpoint() {
    // Checkpoints hold positions in the journal, so it can be emptied only when the last open one
    // closes.
    if (open_checkpoints > 0 && --open_checkpoints == 0) journal.clear();
  }

  bool is_real_root_id(const ContainerID& id) const { return id.is_root() && !is_mergeable_child_id(id); }
};

SharedArena::SharedArena() : inner_(std::make_shared<Inner>()) {}

ContainerIdx SharedArena::register_container(const ContainerID& id) const {
  std::unique_lock guard(inner_->lock);
  return inner_->register_locked(id);
}

// Tries the shared lock first, which is enough when every id is known. One miss drops the partial
// result and starts over under the exclusive lock; ids already registered, here or by another
// thread in between, just return their existing handles.
std::vector<ContainerIdx> SharedArena::register_containers(const std::vector<ContainerID>& ids) const {
  std::vector<ContainerIdx> out;
  out.reserve(ids.size());
  {
    std::shared_lock guard(inner_->lock);
    for (const ContainerID& id : ids) {
      auto it = inner_->id_to_idx.find(id);
      if (it == inner_->id_to_idx.end()) break;
      out.push_back(it->second);
    }
  }
  if (out.size() == ids.size()) return out;
  out.clear();
  std::unique_lock guard(inner_->lock);
  for (const ContainerID& id : ids) out.push_back(inner_->register_locked(id));
  return out;
}

std::optional<ContainerIdx> SharedArena::try_register_container(const ContainerID& id) const {
  std::unique_lock guard(inner_->lock);
  Inner& in = *inner_;
  if (auto it = in.id_to_idx.find(id); it != in.id_to_idx.end()) return it->second;
  // The identifier and every not yet registered ancestor its mergeable name encodes.
  std::uint64_t fresh = 0;
  std::optional<ContainerID> next = id;
  // Counts what register_locked would allocate, so the limit is tested for the whole chain at
  // once. Otherwise a name with three new ancestors could panic halfway through. Counting and
  // registering share one lock, so the count cannot go stale.
  while (next && !in.id_to_idx.count(*next)) {
    ++fresh;
    auto parts = next->is_root() ? split_mergeable_child_id(*next) : std::nullopt;
    next = parts ? std::optional<ContainerID>(std::move(parts->parent)) : std::nullopt;
  }
  if (in.count() + fresh > kMaxContainers) return std::nullopt;
  return in.register_locked(id);
}

ContainerIdx SharedArena::register_with_parent(const ContainerID& id, ContainerIdx parent) const {
  ContainerIdx idx = register_container(id);
  set_parent(idx, parent);
  return idx;
}

bool SharedArena::register_with_parent(std::span<const ContainerID* const> ids, ContainerIdx parent,
                                       std::vector<ContainerIdx>& out) const {
  std::unique_lock guard(inner_->lock);
  bool linked = true;
  for (const ContainerID* id : ids) {
    ContainerIdx idx = inner_->register_locked(*id);
    // The call stands left of && so that it runs for the remaining ids after one link has been
    // refused. Every handle is appended to `out` either way.
    linked = inner_->set_parent_locked(idx, parent) && linked;
    out.push_back(idx);
  }
  return linked;
}

std::optional<ContainerIdx> SharedArena::register_child_link(const ContainerID& child, ContainerIdx parent) const {
  std::unique_lock guard(inner_->lock);
  ContainerIdx idx = inner_->register_locked(child);
  // A refused link leaves the child registered; only the link is missing.
  if (!inner_->set_parent_locked(idx, parent)) return std::nullopt;
  return idx;
}

void SharedArena::register_stored_containers(const std::vector<Bytes>& keys) const {
  std::unique_lock guard(inner_->lock);
  for (const Bytes& key : keys) {
    ContainerID id = decode_container_id(key);
    // Only ids in root form are taken. Those with a mergeable name bring their ancestors and links
    // along, while a normal key would reveal no parent.
    if (id.is_root()) inner_->register_locked(id);
  }
}

bool SharedArena::register_children(ContainerIdx parent, const std::vector<ContainerID>& children) const {
  for (const ContainerID& child : children) {
    // Stops at the first refused link; the children before it stay linked.
    if (!register_child_link(child, parent)) return false;
  }
  return true;
}

std::optional<ContainerIdx> SharedArena::id_to_idx(const ContainerID& id) const {
  std::shared_lock guard(inner_->lock);
  auto it = inner_->id_to_idx.find(id);
  if (it == inner_->id_to_idx.end()) return std::nullopt;
  return it->second;
}

std::optional<ContainerID> SharedArena::idx_to_id(ContainerIdx idx) const {
  std::shared_lock guard(inner_->lock);
  if (idx.to_index() >= inner_->idx_to_id.size()) return std::nullopt;
  return inner_->idx_to_id[idx.to_index()];
}

std::uint32_t SharedArena::container_count() const {
  std::shared_lock guard(inner_->lock);
  return inner_->count();
}

bool SharedArena::set_parent(ContainerIdx child, std::optional<ContainerIdx> parent) const {
  std::unique_lock guard(inner_->lock);
  return inner_->set_parent_locked(child, parent);
}

// Gives none both for a root and for a container whose parent is not known yet; get_parent tells
// the two apart.
std::optional<ContainerIdx> SharedArena::known_parent(ContainerIdx idx) const {
  std::shared_lock guard(inner_->lock);
  auto it = inner_->parents.find(idx);
  return it == inner_->parents.end() ? std::nullopt : it->second;
}

std::uint64_t SharedArena::relinks() const {
  std::shared_lock guard(inner_->lock);
  return inner_->relinks;
}

// Tries the cheapest source first: the id itself, the recorded link, the resolver, then the
// loader. What the resolver finds is recorded, so the next call ends at the recorded link.
ParentLookup SharedArena::get_parent(ContainerIdx idx) const {
  ContainerID id;
  std::shared_ptr<const ParentResolver> resolver;
  std::shared_ptr<const ParentLoader> loader;
  {
    std::shared_lock guard(inner_->lock);
    id = inner_->id_of(idx);
    if (inner_->is_real_root_id(id)) return ParentLookup::root();
    if (auto it = inner_->parents.find(idx); it != inner_->parents.end()) {
      return it->second ? ParentLookup::of(*it->second) : ParentLookup::root();
    }
    // Holding the shared pointers keeps both hooks alive after the lock is dropped, even if
    // another thread installs new ones meanwhile.
    resolver = inner_->resolver;
    loader = inner_->loader;
  }
  if (resolver && *resolver) {
    if (auto parent_id = (*resolver)(id)) {
      ContainerIdx parent = register_container(*parent_id);
      set_parent(idx, parent);
      return ParentLookup::of(parent);
    }
  }
  if (id.is_normal() && loader && *loader) {
    // The loader returns true when it could not help. After false, the answer is whatever link now
    // stands in the table, which may still be none.
    if ((*loader)(*this, id.peer(), id.counter())) return ParentLookup::unknown();
    std::shared_lock guard(inner_->lock);
    if (auto it = inner_->parents.find(idx); it != inner_->parents.end()) {
      return it->second ? ParentLookup::of(*it->second) : ParentLookup::root();
    }
  }
  return ParentLookup::unknown();
}

bool SharedArena::load_creation(PeerID peer, Counter counter) const {
  std::shared_ptr<const ParentLoader> loader;
  {
    std::shared_lock guard(inner_->lock);
    loader = inner_->loader;
  }
  return loader && *loader && !(*loader)(*this, peer, counter);
}

std::optional<ContainerIdx> SharedArena::parent_of(ContainerIdx idx) const {
  ParentLookup found = get_parent(idx);
  if (found.kind == ParentLookup::Kind::Parent) return found.parent;
  // With a loader installed an unknown parent is an expected answer and gives none, just as a root
  // does. Without one it is a broken precondition and panics.
  if (found.kind == ParentLookup::Kind::Unknown) {
    std::shared_lock guard(inner_->lock);
    if (!inner_->loader || !*inner_->loader) panic("InternalError: Parent is not registered");
  }
  return std::nullopt;
}

std::uint32_t SharedArena::known_depth(ContainerIdx idx) const {
  std::shared_lock guard(inner_->lock);
  return inner_->depth_of(idx);
}

// Returns 0 when no root can be reached. The first climb lets get_parent find and record missing
// links through the hooks; the second takes the exclusive lock and stores the depths. For C under
// B under root A, the chain collects C and B, A gives 1, and unwinding stores 2 for B and 3 for C.
std::uint32_t SharedArena::get_depth(ContainerIdx idx) const {
  {
    std::shared_lock guard(inner_->lock);
    if (std::uint32_t d = inner_->depth_of(idx); d != 0) return d;
    if (inner_->unrooted_at[idx.to_index()] == inner_->generation) return 0;
  }
  // Climb mostly under the read lock, letting get_parent resolve unknown links through hooks.
  ContainerIdx cur = idx;
  for (std::uint32_t steps = 0;; ++steps) {
    std::shared_lock guard(inner_->lock);
    // A chain with more steps than there are containers must have visited one twice.
    if (steps > inner_->count()) inner_->cycle(idx);
    if (inner_->depth_of(cur) != 0 || inner_->unrooted_at[cur.to_index()] == inner_->generation) break;
    auto it = inner_->parents.find(cur);
    if (it != inner_->parents.end()) {
      if (!it->second) break;
      cur = *it->second;
      continue;
    }
    // get_parent takes the lock itself and may run hooks that register containers, so the guard
    // has to go first.
    guard.unlock();
    ParentLookup found = get_parent(cur);
    if (found.kind != ParentLookup::Kind::Parent) break;
    cur = found.parent;
  }
  // Walk again under the write lock and write the depths down the chain.
  std::unique_lock guard(inner_->lock);
  Inner& in = *inner_;
  std::vector<ContainerIdx> chain;
  std::uint32_t d = 0;
  cur = idx;
  for (;;) {
    if (in.depth_of(cur) != 0) {
      d = in.depth_of(cur);
      break;
    }
    chain.push_back(cur);
    if (chain.size() > in.count()) in.cycle(idx);
    if (in.unrooted_at[cur.to_index()] == in.generation) {
      // Everything below an unrooted container is unrooted too, so the whole chain is marked and
      // later questions about it end at once.
      for (ContainerIdx unrooted : chain) in.unrooted_at[unrooted.to_index()] = in.generation;
      return 0;
    }
    auto it = in.parents.find(cur);
    if (it != in.parents.end() && it->second) {
      cur = *it->second;
      continue;
    }
    const ContainerID& id = in.id_of(cur);
    if (it != in.parents.end() || in.is_real_root_id(id)) {
      // The root's depth is set directly, so it must leave the chain or the unwinding below would
      // number it again.
      chain.pop_back();
      in.depth_of(cur) = 1;
      d = 1;
      break;
    }
    // The resolver may call back into the arena, so it runs without the lock.
    auto resolver = in.resolver;
    // A copy, because `id` refers into idx_to_id, which may be reallocated while the lock is
    // released.
    ContainerID cur_id = id;
    const std::uint64_t generation = in.generation;
    guard.unlock();
    std::optional<ContainerID> parent_id;
    if (resolver && *resolver) parent_id = (*resolver)(cur_id);
    guard.lock();
    if (!parent_id) {
      // If anything changed while the resolver ran, the failure may be out of date: 0 is still
      // returned, but not remembered.
      if (in.generation == generation) {
        for (ContainerIdx unrooted : chain) in.unrooted_at[unrooted.to_index()] = generation;
      }
      return 0;
    }
    ContainerIdx p = in.register_locked(*parent_id);
    if (in.is_real_root_id(*parent_id)) {
      in.parents.emplace(p, std::nullopt);
      // Clearing the depth cache wipes the roots' depths as well, so a root registered long ago
      // may need its 1 back.
      if (in.depth_of(p) == 0) in.depth_of(p) = 1;
    }
    cur = p;
  }
  // The chain's last entry is nearest the root, so taking entries from the end numbers each parent
  // before its child.
  while (!chain.empty()) {
    if (d == std::numeric_limits<std::uint32_t>::max()) panic("InternalError: container depth overflows u32");
    in.depth_of(chain.back()) = ++d;
    chain.pop_back();
  }
  return d;
}

// Visits the container itself first, then its ancestors up to the root. No lock is held during
// `visit`, so the callback may use the arena.
void SharedArena::for_each_ancestor(ContainerIdx idx, const std::function<void(ContainerIdx)>& visit) const {
  ContainerIdx cur = idx;
  for (std::uint32_t steps = 0;; ++steps) {
    // A chain longer than the arena loops (see the header).
    if (steps > container_count()) {
      std::shared_lock guard(inner_->lock);
      inner_->cycle(idx);
    }
    visit(cur);
    ParentLookup found = get_parent(cur);
    if (found.kind == ParentLookup::Kind::Root) return;
    if (found.kind == ParentLookup::Kind::Unknown) {
      std::shared_lock guard(inner_->lock);
      // With a loader the walk ends quietly, so the last container visited need not be a root.
      if (inner_->loader && *inner_->loader) return;
      panic("InternalError: Parent is not registered");
    }
    cur = found.parent;
  }
}

std::vector<ContainerIdx> SharedArena::root_containers() const {
  std::shared_lock guard(inner_->lock);
  return inner_->real_roots;
}

std::vector<ContainerIdx> SharedArena::all_root_form_containers() const {
  std::shared_lock guard(inner_->lock);
  return inner_->all_root_form;
}

std::pair<std::uint32_t, std::uint32_t> SharedArena::sizes() const {
  std::shared_lock guard(inner_->lock);
  // Both locks are held together here, with the table lock taken first; code that nests them must
  // keep that order.
  std::lock_guard str_guard(inner_->str_lock);
  return {inner_->count(), inner_->str.len_bytes()};
}

std::uint64_t arena_estimate_memory(const SharedArena& arena) {
  const SharedArena::Inner& in = *arena.inner_;
  std::uint64_t total = 0;
  // Counts reserved slots, not used ones: a depth list with room for 100 entries adds 400 even if
  // it holds 60. The arithmetic saturates, so a huge arena gives the maximum instead of wrapping
  // round.
  auto add = [&](std::uint64_t per_slot, std::uint64_t slots) { total = saturating_add(total, saturating_mul(per_slot, slots)); };
  {
    std::shared_lock guard(in.lock);
    add(24, in.idx_to_id.capacity());
    add(4, in.depth.capacity());
    add(8, in.unrooted_at.capacity());
    add(4, in.all_root_form.capacity());
    add(4, in.real_roots.capacity());
    add(36, std::max<std::uint64_t>(in.id_to_idx.bucket_count(), in.id_to_idx.size()));
    add(16, std::max<std::uint64_t>(in.parents.bucket_count(), in.parents.size()));
  }
  std::lock_guard str_guard(in.str_lock);
  add(1, in.str.len_bytes());
  return total;
}

ArenaCheckpoint SharedArena::checkpoint() const {
  ArenaCheckpoint cp;
  {
    std::unique_lock guard(inner_->lock);
    cp.container_count = inner_->count();
    cp.journal_size = inner_->journal.size();
    // From now on link changes are journalled. journal_size marks where this checkpoint's share
    // begins, so checkpoints can nest.
    ++inner_->open_checkpoints;
  }
  std::lock_guard str_guard(inner_->str_lock);
  cp.str = inner_->str.checkpoint();
  return cp;
}

void SharedArena::rollback_to(const ArenaCheckpoint& checkpoint) const {
  {
    std::unique_lock guard(inner_->lock);
    Inner& in = *inner_;
    const std::uint32_t n = checkpoint.container_count;
    // Links on the containers that stay, newest write first, back to what they were.
    bool relinked = false;
    // The order matters when a container was linked more than once. If it went from unknown to A
    // and then to B, undoing B restores A, and undoing A then removes the entry.
    for (std::size_t i = in.journal.size(); i > checkpoint.journal_size; --i) {
      const Inner::ParentWrite& write = in.journal[i - 1];
      if (write.child.to_index() >= n) continue;
      if (write.before) in.parents[write.child] = *write.before;
      else in.parents.erase(write.child);
      relinked = true;
    }
    // The undone entries go, so an outer checkpoint does not replay them. This has to precede
    // close_checkpoint, which may empty the journal.
    if (in.journal.size() > checkpoint.journal_size) in.journal.resize(checkpoint.journal_size);
    in.close_checkpoint();
    if (relinked) {
      std::fill(in.depth.begin(), in.depth.end(), 0u);
      ++in.generation;
      ++in.relinks;
    }
    if (in.count() > n) {
      for (auto it = in.parents.begin(); it != in.parents.end();) {
        bool late_child = it->first.to_index() >= n;
        bool late_parent = it->second && it->second->to_index() >= n;
        // Containers added since the checkpoint keep their handles; only links that involve them
        // are dropped. Ids in root form keep theirs, since the name itself says whether there is a
        // parent and which.
        if (in.id_of(it->first).is_normal() && (late_child || late_parent)) {
          it = in.parents.erase(it);
        } else {
          ++it;
        }
      }
      std::fill(in.depth.begin(), in.depth.end(), 0u);
      ++in.generation;
      ++in.relinks;
    }
  }
  std::lock_guard str_guard(inner_->str_lock);
  inner_->str.rollback(checkpoint.str);
}

void SharedArena::release(const ArenaCheckpoint&) const {
  std::unique_lock guard(inner_->lock);
  // Keeps all changes. The journal survives while another checkpoint is open, because that one may
  // still roll back over them.
  inner_->close_checkpoint();
}

void SharedArena::forget_parents(const std::vector<ContainerIdx>& containers) const {
  std::unique_lock guard(inner_->lock);
  for (ContainerIdx idx : containers) {
    inner_->check_index(idx);
    auto known = inner_->parents.find(idx);
    if (known == inner_->parents.end()) continue;
    // Journalled before the erase, so an open checkpoint can bring the link back. Once erased, the
    // parent counts as unknown, and get_parent goes to the hooks for it.
    inner_->journal_write(idx, known);
    inner_->parents.erase(known);
  }
  ++inner_->relinks;
  // The descendants' cached depths went through these links.
  std::fill(inner_->depth.begin(), inner_->depth.end(), 0u);
  ++inner_->generation;
}

void SharedArena::shrink_to_fit() const {
  {
    std::unique_lock guard(inner_->lock);
    Inner& in = *inner_;
    in.idx_to_id.shrink_to_fit();
    in.depth.shrink_to_fit();
    in.unrooted_at.shrink_to_fit();
    in.all_root_form.shrink_to_fit();
    in.real_roots.shrink_to_fit();
    // rehash(0) lets the table fall back to the buckets its present size needs.
    in.id_to_idx.rehash(0);
    in.parents.rehash(0);
  }
  std::lock_guard str_guard(inner_->str_lock);
  inner_->str.shrink_to_fit();
}

void SharedArena::set_parent_resolver(ParentResolver resolver) const {
  std::unique_lock guard(inner_->lock);
  inner_->resolver = std::make_shared<const ParentResolver>(std::move(resolver));
  // A new hook may find parents the old one could not, so the bump makes every remembered unrooted
  // answer be asked again.
  ++inner_->generation;
}

void SharedArena::set_parent_loader(ParentLoader loader) const {
  std::unique_lock guard(inner_->lock);
  inner_->loader = std::make_shared<const ParentLoader>(std::move(loader));
  ++inner_->generation;
}

// Text operations take only the text lock, so they do not hold up container lookups.
StrSlice SharedArena::alloc_str(std::string_view text) const {
  std::lock_guard str_guard(inner_->str_lock);
  return inner_->str.alloc_str(text);
}

StrSlice SharedArena::str_slice_bytes(std::uint32_t start, std::uint32_t end) const {
  std::lock_guard str_guard(inner_->str_lock);
  return inner_->str.slice_bytes(start, end);
}

StrSlice SharedArena::str_slice_by_unicode(std::uint32_t start, std::uint32_t end) const {
  std::lock_guard str_guard(inner_->str_lock);
  return inner_->str.slice_by_unicode(start, end);
}

}  // namespace kelm
