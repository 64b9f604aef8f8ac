// Frontiers: a version named by its heads, at most one ID per peer.
//
//   kelm::Frontiers f = kelm::Frontiers::from_id({peer, 9});
//   f.push({other, 2});                          // two heads: a shared map
//   f.update_on_new_change(last_id, deps);      // after appending a change
//   kelm::Bytes b = f.encode();                 // sorted by peer, then counter
//   auto back = kelm::Frontiers::decode(b);     // Result<Frontiers, KelmError>
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

class Frontiers;

// A copy of a Frontiers' heads to iterate over, in ids() order (or sorted); one head or two
// (a version where two writers' changes meet, the common case between concurrent peers) need
// no allocation.
class FrontierHeads {
 public:
  FrontierHeads() = default;
  explicit FrontierHeads(ID one) { ids_.push_back(one); }
  const ID* begin() const { return ids_.data(); }
  const ID* end() const { return ids_.data() + ids_.size(); }

 private:
  friend class Frontiers;
  boost::container::small_vector<ID, 2> ids_;
};

class Frontiers {
 public:
  using Map = std::unordered_map<PeerID, Counter, PeerHash>;

  Frontiers() = default;
  static Frontiers from_id(ID id);
  static Frontiers from_ids(const std::vector<ID>& ids);
  Frontiers(std::initializer_list<ID> ids);

  std::size_t len() const { return map_ ? map_->size() : (single_ ? 1 : 0); }
  bool is_empty() const { return len() == 0; }
  std::optional<ID> as_single() const { return map_ ? std::nullopt : single_; }
  bool contains(ID id) const;
  void push(ID id);
  // Removes the peer's head only when its counter is exactly id.counter.
  void remove(ID id);
  void update_on_new_change(ID last_id, const Frontiers& deps);
  // Heads in iteration order (not sorted).
  std::vector<ID> ids() const;
  // The same, to loop over.
  FrontierHeads heads() const;
  // The same heads, without building a vector.
  template <class F>
  void for_each_id(F&& f) const {
    if (map_) {
      for (const auto& [peer, counter] : *map_) f(ID{peer, counter});
    } else if (single_) {
      f(*single_);
    }
  }
  std::vector<ID> to_sorted_ids() const;
  // The same, to loop over.
  FrontierHeads sorted_heads() const;
  std::unordered_set<ID, IdHash> to_id_set() const;
  bool shares_map_with(const Frontiers& other) const { return map_ && map_ == other.map_; }

  Bytes encode() const;
  void encode_into(Bytes& out) const;
  // Any malformed input is DecodeError "Decode Frontiers error".
  static base::Result<Frontiers, KelmError> decode(BytesView bytes);

  friend bool operator==(const Frontiers& a, const Frontiers& b);

 private:
  Map& unique_map();
  void normalise();
  std::optional<ID> single_;
  std::shared_ptr<Map> map_;  // two or more heads
};

// Frontiers([1@2, 3@4]) with the heads sorted.
std::string debug_string(const Frontiers& f);

}  // namespace kelm
