// The JSON form of KelmValue, as the generic JSON value and as compact text.
//
//   boost::json::value j = kelm::to_json_value(v);
//   std::string text = kelm::to_json_text(v);          // {"a":1.0,"b":[1,2]}
//   kelm::KelmValue back = kelm::from_json_value(j);   // containers come back too
//
// Containers are written as U+1F99C ":" and their id text. Binaries are written as arrays of
// their byte values ([0,255]); a caller that must read the JSON back as the same binary value
// asks for BinaryJsonForm::TaggedText (U+1F99C ":binary:" and base64), which from_json_value
// turns back into a binary. A writer whose text must not depend on the build (hash maps iterate
// in another order under each standard library) asks for MapKeyOrder::Sorted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "kelm/core/kelm_value.hpp"

namespace kelm {

enum class BinaryJsonForm { ByteArray, TaggedText };
// A map's entries as the map iterates them, or in byte order of their keys.
enum class MapKeyOrder { AsStored, Sorted };

boost::json::value to_json_value(const KelmValue& value, BinaryJsonForm binary = BinaryJsonForm::ByteArray);
std::string to_json_text(const KelmValue& value, BinaryJsonForm binary = BinaryJsonForm::ByteArray);
// The same text appended to out, and a string's JSON text (quoted and escaped) appended to out:
// for writers that build one large text.
void append_json_text(std::string& out, const KelmValue& value, BinaryJsonForm binary = BinaryJsonForm::ByteArray,
                      MapKeyOrder order = MapKeyOrder::AsStored);
void append_json_string(std::string& out, std::string_view text);
// Pointers to a map's entries in byte order of their keys: the order MapKeyOrder::Sorted writes.
void sort_by_key(std::vector<const KelmMap::value_type*>& entries);
// Tagged texts read back as Binary and Container values; integers that fit 64 signed bits as I64.
KelmValue from_json_value(const boost::json::value& json);

// The shortest text that reads back to the same double, with ".0" on integral values and an
// exponent only outside 1e-5..1e16 (1.0, 0.1, 1e20, 1.5e-7); non-finite values are "null".
std::string json_double_text(double d);

}  // namespace kelm
