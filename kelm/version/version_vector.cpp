/*
 * Stores a version as an exclusive end counter per peer, in a plain sorted map and in a persistent
 * form with inline pairs or a shared map. Comparison, equality and merging of plain vectors weigh
 * a counter below 1 like a missing peer, while get and encode still show the stored value. The
 * bulk paths of merge and decode build a sorted sequence without repeats before the map adopts it.
 * The persistent form copies a shared map before changing it, and its merge compares raw counters.
 */
#include "kelm/version/version_vector.hpp"

#include <algorithm>

namespace kelm {

namespace {
Counter pos(Counter c) { return c < 0 ? 0 : c; }
}  // namespace

std::optional<Counter> VersionVector::get(PeerID peer) const {
  auto it = map_.find(peer);
  if (it == map_.end()) return std::nullopt;
  return it->second;
}

// Raises an end but does not lower it. A missing peer is entered with whatever end is given, even
// 0 or less.
void VersionVector::extend_to_include_end(PeerID peer, Counter end) {
  auto [it, inserted] = map_.emplace(peer, end);
  if (!inserted && it->second < end) it->second = end;
}

void VersionVector::merge(const VersionVector& other) {
  // A few entries are placed one by one; many go in one pass over both sorted sequences, so
  // that a merge of two large versions stays linear.
  if (other.map_.size() <= 8 || other.map_.size() * 8 <= map_.size()) {
    for (const auto& [peer, counter] : other.map_) {
      // Such an end covers no op, so it neither creates an entry nor touches an existing one.
      if (counter < 1) continue;
      auto [it, inserted] = map_.emplace(peer, counter);
      if (!inserted) it->second = std::max(pos(it->second), counter);
    }
    return;
  }
  Map::sequence_type merged;
  merged.reserve(map_.size() + other.map_.size());
  auto a = map_.begin();
  auto b = other.map_.begin();
  while (a != map_.end() || b != other.map_.end()) {
    // The end checks come before the key comparison, so neither iterator is read past its end.
    if (b == other.map_.end() || (a != map_.end() && a->first < b->first)) {
      merged.push_back(*a++);
    } else if (a == map_.end() || b->first < a->first) {
      if (b->second >= 1) merged.push_back(*b);
      ++b;
    } else {
      // When other holds no op of this peer, our stored counter stays as it is, even if negative.
      merged.emplace_back(a->first, b->second >= 1 ? std::max(pos(a->second), b->second) : a->second);
      ++a;
      ++b;
    }
  }
  // ordered_unique_range makes the map trust the order without sorting, so the walk above must
  // emit a peer once and in rising order.
  map_.adopt_sequence(boost::container::ordered_unique_range, std::move(merged));
}

std::optional<VersionOrder> VersionVector::partial_cmp(const VersionVector& b) const {
  const VersionVector& a = *this;
  if (a.empty() && b.empty()) return VersionOrder::Equal;
  // Peers can only clear these flags: ge falls where b is ahead, le where a is ahead, eq in both
  // cases. {1: 6} against {1: 5, 2: 1} loses le at peer 1 and ge at peer 2, so there is no order.
  bool eq = true, ge = true, le = true;
  for (const auto& [peer, cb] : b.map_) {
    auto ca = a.get(peer);
    if (ca) {
      ge &= cb <= pos(*ca);
      if (*ca > pos(cb)) le = false;
      eq &= (*ca <= pos(cb) && cb <= pos(*ca));
    } else if (cb > 0) {
      eq = false;
      ge = false;
    }
  }
  for (const auto& [peer, ca] : a.map_) {
    if (!b.map_.count(peer) && ca > 0) {
      eq = false;
      le = false;
    }
  }
  // Tested first, because ge and le also hold for equal vectors.
  if (eq) return VersionOrder::Equal;
  if (ge) return VersionOrder::Greater;
  if (le) return VersionOrder::Less;
  return std::nullopt;
}

std::uint64_t VersionVector::ops_beyond(const VersionVector& other) const {
  std::uint64_t total = 0;
  for (const auto& [peer, c] : map_) {
    Counter base = pos(other.get_or_zero(peer));
    // base is at least 0, so a counter of 0 or less adds nothing.
    if (c > base) total += std::uint64_t(std::int64_t(c) - std::int64_t(base));
  }
  return total;
}

std::vector<std::pair<PeerID, Counter>> VersionVector::sorted_entries() const {
  return std::vector<std::pair<PeerID, Counter>>(map_.begin(), map_.end());
}

bool operator==(const VersionVector& a, const VersionVector& b) {
  auto covered = [](const VersionVector& x, const VersionVector& y) {
    for (const auto& [peer, c] : x.map_) {
      if (c < 1) {
        if (y.get_or_zero(peer) >= 1) return false;
      } else if (y.get(peer) != c) {
        return false;
      }
    }
    return true;
  };
  // One pass looks at x's peers alone: {} against {1: 1} passes the first and fails the second.
  return covered(a, b) && covered(b, a);
}

Bytes VersionVector::encode() const {
  Bytes out;
  // Entries below 1 are counted and written too, so vectors that compare equal can differ in
  // bytes: {} is 00, {1: 0} is 01 01 00.
  write_uleb128(out, map_.size());
  // Sorted so that one vector always encodes to the same bytes on every build.
  for (const auto& [peer, counter] : map_) {
    write_uleb128(out, peer);
    write_uleb128(out, zigzag32(counter));
  }
  return out;
}

base::Result<VersionVector, KelmError> VersionVector::decode(BytesView bytes) {
  ByteReader in(bytes);
  auto count = in.read_uleb128_u64();
  if (!count) return base::Err(KelmError::decode_version_vector_error());
  // Every pair takes at least two bytes, so a count beyond that cannot be honest.
  Map::sequence_type pairs;
  // Caps the memory taken on the word of the count. A count that is too high is refused in the
  // loop, at the first entry that cannot be read.
  pairs.reserve(static_cast<std::size_t>(std::min<std::uint64_t>({*count, 65536, in.remaining() / 2})));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto peer = in.read_uleb128_u64();
    if (!peer) return base::Err(KelmError::decode_version_vector_error());
    auto counter = in.read_uleb128_u32();
    if (!counter) return base::Err(KelmError::decode_version_vector_error());
    pairs.emplace_back(*peer, unzigzag32(*counter));
  }
  // Sorted once (a peer named twice keeps its last entry), not inserted one by one into the
  // sorted block, which bytes in reverse order would make quadratic.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  Map::sequence_type unique;
  unique.reserve(pairs.size());
  // The stable sort left repeats of a peer in input order, so overwriting keeps the later one: 1:
  // 3 followed by 1: 4 yields 4.
  for (const auto& pair : pairs) {
    if (!unique.empty() && unique.back().first == pair.first) {
      unique.back().second = pair.second;
    } else {
      unique.push_back(pair);
    }
  }
  VersionVector vv;
  vv.map_.adopt_sequence(boost::container::ordered_unique_range, std::move(unique));
  return vv;
}

