/*
 * Lower-cases UTF-8 text by decoding a scalar, looking it up in a sorted table and writing the
 * mapped scalars. The result can differ from the input in byte length, so the reserved size is
 * just a first estimate.
 */
#include "common/unicode/lower_case.hpp"

#include <algorithm>

#include "common/unicode/unicode_tables.hpp"
#include "common/unicode/utf8.hpp"

namespace wrenfold::unicode {

namespace {

const tables::LowerMapping* find_mapping(char32_t scalar) {
  const auto mappings = tables::lower_case();
  const auto found = std::lower_bound(mappings.begin(), mappings.end(), scalar,
                                      [](const tables::LowerMapping& m, char32_t s) { return m.code < s; });
  // The search gives the first entry not below the scalar, which may belong to a later one, hence
  // the equality check.
  return found != mappings.end() && found->code == scalar ? &*found : nullptr;
}

}  // namespace

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = decode_scalar(text, at);
    const auto* mapping = decoded.valid ? find_mapping(decoded.scalar) : nullptr;
    if (mapping == nullptr) {
      // Unmapped scalars and invalid bytes are copied byte for byte.
      out.append(text.substr(at, decoded.length));
    } else {
      append_utf8(out, mapping->first);
      if (mapping->second != 0) append_utf8(out, mapping->second);
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace wrenfold::unicode
