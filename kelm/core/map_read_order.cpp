#include "kelm/core/map_read_order.hpp"

#include <limits>

#include "kelm/core/kelm_value.hpp"

namespace kelm {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::size_t MapReadOrder::bucket_count_for(std::size_t size) {
  if (size >= bucket_counts_.size()) bucket_counts_.resize(size + 1, 0);
  std::size_t& count = bucket_counts_[size];
  if (count == 0) {
    KelmMap probe;
    probe.reserve(size);
    count = probe.bucket_count();
  }
  return count;
}

const std::vector<std::uint32_t>& MapReadOrder::of(std::span<const std::string_view> keys) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  order_.clear();
  if (n <= 1) {
    if (n == 1) order_.push_back(0);
    return order_;
  }
  const std::size_t buckets = bucket_count_for(n);
  newest_in_bucket_.assign(buckets, kNone);
  bucket_of_.resize(n);
  older_in_bucket_.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // Both libraries take the hash modulo the bucket count (a power of two masks alike).
    const auto bucket = static_cast<std::uint32_t>(MapKeyHash{}(keys[i]) % buckets);
    bucket_of_[i] = bucket;
    older_in_bucket_[i] = newest_in_bucket_[bucket];
    newest_in_bucket_[bucket] = i;
  }
  // The keys that opened a bucket, newest first, each followed by the rest of its bucket.
  for (std::uint32_t i = n; i-- > 0;) {
    if (older_in_bucket_[i] != kNone) continue;
    for (std::uint32_t k = newest_in_bucket_[bucket_of_[i]]; k != kNone; k = older_in_bucket_[k]) order_.push_back(k);
  }
  return order_;
}

}  // namespace kelm
