/*
 * Tells the JSON codec which keys fill the two cue records, so that parse_input_cues_json can read
 * a whole list through them.
 */
#include "common/cue_migration/input_cue.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<InputCuePosition> {
  static constexpr std::string_view name = "InputCuePosition";
  // A missing key is an error; the struct's 0 never stands in for it.
  static constexpr auto fields = std::make_tuple(required("x", &InputCuePosition::x), required("y", &InputCuePosition::y),
                                                 required("page", &InputCuePosition::page));
};
template <>
struct RecordTraits<InputCue> {
  static constexpr std::string_view name = "InputCue";
  // Order counts for a cue written as an array: the two positions that may be left off stay last.
  static constexpr auto fields = std::make_tuple(
      required("id", &InputCue::id), required("cueNumber", &InputCue::cueNumber),
      required("cuePosition", &InputCue::cuePosition), defaulted("pagePosition", &InputCue::pagePosition),
      defaulted("pagePosition2", &InputCue::pagePosition2));
};
}  // namespace wrenfold::json

namespace wrenfold {

// Kept below the RecordTraits specialisations, which must be declared before anything instantiates
// them.
WF_JSON_RECORD(InputCuePosition)
WF_JSON_RECORD(InputCue)

base::Result<std::vector<InputCue>, std::string> parse_input_cues_json(std::string_view text) {
  return json::read_json_text<std::vector<InputCue>>(text);
}

}  // namespace wrenfold
