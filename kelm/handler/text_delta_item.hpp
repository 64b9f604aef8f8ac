// A delta applied to a text through TextHandler::apply_delta: retains, inserts and deletes from
// the start, in Unicode positions; attributes map style keys to values (null takes a style off).
//
//   std::vector<kelm::TextDeltaItem> delta = {kelm::TextDeltaItem::retain(4),
//                                             kelm::TextDeltaItem::insert("Act", {{"bold", kelm::KelmValue(true)}}),
//                                             kelm::TextDeltaItem::remove(2)};
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "kelm/core/kelm_value.hpp"

namespace kelm {

using TextAttributes = std::map<std::string, KelmValue>;

struct TextDeltaItem {
  enum class Kind : std::uint8_t { Retain, Insert, Delete };
  Kind kind = Kind::Retain;
  std::uint64_t count = 0;  // retain and delete
  std::string text;         // insert
  std::optional<TextAttributes> attributes;

  static TextDeltaItem retain(std::uint64_t n, std::optional<TextAttributes> attrs = std::nullopt) {
    return {Kind::Retain, n, {}, std::move(attrs)};
  }
  static TextDeltaItem insert(std::string text, std::optional<TextAttributes> attrs = std::nullopt) {
    return {Kind::Insert, 0, std::move(text), std::move(attrs)};
  }
  static TextDeltaItem remove(std::uint64_t n) { return {Kind::Delete, n, {}, std::nullopt}; }
};

}  // namespace kelm
