// The value codec of change blocks: one KelmValue tree to bytes and back, without recursion.
// Map keys are indexes into the block's key table; container values carry only their type and
// take their identity from the op that holds them.
//
//   kelm::Bytes out;
//   kelm::value_encode(out, value, [&](const kelm::InternalString& key) { return keys.register_key_index(key); });
//   kelm::ValueReader reader(section_bytes, /*element_budget=*/section_bytes.size());
//   auto v = kelm::value_decode_top(reader, key_table, op_peer, op_counter);   // DecodeDataCorruptionError on any fault
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

enum class ValueKindCode : std::uint8_t {
  Null = 0, True = 1, False = 2, I64 = 3, Double = 4, String = 5, Binary = 6, List = 7, Map = 8, Container = 9,
};

inline constexpr std::uint64_t kMaxValueCount = 0x10000000;

class ValueReader {
 public:
  ValueReader(BytesView bytes, std::uint64_t element_budget) : in_(bytes), budget_(element_budget) {}
  ByteReader& bytes() { return in_; }
  std::uint64_t element_budget() const { return budget_; }
  // Takes n from the budget; false when it does not hold that many.
  bool spend(std::uint64_t n) {
    if (n > budget_) return false;
    budget_ -= n;
    return true;
  }

 private:
  ByteReader in_;
  std::uint64_t budget_;
};

using KeyRegister = std::function<std::uint64_t(const InternalString& key)>;

// Appends the kind byte and payload; returns the number of bytes appended.
std::size_t value_encode(Bytes& out, const KelmValue& value, const KeyRegister& register_key);
base::Result<KelmValue, KelmError> value_decode_top(ValueReader& reader, std::span<const InternalString> keys,
                                                    PeerID peer, Counter counter);
base::Result<KelmValue, KelmError> value_decode(ValueReader& reader, std::span<const InternalString> keys,
                                                PeerID peer, Counter counter);
base::Result<std::uint64_t, KelmError> read_leb128_u64(ValueReader& reader);
ContainerID new_root_container_id(std::string_view name, ContainerType type);

}  // namespace kelm
