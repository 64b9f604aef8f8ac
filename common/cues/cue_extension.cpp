#include "common/cues/cue_extension.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<TimerCommand> {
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

constexpr std::string_view kKindNames[] = {"flag", "timer", "osc", "clock"};

template <class In>
json::JsonStatus read_extension(In in, CueExtensionData& out) {
  return in.read_newtype_variant(kKindNames, [&](std::size_t index, In payload) -> json::JsonStatus {
    switch (index) {
      case 0: out.kind = FlagExtensionData{}; break;
      case 1: out.kind = TimerExtensionData{}; break;
      case 2: out.kind = OscExtensionData{}; break;
      default: out.kind = ClockExtensionData{}; break;
    }
    return std::visit([&](auto& record) { return json::read_as(payload, record); }, out.kind);
  });
}

}  // namespace

json::JsonStatus read_json(json::TextIn in, CueExtensionData& out) { return read_extension(in, out); }
json::JsonStatus read_json(json::ValueIn in, CueExtensionData& out) { return read_extension(in, out); }

void write_json(json::JsonWriter& w, const CueExtensionData& v) {
  w.begin_object();
  w.key(kKindNames[v.kind.index()]);
  std::visit([&](const auto& record) { json::write_as(w, record); }, v.kind);
  w.end_object();
}

boost::json::value to_json_value(const CueExtensionData& v) {
  boost::json::object o;
  o.emplace(kKindNames[v.kind.index()], std::visit([](const auto& record) { return json::value_as(record); }, v.kind));
  return boost::json::value(std::move(o));
}

}  // namespace wrenfold
