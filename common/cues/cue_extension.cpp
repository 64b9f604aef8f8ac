/*
 * Maps the timer commands, the four extension records and the union that holds one of them to
 * JSON. Each record has its own field table, while the union goes through kKindNames, which pairs
 * a tag with a variant alternative by index.
 */
#include "common/cues/cue_extension.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<TimerCommand> {
  // The names stand in enumerator order, so "record" at index 3 belongs to TimerCommand::record; a
  // new command needs its name at the matching place.
  static constexpr std::string_view names[] = {"start", "pause", "reset", "record"};
};
template <>
struct RecordTraits<FlagExtensionData> {
  static constexpr std::string_view name = "FlagExtensionData";
  static constexpr auto fields = std::make_tuple(required("flagged", &FlagExtensionData::flagged),
                                                 defaulted("note", &FlagExtensionData::note));
};
template <>
struct RecordTraits<TimerExtensionData> {
  static constexpr std::string_view name = "TimerExtensionData";
  // Only the command has no fallback: a timer without a timerId reads with the nil Uuid.
  static constexpr auto fields = std::make_tuple(required("command", &TimerExtensionData::command),
                                                 nullable("displayTime", &TimerExtensionData::displayTime),
                                                 defaulted("timerId", &TimerExtensionData::timerId));
};
template <>
struct RecordTraits<OscExtensionData> {
  static constexpr std::string_view name = "OscExtensionData";
  static constexpr auto fields = std::make_tuple(required("sendString", &OscExtensionData::sendString),
                                                 defaulted("networkDestinationId", &OscExtensionData::networkDestinationId));
};
template <>
struct RecordTraits<ClockExtensionData> {
  static constexpr std::string_view name = "ClockExtensionData";
  static constexpr auto fields = std::make_tuple(nullable("displayTime", &ClockExtensionData::displayTime));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(TimerCommand)
WF_JSON_RECORD(FlagExtensionData)
WF_JSON_RECORD(TimerExtensionData)
WF_JSON_RECORD(OscExtensionData)
WF_JSON_RECORD(ClockExtensionData)

namespace {
// The order must match the alternatives of CueExtensionData::kind: index 2 is "osc" here and
// OscExtensionData there. Swapping two tags would still compile, but would write one kind under
// the other's name.
constexpr std::string_view kKindNames[] = {"flag", "timer", "osc", "clock"};
}  // namespace

// The union has no field table, so its four functions are written by hand. All pass the same
// kKindNames, which keeps text, parsed values and both ways of writing in agreement on the tags.
json::JsonStatus read_json(json::TextIn in, CueExtensionData& out) { return json::read_tagged_union(in, kKindNames, out.kind); }
json::JsonStatus read_json(json::ValueIn in, CueExtensionData& out) { return json::read_tagged_union(in, kKindNames, out.kind); }
void write_json(json::JsonWriter& w, const CueExtensionData& v) { json::write_tagged_union(w, kKindNames, v.kind); }
boost::json::value to_json_value(const CueExtensionData& v) { return json::tagged_union_value(kKindNames, v.kind); }

}  // namespace wrenfold
