/*
 * Parses JSON text by moving one byte index that the token, container and value readers share.
 * read_value() picks a token reader by the next byte and recurses for containers, framing them
 * with enter(), the end check and leave(). skip_value() checks the same tokens with its own stack
 * of open brackets and builds nothing. Token readers expect the index on the token's first byte,
 * which peek() arranges by passing blanks. Error positions are worked out from the index when the
 * error is made, so the order of eating and failing decides the column.
 */
#include "common/json/text_reader.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/numbers/decimal_reader.hpp"
#include "common/json/messages.hpp"

namespace wrenfold::json {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    std::uint32_t cp;
    // n is the number of continuation bytes that must follow. Lead bytes 0xC0 and 0xC1 could only
    // start overlong forms, and those above 0xF4 only values past U+10FFFF, so they fail here.
    if (b >= 0xC2 && b <= 0xDF) n = 1, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 2, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 3, cp = b & 0x07;
    else return false;
    // i + n is the index of the last continuation byte, so a sequence cut short fails before it is
    // read: a lone 0xC3 gives 0 + 1 >= 1.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Bytes of the right pattern can still spell a forbidden value: 0xED 0xA0 0x80 decodes to
    // 0xD800, a surrogate.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// Expects a code point up to 0x10FFFF that is no surrogate, which read_escape() settles before
// calling. U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give 0xC3 0xA9.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string Number::describe() const {
  switch (kind) {
    case Kind::unsigned_integer: return describe_integer(u);
    case Kind::signed_integer: return describe_integer(i);
    case Kind::floating: return describe_float(f);
  }
  return {};
}

// Carries the number's kind over into the value, so unsigned, signed and floating numbers can
// still be told apart there.
boost::json::value Number::to_value() const {
  switch (kind) {
    case Kind::unsigned_integer: return boost::json::value(u);
    case Kind::signed_integer: return boost::json::value(i);
    case Kind::floating: return boost::json::value(f);
  }
  return {};
}

// Moves the index past blanks for good, so afterwards it is either on the returned byte or at the
// end of the text.
std::optional<char> TextReader::peek() {
  while (index_ < text_.size() && is_space(text_[index_])) ++index_;
  if (index_ >= text_.size()) return std::nullopt;
  return text_[index_];
}

// Passes no blanks, unlike peek(), because a blank inside a token is a fault.
std::optional<char> TextReader::next_byte() {
  if (index_ >= text_.size()) return std::nullopt;
  return text_[index_++];
}

