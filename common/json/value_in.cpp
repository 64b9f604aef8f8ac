/*
 * Turns one borrowed JSON value into a string, boolean, number or enumeration choice, refusing a
 * value of the wrong kind rather than converting it. The enumeration readers first settle name and
 * payload in one shared step, then each judges the payload by its own rule.
 */
#include "common/json/value_in.hpp"

namespace wrenfold::json {

JsonResult<std::string> ValueIn::read_string(std::string_view expected) const {
  if (!v_->is_string()) return base::Err(JsonError{invalid_type(describe(*v_), expected)});
  const auto& s = v_->get_string();
  return std::string(s.data(), s.size());
}

JsonResult<bool> ValueIn::read_bool() const {
  if (!v_->is_bool()) return base::Err(JsonError{invalid_type(describe(*v_), "a boolean")});
  return v_->get_bool();
}

// Only the member matching `kind` is set: a stored int64 of 5 gives signed_integer with i = 5 and
// u still 0, so callers must look at `kind` first.
JsonResult<Number> ValueIn::read_number(std::string_view expected) const {
  Number n;
  switch (v_->kind()) {
    case boost::json::kind::uint64:
      n.kind = Number::Kind::unsigned_integer;
      n.u = v_->get_uint64();
      return n;
    case boost::json::kind::int64:
      n.kind = Number::Kind::signed_integer;
      n.i = v_->get_int64();
      return n;
    case boost::json::kind::double_:
      n.kind = Number::Kind::floating;
      n.f = v_->get_double();
      return n;
    default: return base::Err(JsonError{invalid_type(describe(*v_), expected)});
  }
}

JsonResult<ValueIn::Variant> ValueIn::read_variant(VariantNames names) const {
  std::string_view name;
  const boost::json::value* payload = nullptr;
  if (v_->is_string()) {
    name = std::string_view(v_->get_string().data(), v_->get_string().size());
  } else if (v_->is_object()) {
    const auto& members = v_->get_object();
    // Must come before begin() is dereferenced, since an empty object has no first member.
    if (members.size() != 1) return base::Err(JsonError{"invalid value: map, expected map with a single key"});
    name = std::string_view(members.begin()->key().data(), members.begin()->key().size());
    payload = &members.begin()->value();
  } else {
    return base::Err(JsonError{invalid_type(describe(*v_), "string or map")});
  }
  // With names {left, right}, "right" gives index 1 and no payload; {"right": 2} gives index 1 and
  // the address of the 2.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return Variant{i, payload};
  return base::Err(JsonError{unknown_variant(name, names)});
}

JsonResult<std::size_t> ValueIn::read_unit_variant(VariantNames names) const {
  WF_TRY(Variant variant, read_variant(names));
  // {"left": null} counts as the bare name "left".
  if (variant.payload && !variant.payload->is_null()) {
    return base::Err(JsonError{invalid_type(describe(*variant.payload), "unit")});
  }
  return variant.index;
}

}  // namespace wrenfold::json
