// SessionDocRoot: the live, unsaved state of a document (selections per user, cue standby
// states, timer run state), read from the session document's JSON text.
//
//   auto session = read_session_doc_root(text);       // Result<SessionDocRoot, std::string>
//   boost::json::value v = to_json_value(*session);
//
// Selection lists take cue ids of any JSON kind that cue_id_from_json_value accepts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "common/json/codec_fwd.hpp"
#include "common/settings/timer_runtime.hpp"

namespace wrenfold {

enum class CueStandbyState : std::uint8_t { ready, standby, complete };

// A cue id as text, read from a string or a whole number.
struct CueIdText {
  std::string text;
  friend bool operator==(const CueIdText&, const CueIdText&) = default;
};

struct SessionDocRoot {
  std::map<std::string, std::vector<CueIdText>> selectedCuesEditByUsername;
  std::map<std::string, std::vector<CueIdText>> selectedCuesPerformanceByUsername;
  std::map<std::string, CueStandbyState> cueStandbyStates;
  SessionDocRuntime root;
  friend bool operator==(const SessionDocRoot&, const SessionDocRoot&) = default;
};

WF_JSON_DECLARE(CueStandbyState)
WF_JSON_DECLARE(CueIdText)
WF_JSON_DECLARE(SessionDocRoot)

base::Result<SessionDocRoot, std::string> read_session_doc_root(std::string_view text);

}  // namespace wrenfold
