/*
 * Turns loosely typed JSON cue ids into text, and reads or writes page points and migrated cues
 * through the record codec. The text functions wrap a caller's string or reader and leave the
 * format to the field tables.
 */
#include "common/show/show_conversions.hpp"

#include <cmath>
#include <limits>

#include "common/json/number_text.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<OutputCue> {
  static constexpr std::string_view name = "OutputCue";
  // The three positions may be absent and then stay unset; the other fields must be present.
  static constexpr auto fields = std::make_tuple(
      required("id", &OutputCue::id), required("cueNumber", &OutputCue::cueNumber),
      defaulted("cuePosition", &OutputCue::cuePosition), defaulted("pagePosition", &OutputCue::pagePosition),
      defaulted("pagePosition2", &OutputCue::pagePosition2), required("fullyMigrated", &OutputCue::fullyMigrated));
};
}  // namespace wrenfold::json

namespace wrenfold {

base::Result<std::string, std::string> cue_id_from_json_value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::string: return std::string(value.get_string().data(), value.get_string().size());
    case boost::json::kind::int64: return std::to_string(value.get_int64());
    case boost::json::kind::uint64: return std::to_string(value.get_uint64());
    case boost::json::kind::double_: {
      const double d = value.get_double();
      // NaN, infinities and fractions fail this test and reach the error below.
      if (std::isfinite(d) && d == std::trunc(d)) {
        // Converting a double outside the int64 range is undefined, so such values are clamped
        // first: 1e19 gives "9223372036854775807". The upper test uses >= because 2^63 itself does
        // not fit, while -2^63 does.
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        if (d >= kLimit) return std::to_string(std::numeric_limits<std::int64_t>::max());
        if (d < -kLimit) return std::to_string(std::numeric_limits<std::int64_t>::min());
        return std::to_string(static_cast<std::int64_t>(d));
      }
      return base::Err("cue ID must be a string, got " + json::shortest_f64_text(d));
    }
    // Null, booleans, arrays and objects are refused, with their compact text in the message.
    default: return base::Err("cue ID must be a string, got " + json::to_compact_text(value));
  }
}

void write_page_point_json(const PagePoint& point, std::string& out) {
  json::JsonWriter w(out);
  write_json(w, point);
}

json::JsonResult<PagePoint> parse_page_point_json(json::TextReader& reader) {
  PagePoint point;
  WF_TRY_VOID(json::read_as(json::TextIn(reader), point));
  return point;
}

void write_output_cue_json(const OutputCue& cue, std::string& out) {
  json::JsonWriter w(out);
  write_json(w, cue);
}

WF_JSON_RECORD(OutputCue)

}  // namespace wrenfold
