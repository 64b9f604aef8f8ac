/*
 * Turns an object member name into a JSON number for integer-keyed maps: a strict grammar check of
 * the whole text, then the Boost.JSON parser for the value.
 */
#include "common/legacy/engine/codec.hpp"

#include <boost/json/parse.hpp>

namespace wrenfold::legacy {

namespace {

// Checks the grammar of one JSON number literal: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_number_literal(std::string_view text) {
  std::size_t i = 0;
  auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  if (i < text.size() && text[i] == '-') ++i;
  if (!digit(i)) return false;
  // A leading zero stands alone: for "01" the scan stops at index 1 of 2 and the final length test
  // refuses it.
  if (text[i] == '0') {
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == text.size();
}

}  // namespace

ReadResult<json::value> parse_number_key(std::string_view key) {
  // The parser alone would allow white space around the number, so " 5" has to be refused here.
  if (!is_number_literal(key)) return base::Err(numeric_key_error());
  boost::system::error_code ec;
  json::value number = json::parse(json::string_view(key.data(), key.size()), ec);
  if (ec || !number.is_number()) return base::Err(numeric_key_error());
  return number;
}

}  // namespace wrenfold::legacy
