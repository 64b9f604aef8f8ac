/*
 * Keeps a version's heads as one inline ID or, from two peers on, as a map that copies share until
 * one is written. push and remove move between the two forms, so map_ is set exactly when there
 * are two or more heads, and as_single and equality rely on that. Writes to an existing map go
 * through unique_map. Encoding sorts the heads; decoding takes them in any order.
 */
#include "kelm/version/frontiers.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {

Frontiers Frontiers::from_id(ID id) {
  Frontiers f;
  f.single_ = id;
  return f;
}

Frontiers Frontiers::from_ids(const std::vector<ID>& ids) {
  Frontiers f;
  for (ID id : ids) f.push(id);
  return f;
}

Frontiers::Frontiers(std::initializer_list<ID> ids) {
  for (ID id : ids) push(id);
}

bool Frontiers::contains(ID id) const {
  if (map_) {
    auto it = map_->find(id.peer);
    return it != map_->end() && it->second == id.counter;
  }
  return single_ && *single_ == id;
}

// Call this before changing the map: copies of this object may hold the same one, and a write in
// place would change their heads too.
Frontiers::Map& Frontiers::unique_map() {
  if (map_.use_count() != 1) map_ = std::make_shared<Map>(*map_);
  return *map_;
}

void Frontiers::normalise() {
  if (!map_) return;
  if (map_->size() == 1) {
    auto [peer, counter] = *map_->begin();
    single_ = ID{peer, counter};
    map_.reset();
  } else if (map_->empty()) {
    single_.reset();
    map_.reset();
  }
}

// Keeps one head per peer, the higher counter winning: pushing counter 3 of a peer whose head is 5
// leaves 5. A second peer is what creates the map.
void Frontiers::push(ID id) {
  if (map_) {
    auto& map = unique_map();
    auto [it, inserted] = map.emplace(id.peer, id.counter);
    if (!inserted) it->second = std::max(it->second, id.counter);
    return;
  }
  if (!single_) {
    single_ = id;
  } else if (single_->peer == id.peer) {
    single_->counter = std::max(single_->counter, id.counter);
  } else {
    auto map = std::make_shared<Map>();
    map->emplace(single_->peer, single_->counter);
    map->emplace(id.peer, id.counter);
    map_ = std::move(map);
    single_.reset();
  }
}

void Frontiers::remove(ID id) {
  if (map_) {
    auto it = map_->find(id.peer);
    if (it == map_->end() || it->second != id.counter) return;
    // Erases by key, because unique_map may have switched to a copy and left the iterator pointing
    // into the old map.
    unique_map().erase(id.peer);
    normalise();
    return;
  }
  if (single_ && *single_ == id) single_.reset();
}

void Frontiers::update_on_new_change(ID last_id, const Frontiers& deps) {
  // When deps are the whole version, the new op replaces all heads at once. Past 8 heads the
  // comparison is skipped, and the loop below reaches the same result.
  if (len() <= 8 && *this == deps) {
    map_.reset();
    single_ = last_id;
    return;
  }
  // heads() returns a copy, so the loop stays valid even if deps is this object. Deps that are not
  // current heads are passed over by remove.
  for (ID dep : deps.heads()) remove(dep);
  push(last_id);
}

std::vector<ID> Frontiers::ids() const {
  std::vector<ID> out;
  if (map_) {
    out.reserve(map_->size());
    for (const auto& [peer, counter] : *map_) out.push_back(ID{peer, counter});
  } else if (single_) {
    out.push_back(*single_);
  }
  return out;
}

FrontierHeads Frontiers::heads() const {
  FrontierHeads out;
  for_each_id([&](ID id) { out.ids_.push_back(id); });
  return out;
}

FrontierHeads Frontiers::sorted_heads() const {
  FrontierHeads out = heads();
  std::sort(out.ids_.begin(), out.ids_.end());
  return out;
}

std::vector<ID> Frontiers::to_sorted_ids() const {
  std::vector<ID> out = ids();
  std::sort(out.begin(), out.end());
  return out;
}

std::unordered_set<ID, IdHash> Frontiers::to_id_set() const {
  std::unordered_set<ID, IdHash> out;
  out.reserve(len());
  for (ID id : ids()) out.insert(id);
  return out;
}

bool operator==(const Frontiers& a, const Frontiers& b) {
  if (a.len() != b.len()) return false;
  if (bool(a.map_) != bool(b.map_)) panic(kUnreachable);
  if (!a.map_) return a.single_ == b.single_;
  if (a.map_ == b.map_) return true;
  // One direction is enough, since the sizes are equal and a peer occurs once in a map.
  for (const auto& [peer, counter] : *a.map_) {
    auto it = b.map_->find(peer);
    if (it == b.map_->end() || it->second != counter) return false;
  }
  return true;
}

// Heads {1: 7, 2: 1} become 2, 1, 14, 2, 2: the count, then peer and zigzagged counter in turn.
void Frontiers::encode_into(Bytes& out) const {
  auto sorted = to_sorted_ids();
  write_uleb128(out, sorted.size());
  for (ID id : sorted) {
    write_uleb128(out, id.peer);
    write_uleb128(out, zigzag32(id.counter));
  }
}

Bytes Frontiers::encode() const {
  Bytes out;
  encode_into(out);
  return out;
}

base::Result<Frontiers, KelmError> Frontiers::decode(BytesView bytes) {
  auto fail = [] { return base::Err(KelmError::decode_error("Decode Frontiers error")); };
  ByteReader in(bytes);
  auto count = in.read_uleb128_u64();
  if (!count || *count > in.remaining() / 2) return fail();  // each ID takes two bytes at least
  std::vector<ID> ids;
  ids.reserve(static_cast<std::size_t>(*count));
  bool strictly_sorted = true;
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto peer = in.read_uleb128_u64();
    if (!peer) return fail();
    auto counter = in.read_uleb128_u32();
    if (!counter) return fail();
    if (!ids.empty() && *peer <= ids.back().peer) strictly_sorted = false;
    ids.push_back(ID{*peer, unzigzag32(*counter)});
  }
  // Strictly rising peers are distinct, so they can fill the map directly. Fewer than two IDs must
  // not take the map form, and a repeated or falling peer goes through push, which keeps the
  // higher counter.
  if (ids.size() >= 2 && strictly_sorted) {
    Frontiers f;
    auto map = std::make_shared<Map>();
    map->reserve(ids.size());
    for (ID id : ids) map->emplace(id.peer, id.counter);
    f.map_ = std::move(map);
    return f;
  }
  return from_ids(ids);
}

std::string debug_string(const Frontiers& f) {
  std::string out = "Frontiers([";
  auto ids = f.to_sorted_ids();
  for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + to_string(ids[i]);
  return out + "])";
}

}  // namespace kelm
