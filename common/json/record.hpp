// The declaration of a record as its readers see it: a name and fields in declaration order.
//
// An array too short for its record fails with "invalid length {i}, expected struct {Name} with
// {N} elements", {i} being the index of the first missing field that has no default, not the
// number of elements given: [[]] as a ShowFile fails with "invalid length 4" (its defaulted
// members 1 to 3 are passed over, "settings" at index 4 is required). The two readings differ
// only where defaulted fields are passed over; this one is that of the rules every record of
// every schema generation is read by, old files included, so one reader serves them all.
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
