#include "common/alignment_text/alignment_text.hpp"

#include "common/unicode/lower_case.hpp"
#include "common/unicode/utf8.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::alignment {

namespace {

// Letters of the scripts that have case (Latin, Greek, Cyrillic, Armenian): the context the
// final-sigma rule looks at. An approximation of Unicode's Cased property that ignores the rarer
// cased scalars and the case-ignorable ones between letters.
bool is_cased_letter(char32_t c) {
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return (c >= 0x370 && c <= 0x3FF && c != 0x37E && c != 0x387) || (c >= 0x400 && c <= 0x58F) ||
         (c >= 0x1E00 && c <= 0x1FFF);
}

// Lowers the text; a capital sigma that ends a word (a cased letter before it, none after it)
// becomes the final small sigma, as the full lower-case mapping asks.
std::string lower_with_final_sigma(std::string_view text) {
  constexpr char32_t kCapitalSigma = 0x03A3;
  if (text.find("\xCE\xA3") == std::string_view::npos) return unicode::to_lower(text);
  std::string out;
  char32_t previous = 0;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = unicode::decode_scalar(text, at);
    const std::size_t next = at + decoded.length;
    if (decoded.valid && decoded.scalar == kCapitalSigma && is_cased_letter(previous) &&
        (next >= text.size() || !is_cased_letter(unicode::decode_scalar(text, next).scalar))) {
      out += "\xCF\x82";
    } else {
      out += unicode::to_lower(text.substr(at, decoded.length));
    }
    previous = decoded.scalar;
    at = next;
  }
  return out;
}

}  // namespace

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
  return lower_with_final_sigma(joined);
}

}  // namespace wrenfold::alignment
