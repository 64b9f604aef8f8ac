/*
 * Tests for the key before copying, so a value that is no object or lacks the entry costs no copy.
 */
#include "common/window_labels/stored_window_states.hpp"

namespace wrenfold {

std::optional<boost::json::value> without_earlier_collaboration_state(const boost::json::value& states) {
  const auto* map = states.if_object();
  if (map == nullptr || !map->contains(kEarlierCollaborationWindowType)) return std::nullopt;
  boost::json::value kept = *map;
  kept.get_object().erase(kEarlierCollaborationWindowType);
  return kept;
}

}  // namespace wrenfold
