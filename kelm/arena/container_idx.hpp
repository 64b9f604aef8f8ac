// ContainerIdx: the 32-bit handle of a container inside one document.
//
//   auto idx = kelm::ContainerIdx::from_parts(kelm::ContainerType::text(), 7);
//   idx.container_type();   // Text (bits 27..31)
//   idx.to_index();         // 7    (bits 0..26)
//
// The kind sits in the top five bits so a handle alone tells list-like containers apart;
// a code of 6 or more (bit 31 included) is a container of unknown kind.
#pragma once

#include <cstdint>

#include "kelm/core/container_id.hpp"

namespace kelm {

class ContainerIdx {
 public:
  static constexpr std::uint32_t kIndexMask = 0x07FFFFFF;

  constexpr ContainerIdx() = default;
  static constexpr ContainerIdx from_parts(ContainerType type, std::uint32_t index) {
    return ContainerIdx((std::uint32_t(type.code()) << 27) | (index & kIndexMask));
  }
  static constexpr ContainerIdx from_u32(std::uint32_t raw) { return ContainerIdx(raw); }

  constexpr std::uint32_t to_u32() const { return raw_; }
  constexpr std::uint32_t to_index() const { return raw_ & kIndexMask; }
  constexpr std::uint8_t kind_code() const { return std::uint8_t(raw_ >> 27); }
  constexpr bool is_unknown() const { return kind_code() >= 6; }
  constexpr ContainerType container_type() const { return ContainerType::from_code(kind_code()); }

  friend constexpr bool operator==(ContainerIdx a, ContainerIdx b) { return a.raw_ == b.raw_; }
  friend constexpr bool operator<(ContainerIdx a, ContainerIdx b) { return a.raw_ < b.raw_; }

 private:
  constexpr explicit ContainerIdx(std::uint32_t raw) : raw_(raw) {}
  std::uint32_t raw_ = 0;
};

}  // namespace kelm
