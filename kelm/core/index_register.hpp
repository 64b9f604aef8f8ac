// IndexRegister: hands out dense indices for the peers, keys and containers a change block or a
// stored container state refers to; the values are written once, in index order, as the tables
// the indices point into. The order of first registration is therefore part of the byte format.
//
//   kelm::IndexRegister<kelm::PeerID, kelm::PeerHash> peers;
//   peers.register_index(7);   // 0
//   peers.register_index(9);   // 1
//   peers.register_index(7);   // 0 again
//   peers.values();            // {7, 9}
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "kelm/core/ids.hpp"

namespace kelm {

// Enters each value into `index` with its running position: `first` for the first value, one
// more for each after it. The map keeps copies; a repeated value keeps its later position.
template <class V, class Map>
void register_by_position(std::span<const V> values, std::uint32_t first, Map& index) {
  index.reserve(index.size() + values.size());
  std::uint32_t position = first;
  for (const V& value : values) index.insert_or_assign(value, position++);
}

template <class V, class Hash>
class IndexRegister {
 public:
  // Up to this many values are searched linearly; the next one switches to a hash map.
  static constexpr std::size_t kSmallLimit = 8;

  std::uint32_t register_index(const V& value) {
    if (!large_) {
      for (std::size_t i = 0; i < values_.size(); ++i) {
        if (values_[i] == value) return static_cast<std::uint32_t>(i);
      }
      if (values_.size() < kSmallLimit) {
        values_.push_back(value);
        return static_cast<std::uint32_t>(values_.size() - 1);
      }
      large_ = true;
      register_by_position(std::span<const V>(values_), 0, index_);
    }
    auto [it, inserted] = index_.emplace(value, static_cast<std::uint32_t>(values_.size()));
    if (inserted) values_.push_back(value);
    return it->second;
  }

  // The index of a value registered before, or nothing.
  std::optional<std::uint32_t> find(const V& value) const {
    if (large_) {
      auto it = index_.find(value);
      if (it == index_.end()) return std::nullopt;
      return it->second;
    }
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (values_[i] == value) return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
  }

  std::size_t size() const { return values_.size(); }
  bool is_large() const { return large_; }
  const std::vector<V>& values() const { return values_; }

 private:
  std::vector<V> values_;
  std::unordered_map<V, std::uint32_t, Hash> index_;
  bool large_ = false;
};

using PeerRegister = IndexRegister<PeerID, PeerHash>;

}  // namespace kelm
