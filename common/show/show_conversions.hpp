// Conversions the core builds on the show records: cue ids from any JSON value, the compact text
// of a page point and of a migrated cue, and reading a page point at a text reader's position.
//
//   cue_id_from_json_value(json)          "12" for "12", 12 and 12.0; "-3" for -3;
//                                          else "cue ID must be a string, got 12.5"
//   std::string out; write_page_point_json(point, out);    {"x":0.1,"y":2.0,"page":3}
#pragma once

#include <optional>
#include <string>

#include <boost/json/fwd.hpp>

#include "base/result.hpp"
#include "common/cues/page_point.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold {

base::Result<std::string, std::string> cue_id_from_json_value(const boost::json::value& value);

void write_page_point_json(const PagePoint& point, std::string& out);
json::JsonResult<PagePoint> parse_page_point_json(json::TextReader& reader);

// One migrated cue of a cue-migration report.
struct OutputCue {
  std::string id;
  std::string cueNumber;
  std::optional<PagePoint> cuePosition;
  std::optional<PagePoint> pagePosition;
  std::optional<PagePoint> pagePosition2;
  bool fullyMigrated = false;
  friend bool operator==(const OutputCue&, const OutputCue&) = default;
};
WF_JSON_DECLARE(OutputCue)
void write_output_cue_json(const OutputCue& cue, std::string& out);

}  // namespace wrenfold
