#include "kelm/container_state/container_record.hpp"

#include "kelm/container/list/list_state_codec.hpp"
#include "kelm/container/map/map_state_codec.hpp"
#include "kelm/container/movable_list/movable_list_state_codec.hpp"
#include "kelm/container/richtext/state/richtext_encoding.hpp"
#include "kelm/container/tree/tree_state_codec.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {

Bytes encode_container_record(const ContainerState& state, ContainerType type, std::uint64_t depth,
                              const std::optional<ContainerID>& parent) {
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
            write_counter_body(out, s.value);
          }
        },
        state);
  });
}

namespace {

template <class S>
base::Result<ContainerState, KelmError> as_state(base::Result<S, KelmError> decoded) {
  if (!decoded.ok()) return base::Err(decoded.error());
  return ContainerState(std::move(*decoded));
}

base::Result<ContainerState, KelmError> decode_body(ContainerKind kind, BytesView body, PeerID peer) {
  switch (kind) {
    case ContainerKind::List: return as_state(decode_list_state_body(body));
    case ContainerKind::MovableList: return as_state(decode_movable_list_state_body(body));
    case ContainerKind::Map: return as_state(decode_map_state_body(body));
    case ContainerKind::Text: return as_state(decode_richtext_body(body));
    case ContainerKind::Tree: return as_state(decode_tree_state(body, peer));
    case ContainerKind::Counter: {
      WF_TRY(double value, decode_counter_value(body));
      return ContainerState(CounterState{value});
    }
    case ContainerKind::Unknown: break;
  }
  return ContainerState(UnknownState{});
}

}  // namespace

base::Result<DecodedContainerRecord, KelmError> decode_container_record(BytesView record, PeerID peer) {
  WF_TRY(ContainerFrameHeader header, read_container_frame_header(record));
  WF_TRY(ContainerState state, decode_body(header.type.kind(), record.subspan(header.header_len), peer));
  return DecodedContainerRecord{std::move(header), std::move(state)};
}

ContainerWrapper ContainerWrapper::from_record(Bytes record) {
  ContainerWrapper w;
  w.bytes_ = std::move(record);
  return w;
}

ContainerWrapper ContainerWrapper::from_state(ContainerState state, ContainerType type, std::uint64_t depth,
                                              std::optional<ContainerID> parent) {
  ContainerWrapper w;
  ContainerFrameHeader header;
  header.type = type;
  header.depth = depth;
  header.parent = std::move(parent);
  w.decoded_ = DecodedContainerRecord{std::move(header), std::move(state)};
  return w;
}

base::Result<ContainerState*, KelmError> ContainerWrapper::state(PeerID peer) {
  if (!decoded_) {
    if (!bytes_) panic("lazy container should be flushed");
    WF_TRY(DecodedContainerRecord decoded, decode_container_record(*bytes_, peer));
    decoded_ = std::move(decoded);
    bytes_.reset();
  }
  return &decoded_->state;
}

Bytes ContainerWrapper::encode() const {
  if (!decoded_) {
    if (!bytes_) panic("lazy container should be flushed");
    return *bytes_;
  }
  const ContainerFrameHeader& h = decoded_->header;
  return encode_container_record(decoded_->state, h.type, h.depth, h.parent);
}

}  // namespace kelm
