#include "common/alignment_text/alignment_text.hpp"

#include "common/unicode/lower_case.hpp"
#include "common/unicode/utf8.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::alignment {

std::string normalize_alignment_text(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  bool pending_space = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = unicode::decode_scalar(text, at);
    const std::string_view piece = text.substr(at, decoded.length);
    at += decoded.length;
    if (decoded.valid && unicode::is_white_space(decoded.scalar)) {
      pending_space = !joined.empty();
      continue;
    }
    if (pending_space) joined += ' ';
    pending_space = false;
    joined += piece;
  }
  return unicode::to_lower(joined);
}

}  // namespace wrenfold::alignment
