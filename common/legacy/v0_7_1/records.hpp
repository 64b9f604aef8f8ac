// How the V0_7_1 records are read: one declaration per record type, in the order and with the
// absence rules of the generation's field tables. Later generations reuse the declarations of
// every type they take over unchanged.
#pragma once

#include <array>
#include <string_view>
#include <tuple>

#include "common/legacy/engine/engine.hpp"
#include "common/legacy/v0_7_1/types.hpp"

namespace wrenfold::legacy {

// The table order is also the element order when a record is written as an array: [1.5, 2, 3]
// reads as x 1.5, y 2, page 3. Moving an entry changes which arrays are read correctly, though the
// object form stays the same.
template <>
struct Record<v0_7_1::PagePoint> {
  static constexpr std::string_view name = "PagePoint";
  static auto fields() {
    using T = v0_7_1::PagePoint;
    return field_table(required("x", &T::x), required("y", &T::y), required("page", &T::page));
  }
};

// Names pair with enumerators by position, so "table" at index 1 gives WindowType::table.
// Reordering one list alone would turn a valid word into the wrong value.
template <>
struct EnumNames<v0_7_1::WindowType> {
  static constexpr std::array<std::string_view, 2> names{"pdf", "table"};
};
template <>
struct EnumNames<v0_7_1::HorizontalAnchor> {
  static constexpr std::array<std::string_view, 2> names{"left", "right"};
};
template <>
struct EnumNames<v0_7_1::VerticalAnchor> {
  static constexpr std::array<std::string_view, 2> names{"top", "bottom"};
};
template <>
struct EnumNames<v0_7_1::TimerCommand> {
  static constexpr std::array<std::string_view, 4> names{"start", "pause", "reset", "record"};
};

template <>
struct Record<v0_7_1::WidgetPosition> {
  static constexpr std::string_view name = "WidgetPosition";
  static auto fields() {
    using T = v0_7_1::WidgetPosition;
    // All four are required, so ["left", "top", 1] fails with length 3 instead of leaving y at
    // zero.
    return field_table(required("horizontalAnchor", &T::horizontal_anchor),
                       required("verticalAnchor", &T::vertical_anchor), required("x", &T::x),
                       required("y", &T::y));
  }
};

template <>
struct Record<v0_7_1::WidgetSize> {
  static constexpr std::string_view name = "WidgetSize";
  static auto fields() {
    using T = v0_7_1::WidgetSize;
    return field_table(required("width", &T::width), required("height", &T::height));
  }
};

template <>
struct Record<v0_7_1::TableViewOptions> {
  static constexpr std::string_view name = "TableViewOptions";
  static auto fields() { return field_table(required("zoomLevel", &v0_7_1::TableViewOptions::zoom_level)); }
};

template <>
struct EnumNames<v0_7_1::WidgetType> {
  static constexpr std::array<std::string_view, 7> names{
      "goButton", "backButton", "goButtonPair", "stopwatch", "nextPageButton", "previousPageButton",
      "pageButtonPair"};
};

// A partial specialization, so widgets with another set of kinds share this table and need only an
// EnumNames for their Kind. The record name is the same for every Kind, so error text does not
// tell them apart.
template <class Kind>
struct Record<v0_7_1::WidgetInstanceOf<Kind>> {
  static constexpr std::string_view name = "WidgetInstance";
  static auto fields() {
    using T = v0_7_1::WidgetInstanceOf<Kind>;
    return field_table(required("id", &T::id), required("widgetType", &T::widget_type),
                       required("position", &T::position), required("size", &T::size));
  }
};

// In array form the record nests twice: [[]] is a layout whose widget list is empty.
template <class Widget>
struct Record<v0_7_1::PerformanceLayoutOf<Widget>> {
  static constexpr std::string_view name = "PerformanceLayout";
  static auto fields() { return field_table(required("widgets", &v0_7_1::PerformanceLayoutOf<Widget>::widgets)); }
};

template <>
struct Record<v0_7_1::WindowPersistentState> {
  static constexpr std::string_view name = "WindowPersistentState";
  static auto fields() {
    using T = v0_7_1::WindowPersistentState;
    // Optional members may be null or left out of an object, but an array needs a slot for each:
    // eight elements fail, nine with null in the last place read. Keys are matched as spelled
    // here, so the spelling of independantNumbersForCueCategories is part of the file format.
    return field_table(
        required("currentWindow", &T::current_window), optional("scrollOnGoNextCue", &T::scroll_on_go_next_cue),
        required("cueScale", &T::cue_scale), required("zoomLevel", &T::zoom_level),
        required("independantNumbersForCueCategories", &T::independant_numbers_for_cue_categories),
        required("tableViewOptions", &T::table_view_options),
        required("performanceLayout", &T::performance_layout),
        optional("destinationIpAddress", &T::destination_ip_address),
        optional("destinationPort", &T::destination_port));
  }
};

template <>
struct Record<v0_7_1::FlagExtensionData> {
  static constexpr std::string_view name = "FlagExtensionData";
  static auto fields() { return field_table(required("flagged", &v0_7_1::FlagExtensionData::flagged)); }
};

template <>
struct Record<v0_7_1::TimerExtensionData> {
  static constexpr std::string_view name = "TimerExtensionData";
  static auto fields() {
    using T = v0_7_1::TimerExtensionData;
    // The object {"command": "start"} reads with no display time, while ["start"] fails with
    // length 1: an array has to give the second slot.
    return field_table(required("command", &T::command), optional("displayTime", &T::display_time));
  }
};

template <>
struct Record<v0_7_1::OscExtensionData> {
  static constexpr std::string_view name = "OscExtensionData";
  static auto fields() { return field_table(required("sendString", &v0_7_1::OscExtensionData::send_string)); }
};

template <class Time>
struct Record<v0_7_1::ClockExtensionDataOf<Time>> {
  static constexpr std::string_view name = "ClockExtensionData";
  static auto fields() {
    return field_table(optional("displayTime", &v0_7_1::ClockExtensionDataOf<Time>::display_time));
  }
};

// Each name sits at the index of its alternative in the variant of CueExtensionOf, so "osc" at
// index 2 stands for Osc. Swapping two names would send a body to the wrong record.
template <class Flag, class Timer, class Osc, class Clock>
struct TaggedUnion<v0_7_1::CueExtensionOf<Flag, Timer, Osc, Clock>> {
  static constexpr std::array<std::string_view, 4> names{"flag", "timer", "osc", "clock"};
};

template <>
struct Record<v0_7_1::CueState> {
  static constexpr std::string_view name = "CueState";
  static auto fields() {
    using T = v0_7_1::CueState;
    // As the last entry, the defaulted cueExtensions may be missing from an array too: [1, "1", 1,
    // null, null, 0.5, 1, "d"] reads with an empty map. The default covers absence only; an
    // explicit null is refused.
    return field_table(required("id", &T::id), required("cueNumber", &T::cue_number),
                       required("cueCategory", &T::cue_category), optional("cueNotes", &T::cue_notes),
                       optional("pagePosition", &T::page_position), required("cuePosition", &T::cue_position),
                       required("pageNumber", &T::page_number), required("cueDescription", &T::cue_description),
                       defaulted("cueExtensions", &T::cue_extensions));
  }
};

// Every flag may be left out, in either form, and is then false.
template <>
struct Record<v0_7_1::CueCategorySettings> {
  static constexpr std::string_view name = "CueCategorySettings";
  static auto fields() {
    using T = v0_7_1::CueCategorySettings;
    // A short array fills from the front: [true] sets arrows_hidden and leaves the other two
    // false.
    return field_table(defaulted("arrowsHidden", &T::arrows_hidden),
                       defaulted("hidePageLabel", &T::hide_page_label),
                       defaulted("notesHidden", &T::notes_hidden));
  }
};

template <>
struct Record<v0_7_1::CueCategory> {
  static constexpr std::string_view name = "CueCategory";
  static auto fields() {
    using T = v0_7_1::CueCategory;
    // The two defaulted entries close the table, so an array may end after visible with five
    // elements. Four fail, and the message still counts all 7.
    return field_table(required("id", &T::id), required("fullName", &T::full_name),
                       required("shortHand", &T::short_hand), required("color", &T::color),
                       required("visible", &T::visible), defaulted("settings", &T::settings),
                       defaulted("defaultCueExtensions", &T::default_cue_extensions));
  }
};

template <>
struct Record<v0_7_1::ShowFile> {
  static constexpr std::string_view name = "ShowFile";
  static auto fields() {
    using T = v0_7_1::ShowFile;
    // A null window means no window, but a null cueCategories is an error. Since the optional
    // window comes last, an array needs all three slots: [[], []] fails and [[], [], null] reads.
    return field_table(required("cues", &T::cues), defaulted("cueCategories", &T::cue_categories),
                       optional("window", &T::window));
  }
};

// Read in many units: compiled once, in this library (compiled_codec.hpp says why).
#define WF_LEGACY_V0_7_1_COMPILED_CODECS(X) X(v0_7_1::CueExtensionData) X(v0_7_1::PerformanceLayout) \
  X(v0_7_1::CueState) X(v0_7_1::ShowFile)
// The same four types are instantiated explicitly in compiled_codecs.cpp; keep that list and this
// one in step.
WF_LEGACY_V0_7_1_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)

}  // namespace wrenfold::legacy
