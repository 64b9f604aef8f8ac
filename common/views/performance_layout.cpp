/*
 * Translates widget layouts between JSON and the layout structs, builds the default widgets and
 * checks a single widget value. Plain records and enums are described by tables of names and
 * member pointers for the shared codec, while the widget type has hand-written readers and writers
 * because its JSON shape depends on the kind. Text and parsed values are read through one
 * template, so both follow the same rules. The two writers, one to text and one to a value tree,
 * are separate and have to be kept in step.
 */
#include "common/views/performance_layout.hpp"

#include "common/json/record_codec.hpp"
#include "common/settings/timer_definition.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<HorizontalAnchor> {
  // The place in the list stands for the enumerator's number, so the names must follow the enum's
  // declaration order.
  static constexpr std::string_view names[] = {"left", "right"};
};
template <>
struct EnumTraits<VerticalAnchor> {
  static constexpr std::string_view names[] = {"top", "bottom"};
};
template <>
struct EnumTraits<OscLogMode> {
  static constexpr std::string_view names[] = {"incoming", "outgoing"};
};
template <>
struct RecordTraits<WidgetPosition> {
  static constexpr std::string_view name = "WidgetPosition";
  // The order is part of the format: a position may also come as an array, so ["left","top",20,20]
  // fills the two anchors, then x, then y. Keys are written in this order too.
  static constexpr auto fields = std::make_tuple(
      required("horizontalAnchor", &WidgetPosition::horizontalAnchor),
      required("verticalAnchor", &WidgetPosition::verticalAnchor), required("x", &WidgetPosition::x),
      required("y", &WidgetPosition::y));
};
template <>
struct RecordTraits<WidgetSize> {
  static constexpr std::string_view name = "WidgetSize";
  static constexpr auto fields = std::make_tuple(required("width", &WidgetSize::width), required("height", &WidgetSize::height));
};
template <>
struct RecordTraits<StopwatchData> {
  static constexpr std::string_view name = "StopwatchData";
  static constexpr auto fields = std::make_tuple(required("timerId", &StopwatchData::timerId));
};
template <>
struct RecordTraits<OscLogData> {
  static constexpr std::string_view name = "OscLogData";
  static constexpr auto fields = std::make_tuple(required("mode", &OscLogData::mode));
};
template <>
struct RecordTraits<WidgetInstance> {
  static constexpr std::string_view name = "WidgetInstance";
  static constexpr auto fields = std::make_tuple(
      required("id", &WidgetInstance::id), required("widgetType", &WidgetInstance::widgetType),
      required("position", &WidgetInstance::position), required("size", &WidgetInstance::size));
};
template <>
struct RecordTraits<PerformanceLayout> {
  // Appears in error messages, such as "expected struct PerformanceLayout".
  static constexpr std::string_view name = "PerformanceLayout";
  static constexpr auto fields = std::make_tuple(required("widgets", &PerformanceLayout::widgets));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(HorizontalAnchor)
WF_JSON_ENUM(VerticalAnchor)
WF_JSON_ENUM(OscLogMode)
WF_JSON_RECORD(WidgetPosition)
WF_JSON_RECORD(WidgetSize)
WF_JSON_RECORD(StopwatchData)
WF_JSON_RECORD(OscLogData)
WF_JSON_RECORD(WidgetInstance)
WF_JSON_RECORD(PerformanceLayout)

namespace {

// Indexed by WidgetKind when reading and when writing, so entry 3 must be "stopwatch" and entry 15
// "oscLog". A new kind goes at the same place here and in the enum.
constexpr std::string_view kWidgetKinds[] = {
    "goButton",        "backButton",           "goButtonPair",    "stopwatch",
    "digitalClock",    "nextPageButton",       "previousPageButton", "pageButtonPair",
    "lastCompleteCue", "lastCompleteCuesList", "nextUpcomingCue", "nextUpcomingCuesList",
    "flaggedCuesList", "collaborationUsers",   "timerList",       "oscLog",
};

// Tells the variant reader which kinds take no payload. A new kind with data must be excluded here
// and handled in the reader and in both writers.
bool kind_is_unit(std::size_t index) {
  return index != static_cast<std::size_t>(WidgetKind::stopwatch) && index != static_cast<std::size_t>(WidgetKind::oscLog);
}

template <class In>
json::JsonStatus read_widget_type(In in, WidgetType& out) {
  return in.read_mixed_variant(kWidgetKinds, kind_is_unit, [&](std::size_t index, std::optional<In> data) -> json::JsonStatus {
    out.kind = static_cast<WidgetKind>(index);
    // data is dereferenced without a test because kind_is_unit marks these two kinds as carrying
    // data: a bare "stopwatch" is refused as a unit variant before this point.
    if (out.kind == WidgetKind::stopwatch) return json::read_as(*data, out.stopwatch);
    if (out.kind == WidgetKind::oscLog) return json::read_as(*data, out.oscLog);
    return {};
  });
}

}  // namespace

json::JsonStatus read_json(json::TextIn in, WidgetType& out) { return read_widget_type(in, out); }
json::JsonStatus read_json(json::ValueIn in, WidgetType& out) { return read_widget_type(in, out); }

void write_json(json::JsonWriter& w, const WidgetType& v) {
  const auto name = kWidgetKinds[static_cast<std::size_t>(v.kind)];
  if (v.kind != WidgetKind::stopwatch && v.kind != WidgetKind::oscLog) {
    w.string(name);
    return;
  }
  w.begin_object();
  w.key(name);
  if (v.kind == WidgetKind::stopwatch) json::write_as(w, v.stopwatch);
  else json::write_as(w, v.oscLog);
  w.end_object();
}

// Same shapes as write_json, built as a tree: a string for kinds without data, otherwise an object
// with the kind's name as its one key.
boost::json::value to_json_value(const WidgetType& v) {
  const auto name = kWidgetKinds[static_cast<std::size_t>(v.kind)];
  if (v.kind != WidgetKind::stopwatch && v.kind != WidgetKind::oscLog) return boost::json::value(boost::json::string(name));
  boost::json::object o;
  o.emplace(name, v.kind == WidgetKind::stopwatch ? json::value_as(v.stopwatch) : json::value_as(v.oscLog));
  return boost::json::value(std::move(o));
}

std::vector<WidgetInstance> get_default_widgets() {
  WidgetInstance go;
  go.id = "00000000-0000-4000-8000-000000000201";
  go.widgetType.kind = WidgetKind::goButtonPair;
  go.position = {HorizontalAnchor::right, VerticalAnchor::bottom, 330, 280};
  go.size = {300, 200};
  WidgetInstance stopwatch;
  stopwatch.id = "00000000-0000-4000-8000-000000000202";
  stopwatch.widgetType.kind = WidgetKind::stopwatch;
  stopwatch.widgetType.stopwatch.timerId = default_timer_id();
  // No size is set, so the stopwatch keeps the struct's default of 0 by 0.
  stopwatch.position = {HorizontalAnchor::right, VerticalAnchor::top, 250, 50};
  // The stopwatch comes second and so lies above the button pair.
  return {go, stopwatch};
}

PerformanceLayout default_performance_layout() { return PerformanceLayout{get_default_widgets()}; }

// Passing means that the value reads as a WidgetInstance, so the array form "size":[150,60] passes
// too. Both kind and id are string views; swapping them would compile and garble the message.
base::Result<void, std::string> validate_widget_value(const boost::json::value& value, std::string_view kind,
                                                      std::string_view id) {
  return json::check_json_value<WidgetInstance>(kind, id, value);
}

}  // namespace wrenfold
