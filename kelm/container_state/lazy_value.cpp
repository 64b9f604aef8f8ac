/*
 * Reads the value part of an encoded container record into one of three lazy forms, hands values
 * out of that form and estimates the memory it holds. The decoder picks the form by container type
 * and reports how many bytes it used, which tells the caller where the state part starts. Taking a
 * value may store a built map inside the lazy form, so a size cached beside it in EncodedContainer
 * goes stale and has to be cleared by whoever took the value.
 */
#include "kelm/container_state/lazy_value.hpp"

#include "kelm/core/panic.hpp"
#include "kelm/core/size_estimate.hpp"
#include "kelm/delta/string_slice.hpp"
#include "kelm/state_codec/compact_format.hpp"
#include "kelm/state_codec/state_value_codec.hpp"
#include "kelm/state_frame/container_frame.hpp"

namespace kelm {

KelmValue lazy_map_value(const LazyMap& map) {
  KelmMap entries;
  entries.reserve(map.entries.size());
  for (const auto& [key, value] : map.entries) entries.emplace(key, value);
  return KelmValue::map(std::move(entries));
}

KelmValue lazy_value_take(LazyValue& value) {
  if (auto* map = std::get_if<LazyMap>(&value)) {
    // The built value is not compared with the entries again, so the entries must stay unchanged
    // once it is set.
    if (!map->built) map->built = lazy_map_value(*map);
    return *map->built;
  }
  return lazy_value_peek(value);
}

KelmValue lazy_value_peek(const LazyValue& value) {
  return std::visit(
      [](const auto& v) -> KelmValue {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, LazyPlain>) {
          return v.value;
        } else if constexpr (std::is_same_v<V, LazyText>) {
          return v.text;
        } else {
          return v.built ? *v.built : lazy_map_value(v);
        }
      },
      value);
}

namespace {

// What a value holds beyond the slot it sits in.
std::uint64_t heap_size(const KelmValue& value) {
  const std::uint64_t e = estimate_value_size(value);
  // An estimate no larger than the slot gives 0, because the unsigned subtraction would otherwise
  // wrap to a huge number.
  return e > SizeEstimate::kValueRecord ? e - SizeEstimate::kValueRecord : 0;
}

}  // namespace

std::uint64_t lazy_value_estimate(const LazyValue& value) {
  return std::visit(
      [](const auto& v) -> std::uint64_t {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, LazyPlain>) {
          return saturating_add(heap_size(v.value), 48);
        } else if constexpr (std::is_same_v<V, LazyText>) {
          return saturating_add(heap_size(v.text), 48);
        } else {
          SizeEstimate e;
          e.add(72);
          // An entry with key "cue" and a value holding 20 heap bytes costs 3 + 20 + 32 = 55, so a
          // map of that one entry comes to 72 + 55 = 127 before it is built.
          for (const auto& [key, entry] : v.entries) e.add(key.size()).add(heap_size(entry)).add(32);
          if (v.built) e.add(heap_size(*v.built));
          return e.total();
        }
      },
      value);
}

std::uint64_t lazy_value_size(EncodedContainer& encoded) {
  // This 0 is not cached, so a value read later is still measured.
  if (!encoded.value) return 0;
  if (!encoded.value_size) encoded.value_size = lazy_value_estimate(*encoded.value);
  return *encoded.value_size;
}

// Counts lead bytes without validating them, so the text must be well-formed UTF-8 for the result
// to mean anything.
std::uint64_t utf16_len_of(std::string_view utf8) {
  std::uint64_t units = 0;
  for (unsigned char b : utf8) {
    if ((b & 0xC0) != 0x80) ++units;  // a lead byte starts a scalar value
    if (b >= 0xF0) ++units;           // four bytes: outside the Basic Multilingual Plane
  }
  return units;
}

base::Result<std::pair<KelmValue, std::size_t>, KelmError> decode_text_value(BytesView value_part) {
  CompactReader in(value_part);
  auto text = in.read_string();
  if (!text) return base::Err(KelmError::decode_error("Decode list value failed"));
  return std::pair<KelmValue, std::size_t>(KelmValue::string(std::move(*text)), in.position());
}

base::Result<DecodedLazyValue, KelmError> decode_lazy_value(ContainerType type, BytesView value_part) {
  switch (type.kind()) {
    case ContainerKind::Map: {
      WF_TRY(ValueSection section, decode_value_map_section(value_part));
      LazyMap map;
      for (const auto& [key, value] : section.value.as_map()) map.entries.emplace(key, value);
      // The rest is the tail of value_part, so 20 bytes with 12 left over mean 8 consumed.
      return DecodedLazyValue{std::move(map), value_part.size() - section.rest.size()};
    }
    case ContainerKind::List:
    case ContainerKind::MovableList: {
      WF_TRY(ValueSection section, decode_value_list_section(value_part));
      return DecodedLazyValue{LazyPlain{std::move(section.value)}, value_part.size() - section.rest.size()};
    }
    case ContainerKind::Text: {
      WF_TRY(auto text, decode_text_value(value_part));
      const std::string_view s = text.first.as_string();
      // Braced initialisers run left to right, so both lengths are counted through s before the
      // string it views is moved away.
      return DecodedLazyValue{LazyText{utf8_scalar_count(s), utf16_len_of(s), std::move(text.first)}, text.second};
    }
    case ContainerKind::Counter: {
      WF_TRY(double value, decode_counter_value(value_part));
      // All remaining bytes count as consumed, which leaves the counter an empty state part.
      return DecodedLazyValue{LazyPlain{KelmValue(value)}, value_part.size()};
    }
    // Nothing is consumed, so whatever follows the header is left for the state part.
    case ContainerKind::Unknown: return DecodedLazyValue{LazyPlain{KelmValue::null()}, 0};
    case ContainerKind::Tree: break;
  }
  panic("internal error: entered unreachable code: a tree record has no value part");
}

}  // namespace kelm
