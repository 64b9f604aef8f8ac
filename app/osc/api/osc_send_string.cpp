/*
 * Splits a text into an OSC address and typed arguments, and separately reads dotted IPv4
 * addresses. Quotes are first made plain, then the text is cut at white space, with double quotes
 * holding words together. The first token is the address, and each later one is tried as an
 * integer, then as a float, and otherwise stays a string. Between these steps the text is UTF-32,
 * with undecodable bytes carried above the Unicode range.
 */
#include "app/osc/api/osc_send_string.hpp"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "base/numbers/decimal_reader.hpp"
#include "common/unicode/utf8.hpp"
#include "common/unicode/white_space.hpp"

namespace wrenfold::osc {
namespace {

// Typographic quotes as their ASCII forms.
std::u32string plain_quotes(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = unicode::decode_scalar(text, i);
    // Scalars end at 0x10FFFF, so byte 0xFF becomes 0x1100FF, which no character can equal;
    // to_utf8 recovers the byte from the low eight bits.
    char32_t c = d.valid ? d.scalar : static_cast<unsigned char>(text[i]) | 0x110000u;  // keep raw bytes apart
    if (c >= 0x201C && c <= 0x201F) c = U'"';
    // Single quotes are only made plain: tokens_of groups words by double quotes alone.
    if (c >= 0x2018 && c <= 0x201B) c = U'\'';
    out.push_back(c);
    i += d.length;
  }
  return out;
}

std::string to_utf8(std::u32string_view scalars) {
  std::string out;
  for (char32_t c : scalars) {
    if (c > 0x10FFFF) {
      out += static_cast<char>(c & 0xFF);  // a raw byte kept as it came
    } else {
      unicode::append_utf8(out, c);
    }
  }
  return out;
}

// The range test comes first so that a carried raw byte is never looked up as a character.
bool is_space(char32_t c) { return c <= 0x10FFFF && unicode::is_white_space(c); }

// A quoted token ends at its closing quote even without a space after it: "a b"c gives a b and c.
// A quote in the middle of a word opens nothing.
std::vector<std::string> tokens_of(std::u32string_view text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_space(text[i])) {
      ++i;
      continue;
    }
    std::size_t end;
    // A quote without a partner does not group: the token runs to the next white space and loses
    // the quote below.
    const auto partner = text[i] == U'"' ? text.find(U'"', i + 1) : std::u32string_view::npos;
    if (partner != std::u32string_view::npos) {
      end = partner + 1;
    } else {
      end = i;
      while (end < text.size() && !is_space(text[end])) ++end;
    }
    std::u32string_view token = text.substr(i, end - i);
    while (!token.empty() && token.front() == U'"') token.remove_prefix(1);
    while (!token.empty() && token.back() == U'"') token.remove_suffix(1);
    // An empty pair of quotes leaves an empty token, which is kept so that an empty string can be
    // an argument.
    tokens.push_back(to_utf8(token));
    i = end;
  }
  return tokens;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::int32_t> int_token(std::string_view t) {
  std::string_view digits = t;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!is_digit(c)) return std::nullopt;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  std::int32_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // Digits past the 32-bit range give nothing here, so 3000000000 goes on to become a float.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// Folds only the first text, so the second must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Accepts "5.", ".5" and "1e3", but not ".", "1e" or "1.2.3": at least one digit is needed and the
// whole token must be used.
bool is_float_literal(std::string_view t) {
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (equals_ignoring_case(t, "inf") || equals_ignoring_case(t, "infinity") || equals_ignoring_case(t, "nan"))
    return true;
  std::size_t i = 0, digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return i == t.size();
}

// The value of a float literal, rounded to the nearest float; past the range it is an infinity.
float float_of(std::string_view t) {
  const bool negative = !t.empty() && t[0] == '-';
  std::string_view word = t;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  if (equals_ignoring_case(word, "nan")) return std::numeric_limits<float>::quiet_NaN();
  if (equals_ignoring_case(word, "inf") || equals_ignoring_case(word, "infinity")) {
    return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  return base::read_f32(t).value_or(0.0f);
}

// The integer test must come first, because plain digits are float literals too: 5 is an integer,
// 5.0 a float and 5a a string. Quotes are gone by now, so "42" in quotes is an integer as well.
OscArg argument_of(const std::string& token) {
  if (auto i = int_token(token)) return OscArg{*i};
  if (is_float_literal(token)) return OscArg{float_of(token)};
  return OscArg{token};
}

}  // namespace

OscResult<OscMessage> parse_osc_send_string(std::string_view text) {
  const auto tokens = tokens_of(plain_quotes(text));
  if (tokens.empty()) return osc_fail("Invalid OSC, message cannot be empty");
  OscMessage message{tokens[0], {}};
  for (std::size_t i = 1; i < tokens.size(); ++i) message.args.push_back(argument_of(tokens[i]));
  return message;
}

std::optional<std::array<std::uint8_t, 4>> parse_dotted_ipv4(std::string_view text) {
  if (text.size() > 15) return std::nullopt;
  std::array<std::uint8_t, 4> out{};
  std::size_t part = 0, i = 0;
  while (part < 4) {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    const std::size_t length = i - start;
    if (length == 0 || length > 3 || (length > 1 && text[start] == '0')) return std::nullopt;
    int v = 0;
    for (std::size_t k = start; k < i; ++k) v = v * 10 + (text[k] - '0');
    if (v > 255) return std::nullopt;
    out[part++] = static_cast<std::uint8_t>(v);
    if (part < 4) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
  }
  // Anything after the fourth part, such as a further ".5" or a space, makes the address invalid.
  if (i != text.size()) return std::nullopt;
  return out;
}

}  // namespace wrenfold::osc
