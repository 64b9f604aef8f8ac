// How the V0_8_3 records are read; the types taken over from V0_7_1 keep their declarations.
#pragma once

#include "common/legacy/v0_7_1/records.hpp"
#include "common/legacy/v0_8_3/types.hpp"

namespace wrenfold::legacy {

// In the array form the note may be left out as well.
template <>
struct Record<v0_8_3::FlagExtensionData> {
  static constexpr std::string_view name = "FlagExtensionData";
  static auto fields() {
    using T = v0_8_3::FlagExtensionData;
    // With defaulted, the array may end before the note, so [true] reads as flagged without a
    // note. An optional entry would need an explicit null there.
    return field_table(required("flagged", &T::flagged), defaulted("note", &T::note));
  }
};

// One template serves the cue with different extension types, so an edit to this table reaches
// each generation built on CueStateOf.
template <class Extension>
struct Record<v0_8_3::CueStateOf<Extension>> {
  static constexpr std::string_view name = "CueState";
  static auto fields() {
    using T = v0_8_3::CueStateOf<Extension>;
    // The order of these entries is the order of the array form: pagePosition has index 4 and
    // cuePosition index 5, so swapping them would silently exchange the two points of an array.
    return field_table(required("id", &T::id), required("cueNumber", &T::cue_number),
                       required("cueCategory", &T::cue_category), optional("cueNotes", &T::cue_notes),
                       optional("pagePosition", &T::page_position), required("cuePosition", &T::cue_position),
                       required("cueDescription", &T::cue_description),
                       defaulted("cueExtensions", &T::cue_extensions));
  }
};

template <>
struct Record<v0_8_3::WindowPersistentState> {
  static constexpr std::string_view name = "WindowPersistentState";
  static auto fields() {
    using T = v0_8_3::WindowPersistentState;
    return field_table(
        required("currentWindow", &T::current_window), optional("scrollOnGoNextCue", &T::scroll_on_go_next_cue),
        required("zoomLevel", &T::zoom_level),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("tableViewOptions", &T::table_view_options),
        required("performanceLayout", &T::performance_layout),
        optional("destinationIpAddress", &T::destination_ip_address),
        optional("destinationPort", &T::destination_port));
  }
};

template <>
struct Record<v0_8_3::ShowFileSettings> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_8_3::ShowFileSettings;
    return field_table(required("cueScale", &T::cue_scale),
                       required("cueDestinationScale", &T::cue_destination_scale));
  }
};

template <>
struct Record<v0_8_3::ShowFile> {
  // Error texts quote this name, as in "expected struct ShowFile with 4 elements".
  static constexpr std::string_view name = "ShowFile";
  static auto fields() {
    using T = v0_8_3::ShowFile;
    // In the array form [[]], cueCategories at index 1 takes its default, but window at index 2 is
    // optional and must at least be null. The read fails there and reports length 2, although one
    // element was given.
    return field_table(required("cues", &T::cues), defaulted("cueCategories", &T::cue_categories),
                       optional("window", &T::window), required("settings", &T::settings));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_8_3_COMPILED_CODECS(X) X(v0_8_3::CueExtensionData) X(v0_8_3::CueState) \
  X(v0_8_3::ShowFile)
// Keep this below the Record specializations: C++ requires an explicit specialization to be
// declared before anything instantiates the template for that type.
WF_LEGACY_V0_8_3_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
