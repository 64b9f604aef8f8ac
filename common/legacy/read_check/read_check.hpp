// Test support for the legacy readers: read a record from JSON text and report the outcome as
// text, so a table row holds its input and the exact expected message side by side.
#pragma once

#include <boost/json/value.hpp>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "common/json/text_reader.hpp"
#include "common/legacy/engine/engine.hpp"

namespace wrenfold::legacy::read_check {

// The text as the show-file reader parses it (number forms kept, a repeated key's last value);
// a text that is no JSON at all gives a value no reader accepts, with its error in place.
inline boost::json::value parse(std::string_view text) {
  auto value = wrenfold::json::parse_json_text(text);
  if (!value) {
    boost::json::object unparsable;
    unparsable["unparsable test input"] = value.error().text();
    return unparsable;
  }
  return std::move(value).value();
}

// A whole fixture file, parsed.
inline boost::json::value parse_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

// The reader's error text, or "ok" when the value reads.
template <class T>
std::string outcome(std::string_view text) {
  auto result = read_value<T>(parse(text));
  return result ? std::string("ok") : result.error();
}

// The record read from the text; none when it fails.
template <class T>
std::optional<T> read(std::string_view text) {
  auto result = read_value<T>(parse(text));
  if (!result) return std::nullopt;
  return std::move(result).value();
}

}  // namespace wrenfold::legacy::read_check
