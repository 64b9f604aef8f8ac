// The running state's codec. TimerStruct is read by its field table and written by hand: a time
// that is not finite is written as null (the session transforms read that as 0, the strict
// reader refuses it), not as the 0.0 the generic writer would make of it, which would pass for
// a real time.
#include "common/settings/timer_runtime.hpp"

#include <cmath>

#include <boost/json/object.hpp>

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<TimerStruct> {
  static constexpr std::string_view name = "TimerStruct";
  static constexpr auto fields = std::make_tuple(required("running", &TimerStruct::running),
                                                 required("startTime", &TimerStruct::startTime),
                                                 required("stashedTime", &TimerStruct::stashedTime));
};
template <>
struct RecordTraits<SessionDocRuntime> {
  static constexpr std::string_view name = "SessionDocRuntime";
  static constexpr auto fields = std::make_tuple(defaulted("timers", &SessionDocRuntime::timers));
};
}  // namespace wrenfold::json

namespace wrenfold {

json::JsonStatus read_json(json::TextIn in, TimerStruct& out) { return json::read_record_fields(in, out); }
json::JsonStatus read_json(json::ValueIn in, TimerStruct& out) { return json::read_record_fields(in, out); }

namespace {
void write_time(json::JsonWriter& w, double ms) {
  if (std::isfinite(ms)) w.f64(ms);
  else w.null();
}
boost::json::value time_value(double ms) { return std::isfinite(ms) ? boost::json::value(ms) : boost::json::value(); }
}  // namespace

void write_json(json::JsonWriter& w, const TimerStruct& v) {
  w.begin_object();
  w.key("running");
  w.boolean(v.running);
  w.key("startTime");
  write_time(w, v.startTime);
  w.key("stashedTime");
  write_time(w, v.stashedTime);
  w.end_object();
}

boost::json::value to_json_value(const TimerStruct& v) {
  return boost::json::object{{"running", v.running}, {"startTime", time_value(v.startTime)},
                             {"stashedTime", time_value(v.stashedTime)}};
}

WF_JSON_RECORD(SessionDocRuntime)

double elapsed_ms(const TimerStruct& timer, double now) {
  return timer.running ? timer.stashedTime + (now - timer.startTime) : timer.stashedTime;
}

}  // namespace wrenfold
