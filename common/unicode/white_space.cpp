/*
 * Tests scalars against a sorted table of white-space ranges, and trims or strips text with that
 * test. Both text functions walk forward through the decoder and treat an invalid byte as text to
 * keep.
 */
#include "common/unicode/white_space.hpp"

#include <algorithm>

#include "common/unicode/unicode_tables.hpp"
#include "common/unicode/utf8.hpp"

namespace wrenfold::unicode {

bool is_white_space(char32_t scalar) {
  const auto ranges = tables::white_space();
  const auto after = std::upper_bound(ranges.begin(), ranges.end(), scalar,
                                      [](char32_t s, const tables::ScalarRange& r) { return s < r.first; });
  // The search finds the first range starting after the scalar, so only the range before it can
  // contain the scalar; if there is none, the scalar lies below the whole table.
  return after != ranges.begin() && scalar <= std::prev(after)->last;
}

std::string_view trim_white_space(std::string_view text) {
  // The end of the kept text is the end of its last scalar that is not white space.
  std::size_t begin = text.size();
  // With nothing to keep, begin stays at the size and end at 0, which gives the empty view.
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = decode_scalar(text, at);
    if (!decoded.valid || !is_white_space(decoded.scalar)) {
      begin = std::min(begin, at);
      end = at + decoded.length;
    }
    at += decoded.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

std::string remove_white_space(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = decode_scalar(text, at);
    if (!decoded.valid || !is_white_space(decoded.scalar)) out.append(text.substr(at, decoded.length));
    at += decoded.length;
  }
  return out;
}

}  // namespace wrenfold::unicode
