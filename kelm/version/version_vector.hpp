// VersionVector: for every peer, the exclusive end counter of the operations a version holds.
//
//   kelm::VersionVector vv;
//   vv.insert(peer, 5);                         // holds counters 0..4 of peer
//   vv.includes_id(kelm::ID{peer, 4});          // true
//   auto order = a.partial_cmp(b);              // Less, Equal, Greater or nullopt (concurrent)
//   kelm::Bytes bytes = vv.encode();
//   auto back = kelm::VersionVector::decode(bytes);   // Result<VersionVector, KelmError>
//
// PersistentVersionVector is the cheap-to-clone form the causal graph caches per node.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

enum class VersionOrder { Less, Equal, Greater };

class VersionVector {
 public:
  // Sorted by peer in one block: a document's versions name a few peers, and the causal walks
  // copy, merge and compare them by the hundred thousand, where a hash map's node per peer and
  // bucket array made allocation the largest cost of a concurrent import.
  using Map = boost::container::flat_map<PeerID, Counter>;

  VersionVector() = default;
  VersionVector(std::initializer_list<std::pair<PeerID, Counter>> entries) : map_(entries.begin(), entries.end()) {}

  std::optional<Counter> get(PeerID peer) const;
  // The stored end, 0 when the peer has none.
  Counter get_or_zero(PeerID peer) const { return get(peer).value_or(0); }
  bool includes_id(ID id) const { return id.counter >= 0 && id.counter < get_or_zero(id.peer); }
  void insert(PeerID peer, Counter end) { map_[peer] = end; }
  void remove(PeerID peer) { map_.erase(peer); }
  // The peer's end for reading and writing in one lookup; a peer it lacks is added with 0.
  Counter& entry(PeerID peer) { return map_[peer]; }
  // Raises the peer's end to at least `end`.
  void extend_to_include_end(PeerID peer, Counter end);
  void merge(const VersionVector& other);
  std::optional<VersionOrder> partial_cmp(const VersionVector& other) const;
  // Operations this version holds that `other` does not.
  std::uint64_t ops_beyond(const VersionVector& other) const;

  std::size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  const Map& entries() const { return map_; }
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }
  // Entries sorted by peer (for stable output; the entries themselves iterate in that order).
  std::vector<std::pair<PeerID, Counter>> sorted_entries() const;

  Bytes encode() const;
  static base::Result<VersionVector, KelmError> decode(BytesView bytes);

  friend bool operator==(const VersionVector& a, const VersionVector& b);

 private:
  Map map_;
};

// VersionVector({1: 5, 2: 3}) with entries sorted by peer.
std::string debug_string(const VersionVector& vv);

class PersistentVersionVector {
 public:
  PersistentVersionVector() = default;
  std::optional<Counter> get(PeerID peer) const;
  bool includes_id(ID id) const;
  void set(PeerID peer, Counter counter);
  std::size_t len() const { return shared_ ? shared_->size() : small_len_; }
  bool empty() const { return len() == 0; }
  bool is_small() const { return !shared_; }
  // Whether both hold the same shared map (clones share it until one of them changes).
  bool shares_map_with(const PersistentVersionVector& other) const { return shared_ && shared_ == other.shared_; }
  // Every peer keeps the larger counter.
  void merge(const PersistentVersionVector& other);
  VersionVector to_version_vector() const;
  std::vector<std::pair<PeerID, Counter>> entries() const;

 private:
  // Up to four pairs inline; from the fifth distinct peer on, a shared map that clones share
  // and that is copied only when a holder changes it.
  std::array<std::pair<PeerID, Counter>, 4> small_{};
  std::size_t small_len_ = 0;
  std::shared_ptr<VersionVector::Map> shared_;
};

}  // namespace kelm
