// Mergeable child containers: a child of a map whose identity follows from its parent and key,
// so every peer that creates it names the same container and their edits merge.
//
//   auto cues = kelm::ContainerID::root("cues", kelm::ContainerType::map());
//   auto child = kelm::mergeable_child_id(cues, "k", kelm::ContainerType::text());
//   // a Root id named U+1F91D ":" "$cues>k"
//   auto parts = kelm::split_mergeable_child_id(child);   // {cues, "k", Text}
//   kelm::KelmValue marker = kelm::mergeable_marker_value(cues, "k", kelm::ContainerType::text());
//   kelm::resolve_map_value(cues, "k", marker);           // Container(child)
//
// The parent map stores an 8-byte marker under the key: 00 4B 4D 01, the child's kind code and
// the low 24 bits of a CRC-32 over the parent, key and kind, so a stray binary value is never
// mistaken for a child.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelm/core/container_id.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

inline constexpr std::string_view kMergeableNamePrefix = "\xF0\x9F\xA4\x9D:";
// Longest name an intermediate ancestor chain may add up to.
inline constexpr std::uint64_t kMergeableNameLimit = 1048576;

void write_base36(std::string& out, std::uint64_t value);
// "\" "\\", ">" "\>", "/" "\s", NUL "\0".
std::string escape_mergeable_part(std::string_view text);

// Stops with "mergeable child parent must be a map" unless the parent is a map.
ContainerID mergeable_child_id(const ContainerID& parent, std::string_view key, ContainerType kind);
bool is_mergeable_child_id(const ContainerID& id);

struct MergeableChildParts {
  ContainerID parent;
  std::string key;
  ContainerType kind;
};
std::optional<MergeableChildParts> split_mergeable_child_id(const ContainerID& id);
bool is_valid_mergeable_parent(const ContainerID& parent);

// The marker a map stores under `key` for its mergeable child of this kind.
KelmValue mergeable_marker_value(const ContainerID& parent, std::string_view key, ContainerType kind);
std::optional<ContainerType> mergeable_marker_kind(const ContainerID& parent, std::string_view key,
                                                   const KelmValue& value);
// The child container for a marker of this parent and key; any other value unchanged.
KelmValue resolve_map_value(const ContainerID& parent, std::string_view key, KelmValue value);

}  // namespace kelm