std::string debug_string(const VersionVector& vv) {
  std::string out = "VersionVector({";
  bool first = true;
  for (const auto& [peer, counter] : vv.sorted_entries()) {
    if (!first) out += ", ";
    first = false;
    out += std::to_string(peer) + ": " + std::to_string(counter);
  }
  return out + "})";
}

std::optional<Counter> PersistentVersionVector::get(PeerID peer) const {
  if (shared_) {
    auto it = shared_->find(peer);
    if (it == shared_->end()) return std::nullopt;
    return it->second;
  }
  // Slots from small_len_ on are unused, and the live ones stand in order of arrival, hence the
  // linear search.
  for (std::size_t i = 0; i < small_len_; ++i) {
    if (small_[i].first == peer) return small_[i].second;
  }
  return std::nullopt;
}

bool PersistentVersionVector::includes_id(ID id) const {
  if (id.counter < 0 || empty()) return false;
  auto c = get(id.peer);
  return c && id.counter < *c;
}

// Overwrites, so it can also lower a counter; merge compares before it calls this.
void PersistentVersionVector::set(PeerID peer, Counter counter) {
  if (shared_) {
    auto it = shared_->find(peer);
    if (it != shared_->end() && it->second == counter) return;
    // Another holder keeps the old map and the write goes to a copy. The iterator still points
    // into the old map, so the write looks the peer up again.
    if (shared_.use_count() != 1) shared_ = std::make_shared<VersionVector::Map>(*shared_);
    (*shared_)[peer] = counter;
    return;
  }
  for (std::size_t i = 0; i < small_len_; ++i) {
    if (small_[i].first == peer) {
      small_[i].second = counter;
      return;
    }
  }
  if (small_len_ < small_.size()) {
    small_[small_len_++] = {peer, counter};
    return;
  }
  auto map = std::make_shared<VersionVector::Map>();
  // The inline array is full at this point, so copying all its slots brings in no unused one.
  for (const auto& pair : small_) map->insert(pair);
  map->emplace(peer, counter);
  shared_ = std::move(map);
  small_len_ = 0;
}

void PersistentVersionVector::merge(const PersistentVersionVector& other) {
  if (other.empty()) return;
  if (empty()) {
    *this = other;
    return;
  }
  auto raise = [](PersistentVersionVector& into, const PersistentVersionVector& from) {
    for (const auto& [peer, counter] : from.entries()) {
      auto mine = into.get(peer);
      if (!mine || *mine < counter) into.set(peer, counter);
    }
  };
  // Starting from the side with more peers leaves fewer entries to go through. If this vector
  // raises nothing in a larger other, the result goes on sharing other's map.
  if (len() >= other.len()) {
    raise(*this, other);
  } else {
    PersistentVersionVector merged = other;
    raise(merged, *this);
    *this = std::move(merged);
  }
}

VersionVector PersistentVersionVector::to_version_vector() const {
  VersionVector vv;
  for (const auto& [peer, counter] : entries()) vv.insert(peer, counter);
  return vv;
}

std::vector<std::pair<PeerID, Counter>> PersistentVersionVector::entries() const {
  if (shared_) return {shared_->begin(), shared_->end()};
  // Stops at small_len_, so unused slots do not show up as entries.
  return {small_.begin(), small_.begin() + small_len_};
}

}  // namespace kelm
