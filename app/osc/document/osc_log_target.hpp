// What the OSC document's parts share: the target their log lines name and the time stamps, in
// milliseconds since the epoch, that they write into the show.
#pragma once

#include <chrono>
#include <string_view>

namespace wrenfold::osc {

inline constexpr std::string_view kOscLogTarget = "handle_osc_messages";

inline double epoch_ms(std::chrono::system_clock::time_point t) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace wrenfold::osc
