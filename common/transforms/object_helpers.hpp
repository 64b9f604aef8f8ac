// Member access on JSON objects as the transforms need it.
//
//   obj_set(v, "k", 1)    null becomes {"k":1}; an object gets "k" set in place or at the end;
//                          any other value is left alone
//   obj_ensure(v, "k")    the member "k", added as {} when missing (null becomes an object
//                          first); nullptr when v is neither null nor an object
//
// Removal (`object::erase`) moves the object's last member into the removed member's place.
#pragma once

#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace wrenfold::transforms::helpers {

const boost::json::value* obj_get(const boost::json::value& value, std::string_view key);
boost::json::value* obj_get_mut(boost::json::value& value, std::string_view key);
boost::json::value* obj_ensure(boost::json::value& value, std::string_view key);
void obj_set(boost::json::value& value, std::string_view key, boost::json::value member);

// The member when present and not null.
const boost::json::value* non_null_member(const boost::json::value& value, std::string_view key);
// Takes the member out (swap removal) when the value is an object holding it.
void obj_remove(boost::json::value& value, std::string_view key);
// A JSON number of any kind as a double; nothing for other values.
bool number_as_double(const boost::json::value& value, double& out);
// A payload's member, or the fallback when it is missing: any value but null; a string.
boost::json::value present_or(const boost::json::object& payload, std::string_view key, boost::json::value fallback);
std::string string_or(const boost::json::object& payload, std::string_view key, std::string_view fallback);

}  // namespace wrenfold::transforms::helpers
