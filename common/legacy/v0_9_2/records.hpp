// How the V0_9_2 records are read. The category reader serves V0_9_2 to V0_9_6.
#pragma once

#include "common/legacy/v0_8_5/records.hpp"
#include "common/legacy/v0_9_2/types.hpp"

namespace wrenfold::legacy {

// All five switches are required once the record is given.
template <>
struct Record<v0_9_2::CueCategorySettings> {
  static constexpr std::string_view name = "CueCategorySettings";
  static auto fields() {
    using T = v0_9_2::CueCategorySettings;
    return field_table(required("arrowsHidden", &T::arrows_hidden), required("hidePageLabel", &T::hide_page_label),
                       required("notesHidden", &T::notes_hidden),
                       required("pageLabelNumber", &T::page_label_number),
                       required("pageLabelCategory", &T::page_label_category));
  }
};

template <>
struct Record<v0_9_2::CueCategory> {
  static constexpr std::string_view name = "CueCategory";
  static auto fields() {
    using T = v0_9_2::CueCategory;
    return field_table(required("id", &T::id), required("fullName", &T::full_name),
                       required("shortHand", &T::short_hand), required("color", &T::color),
                       required("visible", &T::visible),
                       defaulted("settings", &T::settings, &v0_9_2::default_cue_category_settings),
                       defaulted("defaultCueExtensions", &T::default_cue_extensions));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_9_2_COMPILED_CODECS(X) X(v0_9_2::ShowFile)
WF_LEGACY_V0_9_2_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