// The column is the number of bytes from the start of the line up to index, so it names the last
// byte before index. Lines are counted from the start of the text each time, a cost paid only on
// failure.
JsonError TextReader::error_at(std::size_t index, std::string message) const {
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < index && k < text_.size(); ++k) {
    if (text_[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  return JsonError{std::move(message), line, index - line_start};
}

JsonError TextReader::error(std::string message) const { return error_at(index_, std::move(message)); }

JsonError TextReader::peek_error(std::string message) const {
  // For a byte that was seen but not eaten: one more is added so the column names that byte. The
  // cap keeps an error at the end of the text on the last byte, so "[1,2" gives column 4.
  return error_at(std::min(text_.size(), index_ + 1), std::move(message));
}

JsonError TextReader::fix_position(JsonError e) const {
  // An error that already knows its place came from deeper inside and is more exact than the
  // current index.
  if (e.has_position()) return e;
  return error(std::move(e.message));
}

// The caller has already matched the first byte, so it is eaten unchecked. What follows the word
// isn't looked at: "nullx" reads as null, and the x fails in whatever reads next.
JsonStatus TextReader::read_literal(std::string_view word) {
  eat();
  for (char expected : word.substr(1)) {
    auto c = next_byte();
    if (!c) return base::Err(error("EOF while parsing a value"));
    if (*c != expected) return base::Err(error("expected ident"));
  }
  return {};
}

JsonResult<std::uint32_t> TextReader::read_hex_escape() {
  if (index_ + 4 > text_.size()) {
    // Moves to the end so that the error is placed there and not at the first digit.
    index_ = text_.size();
    return base::Err(error("EOF while parsing a string"));
  }
  std::uint32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = text_[index_++];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return base::Err(error("invalid escape"));
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

JsonStatus TextReader::read_escape(std::string& out) {
  auto c = next_byte();
  if (!c) return base::Err(error("EOF while parsing a string"));
  switch (*c) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return base::Err(error("invalid escape"));
  }
  WF_TRY(std::uint32_t first, read_hex_escape());
  // A trailing surrogate means something only after a leading one, and the pair is consumed
  // together below, so one met here stands alone.
  if (first >= 0xDC00 && first <= 0xDFFF) return base::Err(error("lone trailing surrogate in hex escape"));
  if (first >= 0xD800 && first <= 0xDBFF) {
    if (text_.substr(index_, 2) != "\\u") {
      return base::Err(error("lone leading surrogate in hex escape"));
    }
    index_ += 2;
    WF_TRY(std::uint32_t second, read_hex_escape());
    if (second < 0xDC00 || second > 0xDFFF) return base::Err(error("lone leading surrogate in hex escape"));
    first = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
  }
  append_utf8(out, first);
  return {};
}

JsonResult<std::string> TextReader::read_string_token() {
  eat();  // the opening quote
  std::string out;
  // Start of the stretch not yet copied. Plain bytes are appended in one piece when a quote or an
  // escape ends the stretch, and run then restarts behind the escape.
  std::size_t run = index_;
  for (;;) {
    if (index_ >= text_.size()) return base::Err(error("EOF while parsing a string"));
    const char c = text_[index_];
    if (c == '"') {
      out.append(text_.substr(run, index_ - run));
      ++index_;
      // Checked once over the finished string, after the closing quote is eaten, so the error sits
      // on that quote and not on the bad byte.
      if (!valid_utf8(out)) return base::Err(error("invalid unicode code point"));
      return out;
    }
    if (c == '\\') {
      out.append(text_.substr(run, index_ - run));
      ++index_;
      WF_TRY_VOID(read_escape(out));
      run = index_;
      continue;
    }
    // Steps over the byte before the control check, so that error's column names the control
    // character.
    ++index_;
    if (static_cast<unsigned char>(c) < 0x20) {
      return base::Err(error("control character (\\u0000-\\u001F) found while parsing a string"));
    }
  }
}

// Expects the index on the opening quote. It moves the index only on success; on nullopt the
// caller can read the same string again with read_string_token(). The view lasts as long as the
// text itself.
std::optional<std::string_view> TextReader::read_plain_string() {
  // Printable ASCII up to the closing quote, eight bytes at a time; anything else (an escape, a
  // control character, a multi-byte character, the end of the text) is left to the full reader.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // Tells whether one of the eight bytes is zero. XOR with a character repeated eight times turns
  // matching bytes into zero, so the same test finds quotes and backslashes.
  const auto has_zero_byte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  const std::size_t start = index_ + 1;
  std::size_t at = start;
  while (at + 8 <= text_.size()) {
    std::uint64_t word;
    std::memcpy(&word, text_.data() + at, 8);
    // Taking 0x20 from each byte leaves a high bit set when one was below 0x20. The first test has
    // already ruled out bytes from 0x80 up, which could set that bit as well.
    if ((word & kHighs) != 0 || has_zero_byte(word ^ (kOnes * '"')) || has_zero_byte(word ^ (kOnes * '\\')) ||
        ((word - kOnes * 0x20) & kHighs) != 0)
      break;
    at += 8;
  }
  // Handles the word that stopped the loop above as well as the last bytes that fill no word, and
  // finds the exact place of the quote.
  for (; at < text_.size(); ++at) {
    const auto c = static_cast<unsigned char>(text_[at]);
    if (c == '"') {
      index_ = at + 1;
      return text_.substr(start, at - start);
    }
    if (c == '\\' || c < 0x20 || c >= 0x80) return std::nullopt;
  }
  return std::nullopt;
}

JsonStatus TextReader::skip_string() {
  // The same checks as reading, without keeping the text.
  auto s = read_string_token();
  if (!s) return std::move(s).failure();
  return {};
}

JsonResult<Number> TextReader::read_number_token() {
  const std::size_t start = index_;
  const bool negative = text_[index_] == '-';
  if (negative) eat();
  auto first = next_byte();
  if (!first) return base::Err(error("EOF while parsing a value"));
  if (!is_digit(*first)) return base::Err(error("invalid number"));
  bool overflow = false;
  std::uint64_t magnitude = static_cast<std::uint64_t>(*first - '0');
  if (*first == '0') {
    // A leading zero must stand alone. The second digit is not eaten, so peek_error() is what puts
    // "01" at column 2.
    if (index_ < text_.size() && is_digit(text_[index_])) return base::Err(peek_error("invalid number"));
  } else {
    while (index_ < text_.size() && is_digit(text_[index_])) {
      const auto digit = static_cast<std::uint64_t>(text_[index_] - '0');
      // Tests before multiplying, so nothing wraps. With magnitude 1844674407370955161 the limit
      // for digit 5 is that same number and it fits; for digit 6 the limit is one lower and the
      // flag is set. The remaining digits are still consumed, but magnitude no longer counts.
      if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
      else magnitude = magnitude * 10 + digit;
      ++index_;
    }
  }
  bool is_float = overflow;
  if (index_ < text_.size() && text_[index_] == '.') {
    is_float = true;
    eat();
    std::size_t digits = 0;
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_, ++digits;
    // At least one digit must follow the point. The byte there is still uneaten, so "1.e5" fails
    // at column 3.
    if (digits == 0) {
      return base::Err(peek_error(index_ < text_.size() ? "invalid number" : "EOF while parsing a value"));
    }
  }
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) {
    // An exponent makes a double even when the value is whole, so 1E2 is 100.0 and not the integer
    // 100.
    is_float = true;
    eat();
    if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) eat();
    auto d = next_byte();
    if (!d) return base::Err(error("EOF while parsing a value"));
    if (!is_digit(*d)) return base::Err(error("invalid number"));
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }
  Number n;
  if (!is_float) {
    if (!negative) {
      n.kind = Number::Kind::unsigned_integer;
      n.u = magnitude;
      return n;
    }
    // Zero is left out because an integer can't hold the sign of "-0". The limit is 2^63, one more
    // than the largest positive signed value.
    if (magnitude != 0 && magnitude <= (std::uint64_t{1} << 63)) {
      n.kind = Number::Kind::signed_integer;
      // 2^63 has no positive signed form to negate, so the smallest value is named directly.
      n.i = magnitude == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
      return n;
    }
    // "-0" and negative integers beyond the signed range are doubles.
  }
  n.kind = Number::Kind::floating;
  n.f = *base::read_f64(text_.substr(start, index_ - start));  // the token was checked above
  // A well-formed token can still be too large for a double: 1e400 comes back as infinity, which
  // JSON can't express.
  if (std::isinf(n.f)) return base::Err(error("number out of range"));
  return n;
}

