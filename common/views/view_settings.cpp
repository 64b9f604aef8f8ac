// One user's view settings, read leniently (see the header). A repair of ours: earlier builds
// stored the collaboration window's place among the window states, under "Collaboration"; that
// entry is dropped when read, so such a show opens with every other setting and is saved without
// it (common/window_labels/stored_window_states.hpp says why). Any other unknown window type
// stays an error.
#include "common/views/view_settings.hpp"

#include "common/json/record_codec.hpp"
#include "common/window_labels/stored_window_states.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<WindowType> {
  static constexpr std::string_view names[] = {"pdf", "table"};
};
template <>
struct EnumTraits<ShowViewMode> {
  static constexpr std::string_view names[] = {"editMode", "performanceMode", "customizeViewMode"};
};
template <>
struct EnumTraits<CueCategoryVisibility> {
  static constexpr std::string_view names[] = {"visible", "hidden", "skipped"};
};
template <>
struct RecordTraits<TableViewOptions> {
  static constexpr std::string_view name = "TableViewOptions";
  static constexpr auto fields = std::make_tuple(required("zoomLevel", &TableViewOptions::zoomLevel),
                                                 defaulted("columnWidths", &TableViewOptions::columnWidths));
};
template <>
struct RecordTraits<DocumentWindowState> {
  static constexpr std::string_view name = "DocumentWindowState";
  // All five members must be stored, so an entry without isOpen is an error rather than a closed
  // window.
  static constexpr auto fields = std::make_tuple(
      required("x", &DocumentWindowState::x), required("y", &DocumentWindowState::y),
      required("width", &DocumentWindowState::width), required("height", &DocumentWindowState::height),
      required("isOpen", &DocumentWindowState::isOpen));
};
template <>
struct RecordTraits<WidgetsWindowState> {
  static constexpr std::string_view name = "WidgetsWindowState";
  static constexpr auto fields = std::make_tuple(
      required("x", &WidgetsWindowState::x), required("y", &WidgetsWindowState::y),
      required("width", &WidgetsWindowState::width), required("height", &WidgetsWindowState::height));
};
template <>
struct RecordTraits<ViewSettings> {
  static constexpr std::string_view name = "ViewSettings";
  // ViewSettings has no WF_JSON_RECORD line below: this table serves the writers, while reading
  // goes through read_view_settings, which lets these keys be absent even though they are marked
  // required here.
  static constexpr auto fields = std::make_tuple(
      required("currentWindow", &ViewSettings::currentWindow), required("zoomLevel", &ViewSettings::zoomLevel),
      required("tableViewOptions", &ViewSettings::tableViewOptions),
      required("documentWindowStates", &ViewSettings::documentWindowStates),
      required("cueCategoryVisibility", &ViewSettings::cueCategoryVisibility),
      required("showViewMode", &ViewSettings::showViewMode));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(WindowType)
WF_JSON_ENUM(ShowViewMode)
WF_JSON_ENUM(CueCategoryVisibility)
WF_JSON_RECORD(TableViewOptions)
WF_JSON_RECORD(DocumentWindowState)
WF_JSON_RECORD(WidgetsWindowState)

TableViewOptions default_table_view_options() { return {}; }
ViewSettings default_view_settings() { return {}; }

namespace {

// Reads one key if it is there. An absent key returns success and leaves `out` as the caller set
// it, which is how the defaults survive; a key stored as null is present and still goes to
// read_as.
template <class T>
json::JsonStatus read_member(const boost::json::object& o, std::string_view key, T& out) {
  if (const auto* v = o.if_contains(key)) return json::read_as(json::ValueIn(*v), out, key);
  return {};
}

json::JsonStatus read_window_states(const boost::json::object& o,
                                    std::map<DocumentWindowType, DocumentWindowState>& out) {
  const auto* stored = o.if_contains("documentWindowStates");
  if (stored == nullptr) return {};
  // When `kept` is empty, the stored value is read as it stands.
  auto kept = without_earlier_collaboration_state(*stored);
  return json::read_as(json::ValueIn(kept ? *kept : *stored), out, "documentWindowStates");
}

// Keys are taken in a fixed order, each strictly by its type; the first that fails is the error.
json::JsonStatus read_view_settings(const boost::json::value& v, ViewSettings& out) {
  // Resetting first means that no earlier value in the caller's `out` outlives the read:
  // {"zoomLevel":2.0} gives zoom 2.0, with the pdf window and editMode from the defaults. After an
  // error, `out` holds the keys read so far.
  out = default_view_settings();
  // A static empty object gives the reference below something that outlives the expression, so
  // null or [1,2] reads as all defaults.
  static const boost::json::object kEmpty;
  const boost::json::object& o = v.is_object() ? v.get_object() : kEmpty;
  WF_TRY_VOID(read_member(o, "currentWindow", out.currentWindow));
  WF_TRY_VOID(read_member(o, "zoomLevel", out.zoomLevel));
  WF_TRY_VOID(read_member(o, "tableViewOptions", out.tableViewOptions));
  WF_TRY_VOID(read_window_states(o, out.documentWindowStates));
  // This has to follow read_window_states, because a stored Widgets entry wins over the older
  // record. With such an entry the older key is not even read, so a malformed one causes no error.
  if (!out.documentWindowStates.count(DocumentWindowType::Widgets)) {
    std::optional<WidgetsWindowState> old;
    WF_TRY_VOID(read_member(o, "widgetsWindowState", old));
    // The older record has no open flag, so the window comes back closed: x 10, y 20, width 300,
    // height 400 becomes {10, 20, 300, 400, false}.
    if (old) out.documentWindowStates[DocumentWindowType::Widgets] = {old->x, old->y, old->width, old->height, false};
  }
  WF_TRY_VOID(read_member(o, "cueCategoryVisibility", out.cueCategoryVisibility));
  WF_TRY_VOID(read_member(o, "showViewMode", out.showViewMode));
  return {};
}

}  // namespace

// Both overloads end in read_view_settings, so text and parsed values follow the same lenient
// rules; here a syntax error returns before `out` is touched.
json::JsonStatus read_json(json::TextIn in, ViewSettings& out) {
  WF_TRY(boost::json::value v, in.read_value());
  return read_view_settings(v, out);
}
json::JsonStatus read_json(json::ValueIn in, ViewSettings& out) { return read_view_settings(in.value(), out); }
// The field table has no widgetsWindowState, so geometry taken from that key is saved only as the
// Widgets window state.
void write_json(json::JsonWriter& w, const ViewSettings& v) { json::write_record_fields(w, v); }
boost::json::value to_json_value(const ViewSettings& v) { return json::record_fields_value(v); }

}  // namespace wrenfold
