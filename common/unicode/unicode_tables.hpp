// The generated character data under the text helpers (unicode_tables.cpp, written by
// scripts/generate_unicode_tables.py). Both tables are sorted by scalar value.
#pragma once

#include <cstdint>
#include <span>

namespace wrenfold::unicode::tables {

struct ScalarRange {
  char32_t first;
  char32_t last;  // inclusive
};

// The full lower-case mapping of one scalar: one or two scalars (second is 0 for one).
struct LowerMapping {
  char32_t code;
  char32_t first;
  char32_t second;
};

std::span<const ScalarRange> white_space();
std::span<const LowerMapping> lower_case();

}  // namespace wrenfold::unicode::tables
