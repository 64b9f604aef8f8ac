/*
 * Reads and writes members of JSON values that may turn out not to be objects, reporting a
 * mismatch through a null pointer, a false result, a fallback or no effect. The functions that add
 * members first turn a null value into an object. Returned pointers refer into the value passed in
 * and can dangle once its object gains or loses members.
 */
#include "common/transforms/object_helpers.hpp"

#include <utility>

#include <boost/json/object.hpp>

namespace wrenfold::transforms::helpers {

const boost::json::value* obj_get(const boost::json::value& value, std::string_view key) {
  const auto* object = value.if_object();
  return object ? object->if_contains(key) : nullptr;
}

boost::json::value* obj_get_mut(boost::json::value& value, std::string_view key) {
  auto* object = value.if_object();
  return object ? object->if_contains(key) : nullptr;
}

boost::json::value* obj_ensure(boost::json::value& value, std::string_view key) {
  if (value.is_null()) value.emplace_object();
  auto* object = value.if_object();
  if (object == nullptr) return nullptr;
  // An existing member is returned whatever its kind, even null, so callers must check for an
  // object before using it as one.
  if (auto* member = object->if_contains(key)) return member;
  return &object->emplace(key, boost::json::object()).first->value();
}

void obj_set(boost::json::value& value, std::string_view key, boost::json::value member) {
  if (value.is_null()) value.emplace_object();
  if (auto* object = value.if_object()) (*object)[key] = std::move(member);
}

const boost::json::value* non_null_member(const boost::json::value& value, std::string_view key) {
  const auto* member = obj_get(value, key);
  return member && !member->is_null() ? member : nullptr;
}

void obj_remove(boost::json::value& value, std::string_view key) {
  if (auto* object = value.if_object()) object->erase(key);
}

bool number_as_double(const boost::json::value& value, double& out) {
  switch (value.kind()) {
    // Integers beyond 2^53 in magnitude may be rounded. out is written only on success, so a
    // caller's initial value survives a failure.
    case boost::json::kind::int64: out = static_cast<double>(value.get_int64()); return true;
    case boost::json::kind::uint64: out = static_cast<double>(value.get_uint64()); return true;
    case boost::json::kind::double_: out = value.get_double(); return true;
    default: return false;
  }
}

boost::json::value present_or(const boost::json::object& payload, std::string_view key, boost::json::value fallback) {
  const auto* member = payload.if_contains(key);
  // Only null and absence select the fallback; a present false or 0 is copied out.
  return member && !member->is_null() ? *member : std::move(fallback);
}

std::string string_or(const boost::json::object& payload, std::string_view key, std::string_view fallback) {
  const auto* member = payload.if_contains(key);
  return std::string(member && member->is_string() ? std::string_view(member->get_string()) : fallback);
}

}  // namespace wrenfold::transforms::helpers
