// The declaration of a record as its readers see it: a name and fields in declaration order.
#pragma once

#include <span>
#include <string_view>

namespace wrenfold::json {

enum class Presence {
  required,   // missing key: "missing field"; short array: "invalid length"
  defaulted,  // missing key or short array: the record keeps the field's default
  nullable,   // missing key: null; in an array the element is required (null written in place)
};

struct FieldDecl {
  std::string_view key;
  Presence presence = Presence::required;
};

struct RecordDecl {
  std::string_view name;  // as in "struct {name}"
  std::span<const FieldDecl> fields;
  bool object_only = false;  // the array form is refused (forms of an untagged choice)
};

using VariantNames = std::span<const std::string_view>;

}  // namespace wrenfold::json
