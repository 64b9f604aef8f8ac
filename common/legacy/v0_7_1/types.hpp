// The show document of schema V0_7_1, the oldest generation (V0_7_5 files carry it unchanged).
//
// The whole view state, the cue scale and the one OSC destination still live in one optional
// `window` record. Cues, categories and timers carry numeric identifiers; the migration chain
// turns them into the identifiers of the current model. The small value types first read here
// (page points, widget positions and sizes, window kinds, timer commands) keep their shape in
// every later generation, which takes them from this one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wrenfold::legacy::v0_7_1 {

struct PagePoint {
  float x{};
  float y{};
  std::uint32_t page{};
  bool operator==(const PagePoint&) const = default;
};

enum class WindowType { pdf, table };
enum class HorizontalAnchor { left, right };
enum class VerticalAnchor { top, bottom };
enum class TimerCommand { start, pause, reset, record };

struct WidgetPosition {
  HorizontalAnchor horizontal_anchor{};
  VerticalAnchor vertical_anchor{};
  float x{};
  float y{};
  bool operator==(const WidgetPosition&) const = default;
};

struct WidgetSize {
  float width{};
  float height{};
  bool operator==(const WidgetSize&) const = default;
};

struct TableViewOptions {
  double zoom_level{};
  bool operator==(const TableViewOptions&) const = default;
};

enum class WidgetType {
  goButton,
  backButton,
  goButtonPair,
  stopwatch,
  nextPageButton,
  previousPageButton,
  pageButtonPair,
};

// A widget and a layout keep their shape in every early generation; only the widget kinds grow.
template <class Kind>
struct WidgetInstanceOf {
  std::int32_t id{};
  Kind widget_type{};
  WidgetPosition position;
  WidgetSize size;
  bool operator==(const WidgetInstanceOf&) const = default;
};

template <class Widget>
struct PerformanceLayoutOf {
  std::vector<Widget> widgets;
  bool operator==(const PerformanceLayoutOf&) const = default;
};

using WidgetInstance = WidgetInstanceOf<WidgetType>;
using PerformanceLayout = PerformanceLayoutOf<WidgetInstance>;

struct WindowPersistentState {
  WindowType current_window{};
  std::optional<bool> scroll_on_go_next_cue;
  double cue_scale{};
  double zoom_level{};
  bool independant_numbers_for_cue_categories{};
  TableViewOptions table_view_options;
  PerformanceLayout performance_layout;
  std::optional<std::string> destination_ip_address;
  std::optional<std::uint16_t> destination_port;
  bool operator==(const WindowPersistentState&) const = default;
};

struct FlagExtensionData {
  bool flagged{};
  bool operator==(const FlagExtensionData&) const = default;
};

struct TimerExtensionData {
  TimerCommand command{};
  std::optional<std::uint32_t> display_time;
  bool operator==(const TimerExtensionData&) const = default;
};

struct OscExtensionData {
  std::string send_string;
  bool operator==(const OscExtensionData&) const = default;
};

// The clock's display time widens in V0_10_2; the record stays.
template <class Time>
struct ClockExtensionDataOf {
  std::optional<Time> display_time;
  bool operator==(const ClockExtensionDataOf&) const = default;
};

using ClockExtensionData = ClockExtensionDataOf<std::uint32_t>;

// One cue extension: {"flag": {...}}, {"timer": {...}}, {"osc": {...}} or {"clock": {...}}.
// The four variants stay in every early generation; only their records change.
template <class Flag, class Timer, class Osc, class Clock>
struct CueExtensionOf {
  std::variant<Flag, Timer, Osc, Clock> value;
  bool operator==(const CueExtensionOf&) const = default;
};

using CueExtensionData = CueExtensionOf<FlagExtensionData, TimerExtensionData, OscExtensionData, ClockExtensionData>;

struct CueState {
  std::uint32_t id{};
  std::string cue_number;
  std::uint32_t cue_category{};
  std::optional<std::string> cue_notes;
  std::optional<PagePoint> page_position;
  float cue_position{};  // the vertical position on the page, as the `y` of a page point
  std::uint32_t page_number{};
  std::string cue_description;
  std::map<std::string, CueExtensionData> cue_extensions;
  bool operator==(const CueState&) const = default;
};

struct CueCategorySettings {
  bool arrows_hidden{};
  bool hide_page_label{};
  bool notes_hidden{};
  bool operator==(const CueCategorySettings&) const = default;
};

struct CueCategory {
  std::uint32_t id{};
  std::string full_name;
  std::string short_hand;
  std::string color;
  bool visible{};
  CueCategorySettings settings;
  std::vector<std::string> default_cue_extensions;
  bool operator==(const CueCategory&) const = default;
};

struct ShowFile {
  std::vector<CueState> cues;
  std::vector<CueCategory> cue_categories;
  std::optional<WindowPersistentState> window;
  bool operator==(const ShowFile&) const = default;
};

}  // namespace wrenfold::legacy::v0_7_1
