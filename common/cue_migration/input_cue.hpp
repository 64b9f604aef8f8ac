// The cues handed to the cue migration: a JSON array of InputCue records, one per cue to move.
// An InputCue carries only what the migration needs; its id is plain text, not a UUID.
//
//   auto cues = parse_input_cues_json(R"([{"id":"c1","cueNumber":"1","cuePosition":{"x":1,"y":2,"page":1}}])");
//   // cues->at(0).pagePosition == std::nullopt
//   // errors: "missing field `cuePosition` at line 1 column 38", "trailing characters at …"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"

namespace wrenfold {

// A point on a page, with the keys and value rules of PagePoint.
struct InputCuePosition {
  float x = 0;
  float y = 0;
  std::uint32_t page = 0;
  friend bool operator==(const InputCuePosition&, const InputCuePosition&) = default;
};

struct InputCue {
  std::string id;
  std::string cueNumber;
  InputCuePosition cuePosition;
  std::optional<InputCuePosition> pagePosition;   // null, absent or left off the array: none
  std::optional<InputCuePosition> pagePosition2;  // likewise
  friend bool operator==(const InputCue&, const InputCue&) = default;
};

WF_JSON_DECLARE(InputCuePosition)
WF_JSON_DECLARE(InputCue)

// The whole list or the first fault, with its position; never a partial list.
base::Result<std::vector<InputCue>, std::string> parse_input_cues_json(std::string_view text);

}  // namespace wrenfold
