// ContainerIdx: the 32-bit handle of a container inside one document.
//
//   auto idx = kelm::ContainerIdx::from_parts(kelm::ContainerType::text(), 7);
//   idx.container_type();   // Text (bits 27..31)
//   idx.to_index();         // 7    (bits 0..26)
//
// The kind sits in the top five bits so a handle alone tells list-like containers apart;
// a code of 6 or more is a container of unknown kind. An Unknown kind with kind byte k is
// stored as 16 + (k mod 16), so bit 31 marks it and bits 27..30 keep the low bits of k.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kelm/core/container_id.hpp"

namespace kelm {

class ContainerIdx {
 public:
  static constexpr std::uint32_t kIndexMask = 0x07FFFFFF;

  constexpr ContainerIdx() = default;
  static constexpr ContainerIdx from_parts(ContainerType type, std::uint32_t index) {
    std::uint32_t code = type.is_unknown() ? 16u + (type.code() % 16u) : type.code();
    return ContainerIdx((code << 27) | (index & kIndexMask));
  }
  static constexpr ContainerIdx from_u32(std::uint32_t raw) { return ContainerIdx(raw); }

  constexpr std::uint32_t to_u32() const { return raw_; }
  constexpr std::uint32_t to_index() const { return raw_ & kIndexMask; }
  constexpr std::uint8_t kind_code() const { return std::uint8_t(raw_ >> 27); }
  constexpr bool is_unknown() const { return kind_code() >= 6; }
  // Bit 31 set: Unknown with the kind byte in bits 27..30 (kept Unknown even when that byte
  // alone would name a known kind); codes 6..15 are Unknown with that code as kind byte.
  constexpr std::uint8_t unknown_kind_byte() const {
    return (raw_ >> 31) ? std::uint8_t((raw_ >> 27) & 0x0F) : kind_code();
  }
  constexpr ContainerType container_type() const {
    if (!(raw_ >> 31)) return ContainerType::from_code(kind_code());
    std::uint8_t k = unknown_kind_byte();
    return ContainerType::from_code(k >= 6 ? k : std::uint8_t(16 + k));
  }

  friend constexpr bool operator==(ContainerIdx a, ContainerIdx b) { return a.raw_ == b.raw_; }
  friend constexpr bool operator<(ContainerIdx a, ContainerIdx b) { return a.raw_ < b.raw_; }

 private:
  constexpr explicit ContainerIdx(std::uint32_t raw) : raw_(raw) {}
  std::uint32_t raw_ = 0;
};

// "ContainerIdx(Text 7)"; an unknown kind shows the kind byte the handle keeps: "Unknown(1)".
inline std::string debug_string(ContainerIdx idx) {
  std::string kind = idx.is_unknown() ? "Unknown(" + std::to_string(idx.unknown_kind_byte()) + ")"
                                      : to_string(idx.container_type());
  return "ContainerIdx(" + kind + " " + std::to_string(idx.to_index()) + ")";
}

}  // namespace kelm

template <>
struct std::hash<kelm::ContainerIdx> {
  std::size_t operator()(kelm::ContainerIdx idx) const noexcept { return std::hash<std::uint32_t>{}(idx.to_u32()); }
};
