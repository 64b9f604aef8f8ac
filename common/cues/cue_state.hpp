// CueState: one cue of the show, with its destination, shape and warning types.
//
//   auto cue = json::read_json_value<CueState>(value);     // record_codec.hpp
//   auto ok = validate_cue_value(value, "id text");          // "Cue with id … is invalid: …"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/json/fwd.hpp>

#include "base/result.hpp"
#include "common/cues/cue_extension.hpp"
#include "common/cues/page_point.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {

enum class WarningType : std::uint8_t {
  duplicateCueNumber,
  unassignedOscDestination,
  cueNumberOutOfOrder,
  incompatibleLinkedCueExtensions,
  obscuredCue,
};

enum class CueDestinationShape : std::uint8_t { none, circle };

// Where a cue's destination mark points: a point on a page (with an optional second point
// spanning the marked area), or another cue. Stored without a tag; the keys tell the form.
struct PagePositionDestination {
  PagePoint pagePosition;
  std::optional<PagePoint> highlightPosition;
  friend bool operator==(const PagePositionDestination&, const PagePositionDestination&) = default;
};
struct CueIdDestination {
  Uuid cueId;
  friend bool operator==(const CueIdDestination&, const CueIdDestination&) = default;
};
struct CueDestination {
  std::variant<PagePositionDestination, CueIdDestination> target;
  friend bool operator==(const CueDestination&, const CueDestination&) = default;
};

struct CueState {
  Uuid id;
  std::string cueNumber;
  Uuid cueCategory;
  std::optional<std::string> cueNotes;
  std::optional<CueDestination> cueDestination;
  PagePoint cuePosition;
  std::string cueDescription;
  std::vector<CueExtensionData> cueExtensions;
  std::vector<WarningType> ignoredWarningTypes;
  CueDestinationShape cueDestinationShape = CueDestinationShape::none;
  bool cueDestinationStrikethrough = false;
  friend bool operator==(const CueState&, const CueState&) = default;
};

WF_JSON_DECLARE(WarningType)
WF_JSON_DECLARE(CueDestinationShape)
WF_JSON_DECLARE(PagePositionDestination)
WF_JSON_DECLARE(CueIdDestination)
WF_JSON_DECLARE(CueDestination)
WF_JSON_DECLARE(CueState)

// Reads `value` as a cue and throws the record away: nothing, or
// "Cue with id {id} is invalid: {error}".
base::Result<void, std::string> validate_cue_value(const boost::json::value& value, std::string_view id);

// The "cueIds" argument of the show-state actions: each element a UUID text, returned in the
// lowercase hyphenated form, in order.
base::Result<std::vector<std::string>, std::string> cue_id_list_arg(const boost::json::array& elements);

}  // namespace wrenfold
