// The read side of the OSC API: a resource route with the verb "get" answered from one
// snapshot of the document (typed show, typed session, acting user and view mode).
//
//   get_osc_resource({"/wrenfold/cues/get", {}}, snapshot)
//     -> [{"id":"…","name":"LX-1"}, …]
//   get_osc_resource({"/wrenfold/cues/set", …}, snapshot) -> nothing (not a read)
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "app/osc/api/osc_arguments.hpp"
#include "common/session/session_doc.hpp"
#include "common/show/show_file.hpp"
#include "common/views/view_settings.hpp"

namespace wrenfold::osc {

struct OscReadSnapshot {
  ShowFile show;
  SessionDocRoot session;
  std::string username;
  ShowViewMode view_mode = ShowViewMode::editMode;
};
using SnapshotResult = OscResult<std::shared_ptr<const OscReadSnapshot>>;
// Reads (or hands out an already read) snapshot; its errors are final texts such as
// "Could not read show state: …".
using SnapshotSource = std::function<SnapshotResult()>;

boost::json::value default_timer_runtime();

// The show document's JSON text (scalars such as defaultUsername held in its member "root")
// read as the typed show; the error is the reader's description.
OscResult<ShowFile> parse_show_state_json(std::string_view text);
// The same with the cues in cue order, as every read answers and every index counts them (the
// document itself keeps them in the order they were added).
OscResult<ShowFile> parse_show_state_json_in_cue_order(std::string_view text);

// Nothing when the message is not a read; else the value or the error text.
std::optional<OscResult<boost::json::value>> get_osc_resource(const OscMessage& message, const SnapshotSource& source);

}  // namespace wrenfold::osc
