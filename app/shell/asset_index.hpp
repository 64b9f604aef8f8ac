// The exact-path index of the asset table: a static perfect hash. A path is hashed with the
// table's 64-bit key; the top bits pick a bucket, whose displacement pair together with the
// remaining bits picks one slot. The packer searches a key and displacements that give every
// path its own slot; lookup is one hash and one comparison.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wrenfold::shell {

struct AssetDisplacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct AssetPathHash {
  std::uint32_t bucket_bits;  // picks the bucket
  std::uint32_t f1;
  std::uint32_t f2;
};

constexpr AssetPathHash asset_path_hash(std::uint64_t key, std::string_view path) {
  std::uint64_t h = key ^ 0xcbf29ce484222325ull;
  for (char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  // The finaliser spreads every input bit over the whole word, so the three parts are
  // independent enough for the displacement search.
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return {static_cast<std::uint32_t>(h >> 42), static_cast<std::uint32_t>((h >> 21) & 0x1fffff),
          static_cast<std::uint32_t>(h & 0x1fffff)};
}

constexpr std::size_t asset_bucket(const AssetPathHash& hash, std::size_t buckets) {
  return hash.bucket_bits % buckets;
}

constexpr std::size_t asset_slot(const AssetPathHash& hash, AssetDisplacement d,
                                 std::size_t slots) {
  return static_cast<std::size_t>(
      (std::uint64_t(hash.f2) + std::uint64_t(hash.f1) * d.d1 + d.d2) % slots);
}

}  // namespace wrenfold::shell
