// The change store's set of root container names.
#include "kelm/core/mergeable_child.hpp"
#include "kelm/oplog/change_store/change_store.hpp"

namespace kelm {

// Returns true when the set is still usable, even if nothing was inserted; false means the budget
// ran out and the set was abandoned, so callers stop walking.
bool ChangeStore::RootNames::add(const ContainerID& id) {
  // Mergeable children are known by their prefix: their names say which map they belong to.
  if (!id.is_root() || id.name().view().starts_with(kMergeableNamePrefix) || names.count(id.name())) return true;
  const std::uint64_t len = id.name().view().size();
  // Known names returned earlier, so each distinct name is counted once. A total exactly equal to
  // kBudget is still accepted.
  if (total_bytes + len > kBudget) {
    abandon();
    return false;
  }
  names.insert(id.name());
  total_bytes += len;
  return true;
}

void ChangeStore::RootNames::abandon() {
  state = State::Abandoned;
  names = {};
  total_bytes = 0;
}

// Expects root_names_mutex_ to be held. A container index that cannot be resolved abandons the
// set, since a missing name would turn into a wrong "does not exist".
bool ChangeStore::count_change_roots(const Change& change) const {
  for (const Op& op : change.ops) {
    std::optional<ContainerID> id = arena_ ? arena_->id_of(op.container) : std::nullopt;
    if (!id) {
      root_names_.abandon();
      return false;
    }
    if (!root_names_.add(*id)) return false;
  }
  return true;
}

void ChangeStore::track_root_names(const Change& change) {
  if (!root_names_tracked_.load(std::memory_order_acquire)) return;
  Lock lock(root_names_mutex_.m);
  if (root_names_.state == RootNames::State::Tracking) count_change_roots(change);
}

// Runs under the root_names_mutex_ its caller holds, then takes the kv lock and, with that still
// held, the inner lock.
void ChangeStore::build_root_names() const {
  RootNames& names = root_names_;
  names.state = RootNames::State::Tracking;
  // Raised before the walk, so a change tracked meanwhile waits for the mutex and is added
  // afterwards instead of being missed. Meeting a name twice does no harm.
  root_names_tracked_.store(true, std::memory_order_release);
  auto add_all = [&](const std::vector<ContainerID>& ids) {
    for (const ContainerID& id : ids) {
      if (!names.add(id)) return false;
    }
    return true;
  };
  Lock kv(kv_mutex_.m);
  // Stop means add() has already abandoned the set; Abandon leaves that to the code after the
  // walk.
  enum class Walk { Done, Abandon, Stop };
  const Walk stored = kv_.with([&](MemKvStore& s) {
    auto it = s.scan(KvBound::unbounded(), KvBound::unbounded());
    while (auto item = it->next()) {
      if (item->key.size() != 12) continue;  // the version keys
      auto header = read_block_header(item->value);
      if (!header) return Walk::Abandon;
      auto ids = block_container_ids(item->value, *header);
      if (!ids) return Walk::Abandon;
      if (!add_all(*ids)) return Walk::Stop;
    }
    return Walk::Done;
  });
  if (stored == Walk::Abandon) return names.abandon();
  if (stored == Walk::Stop) return;
  Lock inner(inner_mutex_.m);
  for (const auto& [key, block] : inner_.blocks) {
    if (block->bytes) {
      auto ids = block_bytes_container_ids(*block->bytes);
      if (!ids) return names.abandon();
      if (!add_all(*ids)) return;
      continue;
    }
    for (const Change& c : *block->changes) {
      if (!count_change_roots(c)) return;
    }
  }
}

bool ChangeStore::root_names_any_exist(std::span<const InternalString> names) const {
  if (names.empty()) return false;
  Lock lock(root_names_mutex_.m);
  if (root_names_.state == RootNames::State::NotBuilt) build_root_names();
  // True here means "may exist": without a full set, absence cannot be shown.
  if (root_names_.state == RootNames::State::Abandoned) return true;
  for (const InternalString& name : names) {
    if (root_names_.names.count(name)) return true;
  }
  return false;
}

}  // namespace kelm
