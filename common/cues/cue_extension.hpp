// The extensions a cue can carry: a flag, a timer command, an OSC message, a clock.
//
// JSON: an object with one key, the kind's tag ("flag", "timer", "osc", "clock"), holding the
// kind's record: {"flag":{"flagged":true,"note":null}}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "common/json/codec_fwd.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold {

enum class TimerCommand : std::uint8_t { start, pause, reset, record };

struct FlagExtensionData {
  bool flagged = false;
  std::optional<std::string> note;
  friend bool operator==(const FlagExtensionData&, const FlagExtensionData&) = default;
};

struct TimerExtensionData {
  TimerCommand command = TimerCommand::start;
  std::optional<std::int64_t> displayTime;
  Uuid timerId;  // nil when absent
  friend bool operator==(const TimerExtensionData&, const TimerExtensionData&) = default;
};

struct OscExtensionData {
  std::string sendString;
  std::optional<Uuid> networkDestinationId;
  friend bool operator==(const OscExtensionData&, const OscExtensionData&) = default;
};

struct ClockExtensionData {
  std::optional<std::int64_t> displayTime;
  friend bool operator==(const ClockExtensionData&, const ClockExtensionData&) = default;
};

// Index order is the kind order: flag, timer, osc, clock.
struct CueExtensionData {
  std::variant<FlagExtensionData, TimerExtensionData, OscExtensionData, ClockExtensionData> kind;
  friend bool operator==(const CueExtensionData&, const CueExtensionData&) = default;
};

WF_JSON_DECLARE(TimerCommand)
WF_JSON_DECLARE(FlagExtensionData)
WF_JSON_DECLARE(TimerExtensionData)
WF_JSON_DECLARE(OscExtensionData)
WF_JSON_DECLARE(ClockExtensionData)
WF_JSON_DECLARE(CueExtensionData)

}  // namespace wrenfold
