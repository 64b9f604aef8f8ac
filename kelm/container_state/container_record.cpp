/*
 * Writes a container state as one record and reads it back whole. Encoding passes the frame writer
 * a callback that appends the body for whichever state the variant holds. Decoding goes through a
 * short-lived ContainerWrapper, so a record read in one go passes the same steps, and meets the
 * same refusals, as one decoded lazily.
 */
#include "kelm/container_state/container_record.hpp"

#include "kelm/container/list/list_state_codec.hpp"
#include "kelm/container/map/map_state_codec.hpp"
#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container/tree/tree_state_codec.hpp"
#include "kelm/container_state/container_wrapper.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

Bytes encode_container_record(const ContainerState& state, ContainerType type, std::uint64_t depth,
                              const std::optional<ContainerID>& parent) {
  // The type argument goes to the frame while the body follows the variant, so a mismatch would
  // give a record whose header names another kind than its body.
  if (type.kind() != container_state_kind(state)) panic("assertion `left == right` failed: container kind");
  return encode_container_state(type, depth, parent, [&](Bytes& out) {
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, ListState>) {
            list_state_encode(s, out);
          } else if constexpr (std::is_same_v<S, MovableListState>) {
            movable_list_state_encode(s, out);
          } else if constexpr (std::is_same_v<S, MapState>) {
            map_state_encode(s, out);
          } else if constexpr (std::is_same_v<S, RichtextState>) {
            encode_richtext_body(s, out);
          } else if constexpr (std::is_same_v<S, TreeState>) {
            Bytes body = encode_tree_state(s);
            out.insert(out.end(), body.begin(), body.end());
          } else if constexpr (std::is_same_v<S, CounterState>) {
            // An unknown state matches none of these branches and appends no body bytes.
            write_counter_body(out, s.value);
          }
        },
        state);
  });
}

base::Result<DecodedContainerRecord, KelmError> decode_container_record(BytesView record, PeerID peer) {
  // Read on its own because the wrapper keeps only parent, depth and kind, while the result
  // carries the whole header.
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(record));
  WF_TRY(ContainerWrapper wrapper, ContainerWrapper::from_bytes(Bytes(record.begin(), record.end())));
  WF_TRY(ContainerState * state, wrapper.state_mut(peer));
  // The state lives inside the local wrapper, so it is moved out before the wrapper goes.
  return DecodedContainerRecord{std::move(header), std::move(*state)};
}

}  // namespace kelm
