#include "common/settings/timer_runtime.hpp"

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

WF_JSON_RECORD(TimerStruct)
WF_JSON_RECORD(SessionDocRuntime)

double elapsed_ms(const TimerStruct& timer, double now) {
  return timer.running ? timer.stashedTime + (now - timer.startTime) : timer.stashedTime;
}

}  // namespace wrenfold
