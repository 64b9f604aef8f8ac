// References to the show's items resolved against the typed show: cues by id, 1-based index or
// display name ("LX-1.1"), categories, timers and destinations by id, index or name (and
// categories by short hand), subscription destinations, and the acting user.
//
//   resolve_cue_reference(show, {"lx 1.1", Name})  -> the cue numbered 1.1 in the category "LX"
//   find_timer_by_reference(show.settings.timers, {"0", Index})
//     -> "Timer index must be a positive integer (1-based)"
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/udp.hpp>
#include <boost/json/value.hpp>

#include "app/osc/api/osc_arguments.hpp"
#include "common/show/show_file.hpp"
#include "common/views/view_settings.hpp"

namespace wrenfold::osc {

std::string cue_display_name(const ShowFile& show, const CueState& cue);

OscResult<const CueState*> resolve_cue_reference(const ShowFile& show, const ItemReference& ref);
OscResult<const CueCategory*> find_cue_category_by_reference(const std::vector<CueCategory>& items,
                                                             const ItemReference& ref);
OscResult<const TimerDefinition*> find_timer_by_reference(const std::vector<TimerDefinition>& items,
                                                          const ItemReference& ref);
OscResult<const NetworkDestination*> find_network_destination_by_reference(
    const std::vector<NetworkDestination>& items, const ItemReference& ref);
OscResult<std::string> resolve_osc_item(const ShowFile& show, OscResourceKind kind, const ItemReference& ref);
OscResult<std::vector<std::string>> resolve_cue_reference_args(const OscArgs& args, OscSelectorKind kind,
                                                               const ShowFile& show);
OscResult<boost::asio::ip::udp::endpoint> resolve_subscription_destination(const ShowFile& show, const OscArg& arg);
std::optional<std::string> osc_item_id_of_value(OscResourceKind kind, const boost::json::value& value);

// Who an OSC request acts for, and where that user's show view mode comes from.
struct OscUserSources {
  std::optional<std::string> collaboration_username;
  std::optional<std::string> settings_username;
};
std::string active_osc_username(const OscUserSources& users, const ShowFile& show);
ShowViewMode current_user_view_mode(const OscUserSources& users, const ShowFile& show);

}  // namespace wrenfold::osc
