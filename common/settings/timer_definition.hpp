// TimerDefinition: one of the show's timers (name, colour, direction, start value).
// The default timer "Show" has the fixed identifier ...0001.
#pragma once

#include <cstdint>
#include <string>

#include <boost/json/fwd.hpp>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {

enum class TimerDirection : std::uint8_t { countUp, countDown };

struct TimerDefinition {
  Uuid id;
  std::string name;
  std::string color;
  TimerDirection direction = TimerDirection::countUp;
  std::int64_t startingAt = 0;  // milliseconds shown before the timer has run
  bool allowNegative = false;
  friend bool operator==(const TimerDefinition&, const TimerDefinition&) = default;
};

WF_JSON_DECLARE(TimerDirection)
WF_JSON_DECLARE(TimerDefinition)

Uuid default_timer_id();
TimerDefinition default_timer_definition();

// "{kind} with id {id} is invalid: {error}" when `value` does not read as a timer.
base::Result<void, std::string> deserialize_timer_definition(const boost::json::value& value, std::string_view kind,
                                                             std::string_view id);

}  // namespace wrenfold
