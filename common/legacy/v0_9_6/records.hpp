// How the V0_9_6 records are read. The OSC-extension reader and the key set of the settings
// serve the later generations.
#pragma once

#include "common/legacy/v0_9_5/records.hpp"
#include "common/legacy/v0_9_6/types.hpp"

namespace wrenfold::legacy {

template <>
struct Record<v0_9_6::WidgetsWindowState> {
  static constexpr std::string_view name = "WidgetsWindowState";
  static auto fields() {
    using T = v0_9_6::WidgetsWindowState;
    // x may be negative, for example -100, but a width of -1 is refused because it is read as a
    // u32.
    return field_table(required("x", &T::x), required("y", &T::y), required("width", &T::width),
                       required("height", &T::height));
  }
};

template <class Layout>
struct Record<v0_9_6::UserSettingsOf<Layout>> {
  static constexpr std::string_view name = "UserSettings";
  static auto fields() {
    using T = v0_9_6::UserSettingsOf<Layout>;
    // The two defaulted fields stand last, so a four-element array such as `["pdf", 1, [1], [[]]]`
    // still reads, with an empty widgets-window layout and no window state. A null is accepted for
    // the state but not for the layout.
    return field_table(required("currentWindow", &T::current_window), required("zoomLevel", &T::zoom_level),
                       required("tableViewOptions", &T::table_view_options),
                       required("performanceLayout", &T::performance_layout),
                       defaulted("widgetsWindowLayout", &T::widgets_window_layout),
                       defaulted("widgetsWindowState", &T::widgets_window_state));
  }
};

// The field table below takes the address of this function and uses its result when `name` is
// missing: `{"id": 1}` becomes a destination named `Device 1`, whatever the id.
inline std::string default_network_destination_name() { return "Device 1"; }

template <>
struct Record<v0_9_6::NetworkDestination> {
  static constexpr std::string_view name = "NetworkDestination";
  static auto fields() {
    using T = v0_9_6::NetworkDestination;
    // ipAddress and port may be missing from an object but hold their places in an array, so `[1,
    // "a", null]` fails with three of four elements.
    return field_table(required("id", &T::id), defaulted("name", &T::name, &default_network_destination_name),
                       optional("ipAddress", &T::ip_address), optional("port", &T::port));
  }
};

template <class Timer>
struct Record<v0_9_6::ShowFileSettingsOf<Timer>> {
  static constexpr std::string_view name = "ShowFileSettings";
  static auto fields() {
    using T = v0_9_6::ShowFileSettingsOf<Timer>;
    // networkDestinations is required and refuses null, so a show without destinations has to
    // write `[]`.
    return field_table(
        required("cueScale", &T::cue_scale), required("cueDestinationScale", &T::cue_destination_scale),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("performanceCueFollowMode", &T::performance_cue_follow_mode),
        required("networkDestinations", &T::network_destinations), required("timers", &T::timers));
  }
};

template <>
struct Record<v0_9_6::OscExtensionData> {
  static constexpr std::string_view name = "OscExtensionData";
  static auto fields() {
    using T = v0_9_6::OscExtensionData;
    // The destination is defaulted, not optional, so the array form may end after the text:
    // `["ping"]` reads. The member itself can be empty, so a null is accepted too and gives the
    // same result.
    return field_table(required("sendString", &T::send_string),
                       defaulted("networkDestinationId", &T::network_destination_id));
  }
};

template <>
struct Record<v0_9_6::CueState> {
  static constexpr std::string_view name = "CueState";
  static auto fields() {
    using T = v0_9_6::CueState;
    // pagePosition2 stands before cuePosition and so takes the sixth array place. In `[1, "1", 1,
    // null, null, [1, 2, 3], "d", {}]` the point is taken as pagePosition2, and the read fails at
    // `"d"`, where cuePosition is due.
    return field_table(required("id", &T::id), required("cueNumber", &T::cue_number),
                       required("cueCategory", &T::cue_category), optional("cueNotes", &T::cue_notes),
                       optional("pagePosition", &T::page_position), optional("pagePosition2", &T::page_position2),
                       required("cuePosition", &T::cue_position), required("cueDescription", &T::cue_description),
                       defaulted("cueExtensions", &T::cue_extensions));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_9_6_COMPILED_CODECS(X) X(v0_9_6::CueExtensionData) X(v0_9_6::CueState) \
  X(v0_9_6::ShowFile)
// Stands below the specializations because C++ wants a specialization declared before any use that
// would instantiate the template.
WF_LEGACY_V0_9_6_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