// Consumes a scalar so that the message can describe it and the position falls after it. A scalar
// that is itself malformed returns its own syntax error instead. Arrays and objects are only named
// and stay unread.
JsonError TextReader::invalid_type_here(std::string_view expected) {
  auto c = peek();
  std::string found;
  if (!c) return peek_error("expected value");
  switch (*c) {
    case 'n':
      if (auto s = read_literal("null"); !s) return s.error();
      found = "null";
      break;
    case 't':
      if (auto s = read_literal("true"); !s) return s.error();
      found = "boolean `true`";
      break;
    case 'f':
      if (auto s = read_literal("false"); !s) return s.error();
      found = "boolean `false`";
      break;
    case '"': {
      auto s = read_string_token();
      if (!s) return s.error();
      found = describe_string(*s);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default:
      if (*c == '-' || is_digit(*c)) {
        auto n = read_number_token();
        if (!n) return n.error();
        found = n->describe();
        break;
      }
      return peek_error("expected value");
  }
  return error(invalid_type(found, expected));
}

JsonStatus TextReader::enter() {
  // Runs while the bracket is still uneaten, so the error names the bracket that goes too deep.
  // This limit is also what bounds the recursion in read_value().
  if (remaining_depth_ <= 1) return base::Err(peek_error("recursion limit exceeded"));
  --remaining_depth_;
  return {};
}

// Returns true with the index on the next element, or false on the closing bracket, which stays
// unread for end_array(). The caller starts with first = true and passes the same variable each
// time, since it decides whether a comma is due.
JsonResult<bool> TextReader::next_element(bool& first) {
  auto c = peek();
  if (!c) return base::Err(peek_error("EOF while parsing a list"));
  if (*c == ']') return false;
  if (*c == ',' && !first) {
    eat();
    c = peek();
  } else if (first) {
    first = false;
  } else {
    return base::Err(peek_error("expected `,` or `]`"));
  }
  if (!c) return base::Err(peek_error("EOF while parsing a value"));
  if (*c == ']') return base::Err(peek_error("trailing comma"));
  return true;
}

// Works like next_element() but also reads the key. An empty optional means the closing brace was
// reached, which is not the same as the key "".
JsonResult<std::optional<std::string>> TextReader::next_key(bool& first) {
  auto c = peek();
  if (!c) return base::Err(peek_error("EOF while parsing an object"));
  if (*c == '}') return std::optional<std::string>{};
  if (*c == ',' && !first) {
    eat();
    c = peek();
  } else if (first) {
    first = false;
  } else {
    return base::Err(peek_error("expected `,` or `}`"));
  }
  if (!c) return base::Err(peek_error("EOF while parsing a value"));
  if (*c == '}') return base::Err(peek_error("trailing comma"));
  if (*c != '"') return base::Err(peek_error("key must be a string"));
  WF_TRY(std::string key, read_string_token());
  return std::optional<std::string>(std::move(key));
}

JsonStatus TextReader::read_colon() {
  auto c = peek();
  if (!c) return base::Err(peek_error("EOF while parsing an object"));
  if (*c != ':') return base::Err(peek_error("expected `:`"));
  eat();
  return {};
}

// Also called when a reader stopped before the end of the array, so elements may remain. After
// "[1,2" out of "[1,2,3]" the comma is eaten and the error names the 3.
JsonStatus TextReader::end_array() {
  auto c = peek();
  if (!c) return base::Err(peek_error("EOF while parsing a list"));
  if (*c == ']') {
    eat();
    return {};
  }
  if (*c == ',') {
    eat();
    auto after = peek();
    return base::Err(peek_error(after && *after == ']' ? "trailing comma" : "trailing characters"));
  }
  return base::Err(peek_error("trailing characters"));
}

JsonStatus TextReader::end_object() {
  auto c = peek();
  if (!c) return base::Err(peek_error("EOF while parsing an object"));
  if (*c == '}') {
    eat();
    return {};
  }
  return base::Err(peek_error(*c == ',' ? "trailing comma" : "trailing characters"));
}

JsonStatus TextReader::end() {
  // Blanks after the value are fine, as peek() passes them; another byte is an error.
  if (peek()) return base::Err(peek_error("trailing characters"));
  return {};
}

JsonStatus TextReader::skip_value() {
  // Iterative, so that deep nesting inside a skipped value costs no stack.
  std::vector<char> open;  // '[' or '{' of each enclosing container
  for (;;) {
    auto c = peek();
    if (!c) return base::Err(peek_error("EOF while parsing a value"));
    bool opened = false;
    switch (*c) {
      case 'n': WF_TRY_VOID(read_literal("null")); break;
      case 't': WF_TRY_VOID(read_literal("true")); break;
      case 'f': WF_TRY_VOID(read_literal("false")); break;
      case '"': WF_TRY_VOID(skip_string()); break;
      case '[':
      case '{':
        // A skipped value nests no deeper than a read one.
        if (remaining_depth_ - static_cast<int>(open.size()) <= 1) {
          return base::Err(peek_error("recursion limit exceeded"));
        }
        open.push_back(*c);
        eat();
        opened = true;
        break;
      default:
        if (*c == '-' || is_digit(*c)) {
          auto n = read_number_token();
          if (!n) return std::move(n).failure();
          break;
        }
        return base::Err(peek_error("expected value"));
    }
    // After a value (or an opening bracket): close containers, or move to the next element.
    bool after_value = !opened;
    for (;;) {
      // A value outside the brackets opened here is the whole skipped value, so the function
      // returns without looking at what follows it.
      if (open.empty()) return {};
      const char frame = open.back();
      auto next = peek();
      const char close = frame == '[' ? ']' : '}';
      if (next && *next == close) {
        eat();
        open.pop_back();
        after_value = true;
        continue;
      }
      // A comma is due only after a value; straight after an opening bracket the first element
      // comes without one.
      if (after_value) {
        if (!next) return base::Err(peek_error(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object"));
        if (*next != ',') return base::Err(peek_error(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
        eat();
      }
      // The closing bracket isn't tested again after a comma, so "[1,]" fails in the next round
      // with "expected value".
      break;
    }
    // open can't be empty here, as the loop above returns in that case. In an object the key and
    // colon are passed now, so each round of the outer loop starts at a value.
    if (open.back() == '{') {
      auto k = peek();
      if (!k) return base::Err(peek_error("EOF while parsing an object"));
      if (*k != '"') return base::Err(peek_error("key must be a string"));
      WF_TRY_VOID(skip_string());
      WF_TRY_VOID(read_colon());
    }
  }
}

JsonResult<boost::json::value> TextReader::read_value() {
  auto c = peek();
  if (!c) return base::Err(peek_error("EOF while parsing a value"));
  switch (*c) {
    case 'n': WF_TRY_VOID(read_literal("null")); return boost::json::value(nullptr);
    case 't': WF_TRY_VOID(read_literal("true")); return boost::json::value(true);
    case 'f': WF_TRY_VOID(read_literal("false")); return boost::json::value(false);
    case '"': {
      WF_TRY(std::string s, read_string_token());
      return boost::json::value(boost::json::string(s));
    }
    case '[': {
      // Taken before the recursion and given back by leave() once the bracket is closed, so
      // siblings share one level and only nesting uses it up.
      WF_TRY_VOID(enter());
      eat();
      boost::json::array items;
      bool first = true;
      for (;;) {
        WF_TRY(bool more, next_element(first));
        if (!more) break;
        WF_TRY(boost::json::value item, read_value());
        items.push_back(std::move(item));
      }
      WF_TRY_VOID(end_array());
      leave();
      return boost::json::value(std::move(items));
    }
    case '{': {
      WF_TRY_VOID(enter());
      eat();
      // The outermost object leaves 127 levels after its own enter(). An object inside an array or
      // another object has fewer, so its members are never deferred.
      const bool top_level = deferred_ != nullptr && remaining_depth_ == 127;
      boost::json::object members;
      bool first = true;
      for (;;) {
        WF_TRY(std::optional<std::string> key, next_key(first));
        if (!key) break;
        WF_TRY_VOID(read_colon());
        // The view is cleared first, since an earlier member of the same name may have set it: in
        // {"pdf":"QUJD","pdf":5} the value keeps 5 and no view may remain.
        if (top_level && *key == deferred_key_) {
          *deferred_ = std::nullopt;
          if (peek() == '"') {
            // If the string isn't plain, the index is still on its quote and the ordinary read
            // below takes it into the value.
            if (auto plain = read_plain_string()) {
              *deferred_ = plain;
              // The empty string holds the member's place, so key order and presence match an
              // ordinary read.
              members[*key] = boost::json::string();
              continue;
            }
          }
        }
        WF_TRY(boost::json::value item, read_value());
        members[*key] = std::move(item);  // a repeated key keeps its place, takes the last value
      }
      WF_TRY_VOID(end_object());
      leave();
      return boost::json::value(std::move(members));
    }
    default:
      if (*c == '-' || is_digit(*c)) {
        WF_TRY(Number n, read_number_token());
        return n.to_value();
      }
      return base::Err(peek_error("expected value"));
  }
}

JsonResult<boost::json::value> parse_json_text(std::string_view text) {
  TextReader reader(text);
  WF_TRY(boost::json::value value, reader.read_value());
  // read_value() stops after one value, so without this check "1 2" would be accepted as 1.
  WF_TRY_VOID(reader.end());
  return value;
}

// raw views the caller's text, so the text must outlive it. It may already be set when a later
// part fails, as in {"pdf":"QUJD"} x, so it counts only when the result is a value.
JsonResult<boost::json::value> parse_json_text(std::string_view text, std::string_view key,
                                               std::optional<std::string_view>& raw) {
  TextReader reader(text);
  reader.defer_top_level_string(key, raw);
  WF_TRY(boost::json::value value, reader.read_value());
  WF_TRY_VOID(reader.end());
  return value;
}

}  // namespace wrenfold::json
