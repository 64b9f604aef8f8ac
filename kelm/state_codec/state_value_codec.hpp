// The value encoding inside encoded container states: the visible values that begin a list,
// movable-list or map state, and the style values of rich text. Not the change-block value
// codec: its own kind numbers (Null 0 … Binary 8), strings inline, doubles little-endian.
//
//   kelm::Bytes out;
//   kelm::encode_state_value(value, out);
//   kelm::CompactReader in(out);
//   auto back = kelm::decode_state_value(in);   // DecodeError "Decode snapshot value failed: …"
//
// Both walks use explicit stacks, so nesting depth is bounded by memory, not by the call stack.
// Map entries are written in ascending key order (readers accept any order).
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/container_id.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"
#include "kelm/state_codec/compact_format.hpp"

namespace kelm {

inline constexpr char kStateValueErrorPrefix[] = "Decode snapshot value failed: ";

// The type byte of a container id inside a state value: Text 0, Map 1, List 2, MovableList 3,
// Tree 4, Counter 5; an Unknown kind keeps its own code.
std::uint8_t state_value_type_byte(ContainerType type);
ContainerType container_type_from_state_value_byte(std::uint8_t byte);

void encode_state_value(const KelmValue& value, Bytes& out);
// A map value's entries as a value section: count, then (key, value) pairs.
void encode_value_map(const KelmMap& map, Bytes& out);
// A list of values as a value section: count, then the values.
void encode_value_list(const KelmList& list, Bytes& out);
void encode_container_id_value(const ContainerID& id, Bytes& out);

base::Result<KelmValue, KelmError> decode_state_value(CompactReader& in);
base::Result<std::string, KelmError> decode_state_string(CompactReader& in);
base::Result<ContainerID, KelmError> decode_container_id_value(CompactReader& in);
base::Result<ID, KelmError> decode_id_value(CompactReader& in);

// A value section and the bytes after it.
struct ValueSection {
  KelmValue value;
  BytesView rest;
};
base::Result<ValueSection, KelmError> decode_value_list_section(BytesView bytes);
base::Result<ValueSection, KelmError> decode_value_map_section(BytesView bytes);

// Wraps a compact-format fault into the value readers' DecodeError.
KelmError state_value_error(CompactError error);

}  // namespace kelm
