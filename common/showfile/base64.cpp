#include "common/showfile/base64.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

void base64_encode_pieces(std::string_view bytes, const std::function<void(std::string_view)>& sink) {
  constexpr std::size_t kInputPiece = 3 * 65536;
  char piece[kInputPiece / 3 * 4];
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kInputPiece);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* out = piece;
    std::size_t i = 0;
    for (; i + 3 <= take; i += 3) {
      const std::uint32_t n = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
      out[0] = kAlphabet[(n >> 18) & 63];
      out[1] = kAlphabet[(n >> 12) & 63];
      out[2] = kAlphabet[(n >> 6) & 63];
      out[3] = kAlphabet[n & 63];
      out += 4;
    }
    const std::size_t rest = take - i;  // only in the last piece
    if (rest > 0) {
      std::uint32_t n = std::uint32_t{in[i]} << 16;
      if (rest == 2) n |= std::uint32_t{in[i + 1]} << 8;
      out[0] = kAlphabet[(n >> 18) & 63];
      out[1] = kAlphabet[(n >> 12) & 63];
      out[2] = rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
      out[3] = '=';
      out += 4;
    }
    sink(std::string_view(piece, static_cast<std::size_t>(out - piece)));
    bytes.remove_prefix(take);
  }
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  base64_encode_pieces(bytes, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

namespace {

// Where a text whose length is no multiple of four goes wrong.
std::string length_error(std::string_view text) {
  std::string text_error = fmt::format("Invalid input length. {} characters, not a multiple of 4; ", text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (kDecode[c] < 0 && c != '=') {
      return text_error + fmt::format("the first character outside the alphabet is symbol {} at offset {}.", c, at);
    }
  }
  const std::size_t last = text.size() / 4 * 4;
  return text_error + fmt::format("the last block, from offset {}, has {} of 4 characters.", last, text.size() - last);
}

// The strict decoder with its exact error texts; `base64_decode` runs it when its fast path
// finds a fault.
base::Result<std::string, std::string> decode_checked(std::string_view text) {
  if (text.size() % 4 != 0) return base::Err(length_error(text));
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

}  // namespace

base::Result<std::string, std::string> base64_decode(std::string_view text) {
  // Every block but the last holds four alphabet characters; those are decoded without a
  // branch per character, straight into the output. Any fault is described by the strict path.
  if (text.size() % 4 != 0 || text.empty()) return decode_checked(text);
  const std::size_t full_blocks = text.size() / 4 - 1;
  // Room for the last block too, so that nothing is reallocated (and copied) at the end.
  std::string out(full_blocks * 3 + 3, '\0');
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  int fault = 0;
  for (std::size_t b = 0; b < full_blocks; ++b, in += 4, bytes += 3) {
    const int a = kDecode[in[0]], c = kDecode[in[1]], d = kDecode[in[2]], e = kDecode[in[3]];
    fault |= a | c | d | e;
    const auto n = (static_cast<std::uint32_t>(a) << 18) | (static_cast<std::uint32_t>(c) << 12) |
                   (static_cast<std::uint32_t>(d) << 6) | static_cast<std::uint32_t>(e);
    bytes[0] = static_cast<unsigned char>(n >> 16);
    bytes[1] = static_cast<unsigned char>(n >> 8);
    bytes[2] = static_cast<unsigned char>(n);
  }
  if (fault < 0) return decode_checked(text);
  auto last = decode_checked(text.substr(full_blocks * 4));
  if (!last) return decode_checked(text);  // the offsets count from the start of the whole text
  std::memcpy(bytes, last->data(), last->size());
  out.resize(full_blocks * 3 + last->size());
  return out;
}

}  // namespace wrenfold
