#include "common/showfile/base64.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>

namespace wrenfold {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> make_decode_table() {
  std::array<int, 256> table{};
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}
constexpr auto kDecode = make_decode_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                            (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

base::Result<std::string, std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return base::Err(std::string("Invalid input length."));
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t block = 0; block < text.size(); block += 4) {
    const bool last = block + 4 == text.size();
    std::size_t padding = 0;
    std::uint32_t n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::size_t at = block + j;
      const unsigned char c = static_cast<unsigned char>(text[at]);
      if (c == '=') {
        // Padding may only fill the last one or two places of the final block.
        if (!last || j < 2) return base::Err(fmt::format("Invalid symbol {}, offset {}.", c, at));
        ++padding;
        n <<= 6;
        continue;
      }
      if (padding > 0) return base::Err(std::string("Invalid padding."));
      const int d = kDecode[c];
      if (d < 0) return base::Err(fmt::format("Invalid symbol {}, offset {}.", c, at));
      n = (n << 6) | static_cast<std::uint32_t>(d);
    }
    // The bits below the decoded bytes of a padded block must be zero.
    const std::uint32_t unused_mask = padding == 2 ? 0xFFFF : padding == 1 ? 0xFF : 0;
    if ((n & unused_mask) != 0) {
      const std::size_t at = block + 3 - padding;
      return base::Err(fmt::format("Invalid last symbol {}, offset {}.", static_cast<unsigned char>(text[at]), at));
    }
    out += static_cast<char>((n >> 16) & 0xFF);
    if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

}  // namespace wrenfold
