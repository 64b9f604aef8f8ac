/*
 * Reads the text forms of an id into 16 bytes and writes them back in one form. parse() picks the
 * form by byte length and wrapper, then hands the bare body to a single digit reader. That reader
 * answers only yes or no; after a no, the text is walked again to word the reason, so accepted
 * texts pay nothing for messages.
 */
#include "common/uuid/uuid.hpp"

#include <vector>

namespace wrenfold {
namespace {

constexpr std::size_t kGroupLengths[5] = {8, 4, 4, 4, 12};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_urn_prefix(std::string_view text) {
  constexpr std::string_view prefix = "urn:uuid:";
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Reads 32 hex digits, skipping hyphens at the given positions of a hyphenated body.
bool read_digits(std::string_view body, bool hyphenated, Uuid& out) {
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // The hyphens follow from the group lengths 8, 4, 4, 4: positions 8, 13, 18 and 23.
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (c != '-') return false;
      continue;
    }
    const int v = hex_value(c);
    // The bound on nibble keeps the write below inside the 16 bytes.
    if (v < 0 || nibble >= 32) return false;
    // Even digits fill the high half and odd ones the low half: `6` then `7` gives 0x60, then
    // 0x67. The OR needs `out` to start zeroed.
    out.bytes[nibble / 2] = static_cast<std::uint8_t>(out.bytes[nibble / 2] | (nibble % 2 ? v : v << 4));
    ++nibble;
  }
  return nibble == 32;
}

// The length in bytes of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Why `text` is not a UUID, in the parser's own words. Character positions count from 1.
std::string describe_fault(std::string_view text) {
  std::size_t offset = 0;
  std::string_view body = text;
  if (starts_with_urn_prefix(body)) {
    offset = 9;
    body.remove_prefix(9);
  } else if (!body.empty() && body.front() == '{') {
    offset = 1;
    body.remove_prefix(1);
    // A closing brace is dropped only after an opening one; alone it is reported as an invalid
    // character.
    if (!body.empty() && body.back() == '}') body.remove_suffix(1);
  }
  // Counts characters while `i` counts bytes, so a multi-byte character moves the reported
  // position by one.
  std::size_t character = 0;
  for (std::size_t i = 0; i < body.size(); ++character) {
    const char c = body[i];
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(c));
    // Bad characters are reported before any fault of length or grouping.
    if (c != '-' && hex_value(c) < 0) {
      const std::string shown(body.substr(i, std::min(length, body.size() - i)));
      // For "urn:uuid:x..." this is 9 + 0 + 1 = 10.
      return "invalid character: found `" + shown + "` at " + std::to_string(offset + character + 1);
    }
    i += length;
  }
  // Starts with one group, so a text with n hyphens has n + 1 groups and one without hyphens gets
  // the plain length message.
  std::vector<std::size_t> groups{0};
  for (char c : body) {
    if (c == '-') groups.push_back(0);
    else ++groups.back();
  }
  if (groups.size() == 1) return "invalid length: found " + std::to_string(body.size());
  if (groups.size() != 5) return "invalid group count: expected 5, found " + std::to_string(groups.size());
  for (std::size_t g = 0; g < 5; ++g) {
    if (groups[g] != kGroupLengths[g]) {
      return "invalid group length in group " + std::to_string(g) + ": expected " +
             std::to_string(kGroupLengths[g]) + ", found " + std::to_string(groups[g]);
    }
  }
  // Reached when the groups are right but the wrapper is not, as with an opening brace that is
  // never closed: 37 bytes.
  return "invalid length: found " + std::to_string(text.size());
}

}  // namespace

base::Result<Uuid, std::string> Uuid::parse(std::string_view text) {
  Uuid id;
  bool ok = false;
  // The length alone rules out most texts, and the fixed substr positions below rely on it.
  if (text.size() == 32) {
    ok = read_digits(text, false, id);
  } else if (text.size() == 36) {
    ok = read_digits(text, true, id);
  } else if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
    ok = read_digits(text.substr(1, 36), true, id);
  } else if (text.size() == 45 && starts_with_urn_prefix(text)) {
    ok = read_digits(text.substr(9), true, id);
  }
  if (ok) return id;
  return base::Err(describe_fault(text));
}

Uuid Uuid::from_literal(std::string_view hyphenated) {
  auto parsed = parse(hyphenated);
  return parsed ? *parsed : Uuid{};
}

std::string Uuid::to_string() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, that is after 8, 12, 16 and 20 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

bool Uuid::is_nil() const {
  for (auto b : bytes)
    if (b != 0) return false;
  return true;
}

}  // namespace wrenfold
