// The document windows' places as a stored show holds them: each user's "documentWindowStates",
// a map from the four document window types to a place.
//
// Earlier builds stored the collaboration window's place there too, under "Collaboration", and
// wrote it into every show saved while that window was open. The collaboration window is no
// document window of the show (it has a label of its own and is never reopened with a show), so
// the readers of stored shows drop that one entry, whatever it holds: such a show opens with
// every other setting intact and is written back without it. Any other key outside the four
// types stays an error.
#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string_view>

namespace wrenfold {

inline constexpr std::string_view kEarlierCollaborationWindowType = "Collaboration";

// A copy of a stored "documentWindowStates" value without its "Collaboration" entry; none when
// it holds no such entry (the value is read as it is).
std::optional<boost::json::value> without_earlier_collaboration_state(const boost::json::value& states);

}  // namespace wrenfold
