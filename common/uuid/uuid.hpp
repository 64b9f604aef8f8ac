// Uuid: the 128-bit identifier of cues, categories, timers, destinations and widgets.
//
//   auto id = Uuid::parse("{67E55044-10B1-426F-9247-BB680E5FE0C8}");  // Result<Uuid, std::string>
//   id->to_string();   // "67e55044-10b1-426f-9247-bb680e5fe0c8" (the only form ever written)
//
// parse() accepts every standard text form in either letter case: 32 hex digits, hyphenated
// 8-4-4-4-12, the hyphenated form in braces, or after "urn:uuid:". Its error is the reason
// alone (for example "invalid group count: expected 5, found 3"); JSON readers prefix it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace wrenfold {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  static base::Result<Uuid, std::string> parse(std::string_view text);
  // Builds an identifier from its hyphenated text; only for literals known to be valid
  // (the well-known identifiers of default items). An invalid literal gives the nil UUID.
  static Uuid from_literal(std::string_view hyphenated);

  std::string to_string() const;  // 36 characters, lowercase, hyphenated
  bool is_nil() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
  // Byte order, which is also the order of the lowercase texts. (No defaulted <=>: the
  // WebAssembly build's library has none for std::array.)
  friend bool operator<(const Uuid& a, const Uuid& b) { return a.bytes < b.bytes; }
};

}  // namespace wrenfold
