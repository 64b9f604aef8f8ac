// The running state of the show's timers, kept in the session document under "root":
// SessionDocRuntime {"timers": {timer id text: TimerStruct}}.
#pragma once

#include <map>
#include <string>

#include "common/json/codec_fwd.hpp"

namespace wrenfold {

struct TimerStruct {
  bool running = false;
  double startTime = 0;    // ms since the Unix epoch at which the current run started
  double stashedTime = 0;  // ms counted by earlier runs
  friend bool operator==(const TimerStruct&, const TimerStruct&) = default;
};

// Milliseconds the timer has counted at `now`.
double elapsed_ms(const TimerStruct& timer, double now);

struct SessionDocRuntime {
  std::map<std::string, TimerStruct> timers;  // written in key order
  friend bool operator==(const SessionDocRuntime&, const SessionDocRuntime&) = default;
};

WF_JSON_DECLARE(TimerStruct)
WF_JSON_DECLARE(SessionDocRuntime)

}  // namespace wrenfold
