// CueCategory: a department of the show's cues, with its display settings, and the four
// default categories of a new show (fixed identifiers ...0101 to ...0104).
#pragma once

#include <string>
#include <vector>

#include <boost/json/fwd.hpp>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {

struct CueCategorySettings {
  bool arrowsHidden = false;
  bool hidePageLabel = false;
  bool notesHidden = false;
  bool pageLabelNumber = true;
  bool pageLabelCategory = true;
  friend bool operator==(const CueCategorySettings&, const CueCategorySettings&) = default;
};

struct CueCategory {
  Uuid id;
  std::string fullName;
  std::string shortHand;
  std::string color;
  CueCategorySettings settings;  // the defaults when absent
  std::vector<std::string> defaultCueExtensions;  // extension kind tags, not checked
  friend bool operator==(const CueCategory&, const CueCategory&) = default;
};

WF_JSON_DECLARE(CueCategorySettings)
WF_JSON_DECLARE(CueCategory)

CueCategorySettings get_default_cue_category_settings();
// Lighting, Sound, Audio Visual, Stage Management, each with ["flag"].
std::vector<CueCategory> get_default_cue_categories();

// "{kind} with id {id} is invalid: {error}" when `value` does not read as a category.
base::Result<void, std::string> validate_cue_category_value(std::string_view kind, std::string_view id,
                                                            const boost::json::value& value);

}  // namespace wrenfold
