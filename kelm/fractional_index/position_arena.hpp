// The table of distinct position keys that tree encoders write once and refer to by index:
// keys get dense indexes in the order first registered. Up to eight keys are searched linearly;
// the ninth builds a hash index.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelm/fractional_index/fractional_index.hpp"

namespace kelm {

class PositionArena {
 public:
  static constexpr std::size_t kSmallMax = 8;

  std::uint32_t register_key(const FractionalIndex& key);
  std::size_t size() const { return keys_.size(); }
  bool is_indexed() const { return indexed_; }
  // The keys in index order.
  std::vector<FractionalIndex> into_list() && { return std::move(keys_); }

 private:
  static std::string bytes_of(const FractionalIndex& k) {
    return std::string(k.bytes().begin(), k.bytes().end());
  }
  std::vector<FractionalIndex> keys_;
  bool indexed_ = false;
  std::unordered_map<std::string, std::uint32_t> index_;
};

inline std::uint32_t PositionArena::register_key(const FractionalIndex& key) {
  if (!indexed_) {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (keys_[i] == key) return static_cast<std::uint32_t>(i);
    }
    if (keys_.size() < kSmallMax) {
      keys_.push_back(key);
      return static_cast<std::uint32_t>(keys_.size() - 1);
    }
    index_.reserve(keys_.size() + 1);
    for (std::size_t i = 0; i < keys_.size(); ++i) index_.emplace(bytes_of(keys_[i]), static_cast<std::uint32_t>(i));
    indexed_ = true;
  }
  auto [it, added] = index_.emplace(bytes_of(key), static_cast<std::uint32_t>(keys_.size()));
  if (added) keys_.push_back(key);
  return it->second;
}

}  // namespace kelm
