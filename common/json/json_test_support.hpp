// For tests of record readers: reads a JSON text as T both straight from the text and from its
// parsed value, so one table row checks both reading paths.
//
//   auto [text_mode, value_mode] = json::read_both_ways<CueState>(R"({"id":…})");
//   // each "ok: <compact text written back>" or the error text
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/json/record_codec.hpp"

namespace wrenfold::json {

template <class T>
std::pair<std::string, std::string> read_both_ways(const std::string& text) {
  auto from_text = read_json_text<T>(text);
  std::string t = from_text ? "ok: " + write_json_text(*from_text) : from_text.error();
  auto value = parse_json_text(text);
  if (!value) return {t, "unparsable: " + value.error().text()};
  auto from_value = read_json_value<T>(*value);
  std::string v = from_value ? "ok: " + write_json_text(*from_value) : from_value.error();
  return {t, v};
}

// The error text without its " at line … column …" suffix.
inline std::string without_position(const std::string& s) {
  auto at = s.find(" at line ");
  return at == std::string::npos ? s : s.substr(0, at);
}

// One row of a record table: the text, what reading it straight from text gives, and what
// reading its parsed value gives (empty: the text result without its position). A text result
// without " at line " is compared with the message alone.
struct RecordCase {
  std::string text;
  std::string text_result;
  std::string value_result;
};

template <class T>
void expect_record_cases(const std::vector<RecordCase>& cases) {
  for (const auto& c : cases) {
    auto [t, v] = read_both_ways<T>(c.text);
    // A row that gives no position checks the text-mode message alone.
    const bool positioned = c.text_result.find(" at line ") != std::string::npos;
    EXPECT_EQ(positioned ? t : without_position(t), c.text_result) << "text mode: " << c.text;
    EXPECT_EQ(positioned ? v : without_position(v),
              c.value_result.empty() ? without_position(c.text_result) : c.value_result)
        << "value mode: " << c.text;
  }
}

}  // namespace wrenfold::json
