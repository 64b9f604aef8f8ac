// The value part of a container record, read on its own: enough to answer value reads, map
// lookups, list reads and lengths, and text lengths without building the container's state.
//
//   WF_TRY(kelm::DecodedLazyValue part, kelm::decode_lazy_value(kelm::ContainerType::text(), value_bytes));
//   const auto& text = std::get<kelm::LazyText>(part.value);   // lengths counted once, here
//
//   kelm::EncodedContainer encoded{.value_offset = 3, .bytes = shared_record};
//   encoded.value = std::move(part.value);
//   std::uint64_t held = kelm::lazy_value_size(encoded);       // cached in value_size
//
// A tree has no value part of its own (its record body is its state), so it never has one here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// The value of a list, movable list, counter or unknown container.
struct LazyPlain {
  KelmValue value;
};
// A text with its lengths, counted once when it was read.
struct LazyText {
  std::uint64_t unicode_len = 0;
  std::uint64_t utf16_len = 0;
  KelmValue text;  // a string
};
// A map's entries, ordered by key bytes (a key that is a prefix of another first), and the map
// value built from them the first time the whole value is asked for.
struct LazyMap {
  std::map<std::string, KelmValue> entries;
  std::optional<KelmValue> built;
};
using LazyValue = std::variant<LazyPlain, LazyText, LazyMap>;

// The map value of a lazy map's entries.
KelmValue lazy_map_value(const LazyMap& map);
// The value a lazy value stands for; a map builds its value once and keeps it.
KelmValue lazy_value_take(LazyValue& value);
// The same without keeping anything: a map not yet built is built for the answer only.
KelmValue lazy_value_peek(const LazyValue& value);

// A container record kept encoded: where its parts start and what has been read of it.
struct EncodedContainer {
  std::optional<std::uint64_t> value_offset;  // the header's length, once parsed
  std::optional<std::uint64_t> state_offset;  // set with the value
  std::optional<LazyValue> value;
  // Estimate of what `value` holds; none until measured, dropped when the value changes.
  std::optional<std::uint64_t> value_size;
  // The whole record, shared with the store and with temporary readers.
  std::shared_ptr<const Bytes> bytes;
};

// 0 without a value; else the cached estimate, measured and cached when missing: a plain value
// or a text its heap size plus 48, a map 72 plus per entry its key, its value's heap size and
// 32, plus the built map's heap size once built. Sums saturate.
std::uint64_t lazy_value_size(EncodedContainer& encoded);
// The same measure, uncached.
std::uint64_t lazy_value_estimate(const LazyValue& value);

struct DecodedLazyValue {
  LazyValue value;
  std::size_t consumed = 0;  // bytes of the value part; the state part follows
};
// The value part of a record of this type, given the bytes after its header. A counter's value
// is the rest of the record: nothing (0.0) or an 8-byte little-endian double, else "Decode
// counter value failed". Text that does not read is "Decode list value failed". A tree has no
// value part: asking for one is a broken invariant of the caller.
base::Result<DecodedLazyValue, KelmError> decode_lazy_value(ContainerType type, BytesView value_part);
// A text record's value part: a string and the bytes it took.
base::Result<std::pair<KelmValue, std::size_t>, KelmError> decode_text_value(BytesView value_part);

// The length of a UTF-8 text in UTF-16 code units (a scalar value above U+FFFF counts two).
std::uint64_t utf16_len_of(std::string_view utf8);

}  // namespace kelm
