// ValueIn: reads a generic JSON value (borrowed, never changed) by the record-reading rules.
//
// Same members as TextIn (text_in.hpp). Value-only behaviour: an array longer than its record
// fails with "invalid length {L}, expected fewer elements in array", an enumeration of the wrong
// shape with "invalid value: map, expected map with a single key" or "invalid type: {u},
// expected string or map". Errors carry no position. Integers of either kind (int64 or uint64)
// are accepted wherever their value fits.
//
//   json::ValueIn in(value);
//   auto flag = in.read_bool();   // JsonResult<bool>
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/messages.hpp"
#include "common/json/record.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold::json {

// Holds one pointer and no reading position, so a read can be repeated on the same reader with the
// same result. The value must outlive the reader and every nested reader made from it, as these
// point into the same tree.
class ValueIn {
 public:
  explicit ValueIn(const boost::json::value& value) : v_(&value) {}
  static constexpr bool is_text = false;

  const boost::json::value& value() const { return *v_; }
  JsonError fail_here(std::string message) const { return JsonError{std::move(message)}; }

  JsonResult<std::string> read_string(std::string_view expected = "a string") const;
  JsonResult<bool> read_bool() const;
  JsonResult<Number> read_number(std::string_view expected) const;
  // A question, not a demand: a value of another kind gives false, not an error.
  JsonResult<bool> read_null() const { return v_->is_null(); }
  // Nothing to move past: the loops over arrays and objects advance by themselves, whether or not
  // the callback looked at its value.
  JsonStatus skip() const { return {}; }
  JsonResult<boost::json::value> read_value() const { return *v_; }

  template <class Fn>
  JsonStatus read_seq(Fn&& element) const;
  template <class KeyFn, class ValueFn>
  JsonStatus read_map(KeyFn&& on_key, ValueFn&& on_value) const;
  template <class Fn>
  JsonStatus read_record(const RecordDecl& decl, Fn&& field) const;
  JsonResult<std::size_t> read_unit_variant(VariantNames names) const;
  template <class Fn>
  JsonStatus read_newtype_variant(VariantNames names, Fn&& payload) const;
  template <class IsUnit, class Fn>
  JsonStatus read_mixed_variant(VariantNames names, IsUnit&& is_unit, Fn&& on_variant) const;
  template <class... Forms>
  JsonStatus read_untagged(std::string_view enum_name, Forms&&... forms) const;

 private:
  // The variant's index and its payload (null for the string form).
  struct Variant {
    std::size_t index;
    // Points into the value being read. No pointer and a pointer to a JSON null are different
    // cases, so test the pointer before looking at the value.
    const boost::json::value* payload;
  };
  JsonResult<Variant> read_variant(VariantNames names) const;

  const boost::json::value* v_;
};

template <class Fn>
JsonStatus ValueIn::read_seq(Fn&& element) const {
  if (!v_->is_array()) return base::Err(JsonError{invalid_type(describe(*v_), "a sequence")});
  // The first element that fails ends the loop with its error; the callback has by then already
  // received the earlier ones.
  for (const auto& item : v_->get_array()) WF_TRY_VOID(element(ValueIn(item)));
  return {};
}

template <class KeyFn, class ValueFn>
JsonStatus ValueIn::read_map(KeyFn&& on_key, ValueFn&& on_value) const {
  if (!v_->is_object()) return base::Err(JsonError{invalid_type(describe(*v_), "a map")});
  for (const auto& member : v_->get_object()) {
    // The key goes first and its value directly after, so the two callbacks can pass the current
    // key between them; a refused key leaves its value unread.
    WF_TRY_VOID(on_key(std::string(member.key().data(), member.key().size())));
    WF_TRY_VOID(on_value(ValueIn(member.value())));
  }
  return {};
}

template <class Fn>
JsonStatus ValueIn::read_record(const RecordDecl& decl, Fn&& field) const {
  const std::size_t count = decl.fields.size();
  // An array for an object_only record skips both branches and ends in the invalid type error at
  // the bottom.
  if (v_->is_array() && !decl.object_only) {
    const auto& items = v_->get_array();
    for (std::size_t i = 0; i < count; ++i) {
      if (i < items.size()) {
        WF_TRY_VOID(field(i, ValueIn(items[i])));
      } else if (decl.fields[i].presence != Presence::defaulted) {
        return base::Err(JsonError{invalid_length(i, struct_with_elements(decl.name, count))});
      }
    }
    // Checked after the fields, so a bad element within the record is reported before the surplus.
    if (items.size() > count) return base::Err(JsonError{invalid_length(items.size(), "fewer elements in array")});
    return {};
  }
  if (v_->is_object()) {
    std::vector<bool> seen(count, false);
    for (const auto& member : v_->get_object()) {
      const std::string_view key(member.key().data(), member.key().size());
      std::size_t i = 0;
      while (i < count && decl.fields[i].key != key) ++i;
      // Unknown keys are passed over without calling `field`.
      if (i == count) continue;
      if (seen[i]) return base::Err(JsonError{duplicate_field(key)});
      seen[i] = true;
      WF_TRY_VOID(field(i, ValueIn(member.value())));
    }
    // Members come in any order, so absence is known only after the loop. Walking the table names
    // the first missing field in declaration order. Absent optional and defaulted fields get no
    // call, so their initial contents are the caller's to settle.
    for (std::size_t i = 0; i < count; ++i) {
      if (!seen[i] && decl.fields[i].presence == Presence::required) {
        return base::Err(JsonError{missing_field(decl.fields[i].key)});
      }
    }
    return {};
  }
  return base::Err(JsonError{invalid_type(describe(*v_), "struct " + std::string(decl.name))});
}

template <class Fn>
JsonStatus ValueIn::read_newtype_variant(VariantNames names, Fn&& payload) const {
  WF_TRY(Variant variant, read_variant(names));
  // Only the bare string form is refused here; {"name": null} does carry a payload, and the
  // callback decides whether null fits.
  if (!variant.payload) return base::Err(JsonError{"invalid type: unit variant, expected newtype variant"});
  return payload(variant.index, ValueIn(*variant.payload));
}

template <class IsUnit, class Fn>
JsonStatus ValueIn::read_mixed_variant(VariantNames names, IsUnit&& is_unit, Fn&& on_variant) const {
  WF_TRY(Variant variant, read_variant(names));
  // For a unit alternative, "clock" and {"clock": null} both reach the callback as an empty
  // optional, so it need not tell them apart.
  if (is_unit(variant.index)) {
    if (variant.payload && !variant.payload->is_null()) {
      return base::Err(JsonError{invalid_type(describe(*variant.payload), "unit")});
    }
    return on_variant(variant.index, std::optional<ValueIn>{});
  }
  if (!variant.payload) return base::Err(JsonError{"invalid type: unit variant, expected newtype variant"});
  return on_variant(variant.index, std::optional<ValueIn>{ValueIn(*variant.payload)});
}

template <class... Forms>
JsonStatus ValueIn::read_untagged(std::string_view enum_name, Forms&&... forms) const {
  // The fold stops at the first form that succeeds, so the order of the forms decides when several
  // would match. Errors of failed forms are dropped, but anything they wrote stays. With no forms
  // at all the fold is false and the error is returned.
  if ((static_cast<bool>(forms(*this)) || ...)) return {};
  return base::Err(JsonError{"data did not match any variant of untagged enum " + std::string(enum_name)});
}

}  // namespace wrenfold::json
