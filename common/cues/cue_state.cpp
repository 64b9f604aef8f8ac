/*
 * Binds cues, their destinations and the related enums to JSON, and checks cues and id lists that
 * arrive as parsed JSON. Plain records go through field tables. CueDestination has no tag, so it
 * is read by trying its two forms and written as whichever one it holds.
 */
#include "common/cues/cue_state.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<WarningType> {
  // Names go by enumerator order, so a new warning type needs its name at the same index.
  static constexpr std::string_view names[] = {"duplicateCueNumber", "unassignedOscDestination",
                                               "cueNumberOutOfOrder", "incompatibleLinkedCueExtensions",
                                               "obscuredCue"};
};
template <>
struct EnumTraits<CueDestinationShape> {
  static constexpr std::string_view names[] = {"none", "circle"};
};
template <>
struct RecordTraits<PagePositionDestination> {
  static constexpr std::string_view name = "PagePositionDestination";
  // CueCategory can also be read from an array, but an array has no keys to tell the two
  // destination forms apart, so both are marked as objects only.
  static constexpr bool object_only = true;
  static constexpr auto fields =
      std::make_tuple(required("pagePosition", &PagePositionDestination::pagePosition),
                      nullable("highlightPosition", &PagePositionDestination::highlightPosition));
};
template <>
struct RecordTraits<CueIdDestination> {
  static constexpr std::string_view name = "CueIdDestination";
  static constexpr bool object_only = true;
  static constexpr auto fields = std::make_tuple(required("cueId", &CueIdDestination::cueId));
};
template <>
struct RecordTraits<CueState> {
  static constexpr std::string_view name = "CueState";
  // The last four fields may be left out: such a cue has no extensions, no ignored warnings, the
  // shape none and no strikethrough.
  static constexpr auto fields = std::make_tuple(
      required("id", &CueState::id), required("cueNumber", &CueState::cueNumber),
      required("cueCategory", &CueState::cueCategory), nullable("cueNotes", &CueState::cueNotes),
      nullable("cueDestination", &CueState::cueDestination), required("cuePosition", &CueState::cuePosition),
      required("cueDescription", &CueState::cueDescription), defaulted("cueExtensions", &CueState::cueExtensions),
      defaulted("ignoredWarningTypes", &CueState::ignoredWarningTypes),
      defaulted("cueDestinationShape", &CueState::cueDestinationShape),
      defaulted("cueDestinationStrikethrough", &CueState::cueDestinationStrikethrough));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(WarningType)
WF_JSON_ENUM(CueDestinationShape)
WF_JSON_RECORD(PagePositionDestination)
WF_JSON_RECORD(CueIdDestination)
WF_JSON_RECORD(CueState)

namespace {

// One template serves JSON text and parsed values, so both try the same forms in the same order.
template <class In>
json::JsonStatus read_destination(In in, CueDestination& out) {
  // {"cueId":"..."} lacks the required pagePosition, so the first form fails and the second takes
  // it.
  return in.read_untagged(
      "CueDestination",
      [&](In form) -> json::JsonStatus {
        // Each form is read into a local and stored only on success, so a failed attempt leaves
        // out.target as it was.
        PagePositionDestination page;
        WF_TRY_VOID(json::read_as(form, page));
        out.target = std::move(page);
        return {};
      },
      [&](In form) -> json::JsonStatus {
        CueIdDestination cue;
        WF_TRY_VOID(json::read_as(form, cue));
        out.target = cue;
        return {};
      });
}

}  // namespace

json::JsonStatus read_json(json::TextIn in, CueDestination& out) { return read_destination(in, out); }
json::JsonStatus read_json(json::ValueIn in, CueDestination& out) { return read_destination(in, out); }

void write_json(json::JsonWriter& w, const CueDestination& v) {
  // Only the held form is written, with nothing to name it; the required keys of the two records
  // must therefore stay different.
  std::visit([&](const auto& target) { json::write_as(w, target); }, v.target);
}

boost::json::value to_json_value(const CueDestination& v) {
  return std::visit([](const auto& target) { return json::value_as(target); }, v.target);
}

base::Result<void, std::string> validate_cue_value(const boost::json::value& value, std::string_view id) {
  return json::check_json_value<CueState>("Cue", id, value);
}

// The first bad element fails the whole call, so a caller never gets a partial list. An empty
// array gives an empty list, and repeated ids are kept.
base::Result<std::vector<std::string>, std::string> cue_id_list_arg(const boost::json::array& elements) {
  std::vector<std::string> ids;
  ids.reserve(elements.size());
  for (const auto& element : elements) {
    if (!element.is_string()) return base::Err(std::string("cueIds must be a list of UUID strings"));
    auto id = Uuid::parse(std::string_view(element.get_string().data(), element.get_string().size()));
    if (!id) return base::Err(std::string("cueIds must be a valid UUID string"));
    // Writing the parsed id back, instead of keeping the input text, gives one spelling: an id
    // ending in 10A comes out ending in 10a.
    ids.push_back(id->to_string());
  }
  return ids;
}

}  // namespace wrenfold
