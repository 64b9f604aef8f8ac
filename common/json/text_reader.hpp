// TextReader: the JSON text tokenizer under every text-mode record reader.
//
//   TextReader r(text);
//   auto value = r.read_value();          // JsonResult<boost::json::value>
//   if (value) status = r.end();          // "trailing characters" if more follows
//
// Record readers rarely call it directly; they go through TextIn (text_in.hpp). Its rules:
// white space is space, tab, line feed and carriage return; positions are "line L column C",
// the column counting bytes on the line up to the byte in question (1 = first byte); arrays and
// objects may nest 127 deep, in a skipped value as in a read one; numbers keep their written form (a non-negative integer is an
// unsigned 64-bit integer, a negative one a signed 64-bit integer, anything with a fraction or
// exponent, or too large, a double; a literal beyond the double range is refused); strings must
// be valid UTF-8, escapes included (a lone surrogate escape is refused). Duplicate keys in
// read_value() keep the first key's position and the last value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "common/json/json_error.hpp"

namespace wrenfold::json {

// A number as its text gave it.
struct Number {
  enum class Kind { unsigned_integer, signed_integer, floating };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t u = 0;  // unsigned_integer
  std::int64_t i = 0;   // signed_integer
  double f = 0;         // floating

  std::string describe() const;  // "integer `5`", "floating point `1.5`"
  boost::json::value to_value() const;
};

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // Skips white space; the next byte, or nothing at the end of the text.
  std::optional<char> peek();
  void eat() { ++index_; }

  // Errors at the last byte read, and at the next byte.
  JsonError error(std::string message) const;
  JsonError peek_error(std::string message) const;
  // Gives an error without a position the reader's current one.
  JsonError fix_position(JsonError error) const;

  // Tokens. Each starts at the byte peek() just returned.
  JsonResult<std::string> read_string_token();
  JsonResult<Number> read_number_token();
  JsonStatus read_literal(std::string_view word);  // "null", "true" or "false"

  // "invalid type: {what is next}, expected {expected}", reading a scalar to describe it.
  JsonError invalid_type_here(std::string_view expected);

  // Nesting: enter() before eating '[' or '{', leave() after the matching end.
  JsonStatus enter();
  void leave() { ++remaining_depth_; }

  // Inside an array: true when an element follows (not yet read), false at ']' (not eaten).
  JsonResult<bool> next_element(bool& first);
  // Inside an object: the next key, or nothing at '}' (not eaten). The colon is read_colon().
  JsonResult<std::optional<std::string>> next_key(bool& first);
  JsonStatus read_colon();
  JsonStatus end_array();
  JsonStatus end_object();
  // After the top-level value: only white space may follow.
  JsonStatus end();

  JsonStatus skip_value();
  JsonResult<boost::json::value> read_value();

  // While reading the top-level object with read_value(), a string member named `key` that
  // needs no unescaping is left empty in the value and its text handed to `raw` as a view into
  // the text (the last such member wins, as in the value), so a large payload is never copied.
  void defer_top_level_string(std::string_view key, std::optional<std::string_view>& raw) {
    deferred_key_ = key;
    deferred_ = &raw;
  }

  // Saving and restoring the reading position (for trying a value in several shapes).
  struct Mark {
    std::size_t index;
    int depth;
  };
  Mark mark() const { return {index_, remaining_depth_}; }
  void reset(Mark m) {
    index_ = m.index;
    remaining_depth_ = m.depth;
  }

 private:
  std::optional<char> next_byte();
  JsonError error_at(std::size_t index, std::string message) const;
  JsonResult<std::uint32_t> read_hex_escape();
  JsonStatus read_escape(std::string& out);
  JsonStatus skip_string();
  std::optional<std::string_view> read_plain_string();

  std::string_view text_;
  std::string_view deferred_key_;
  std::optional<std::string_view>* deferred_ = nullptr;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
};

// Reads one whole JSON text (white space around it allowed) into a value.
JsonResult<boost::json::value> parse_json_text(std::string_view text);
// The same, with the top-level string member `key` deferred as TextReader::defer_top_level_string.
JsonResult<boost::json::value> parse_json_text(std::string_view text, std::string_view key,
                                               std::optional<std::string_view>& raw);

}  // namespace wrenfold::json
