/*
 * Writes and reads the header in front of a container's state, along with the eight-byte counter
 * body. Writer and reader must keep the same field order: type code, depth, parent flag, then the
 * parent id if the flag is 1. The reader leaves the body alone and reports only where it starts.
 */
#include "kelm/state_frame/container_frame.hpp"

#include <cstring>
#include <utility>

#include "kelm/state_codec/compact_format.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm {

namespace {

// Shared by every failure in the header reader, so the cause found by a lower-level read is not
// passed on.
KelmError frame_error() { return KelmError::decode_error("Decode container state failed"); }

}  // namespace

void write_container_frame_header(Bytes& out, ContainerType type, std::uint64_t depth,
                                  const std::optional<ContainerID>& parent) {
  out.push_back(type.code());
  write_uleb128(out, depth);
  if (!parent) {
    out.push_back(0);
    return;
  }
  out.push_back(1);
  encode_container_id_value(*parent, out);
}

base::Result<ContainerFrameHeader, KelmError> read_container_frame_header(BytesView record) {
  CompactReader in(record);
  auto type = in.read_u8();
  if (!type) return base::Err(frame_error());
  auto depth = in.read_u64();
  if (!depth) return base::Err(frame_error());
  auto flag = in.read_u8();
  // A missing flag is tested first because its value exists only after a successful read.
  if (!flag || *flag > 1) return base::Err(frame_error());
  ContainerFrameHeader header;
  header.type = ContainerType::from_code(*type);
  header.depth = *depth;
  if (*flag == 1) {
    auto parent = decode_container_id_value(in);
    if (!parent) return base::Err(frame_error());
    header.parent = std::move(*parent);
  }
  // Whatever the reader has consumed is header: 02 01 00 plus one body byte gives 4 - 1 = 3.
  header.header_len = record.size() - in.remaining();
  return header;
}

Bytes encode_container_state(ContainerType type, std::uint64_t depth, const std::optional<ContainerID>& parent,
                             const std::function<void(Bytes&)>& write_body) {
  Bytes out;
  write_container_frame_header(out, type, depth, parent);
  // Calling an empty std::function would throw, so a null write_body yields a bare header.
  if (write_body) write_body(out);
  return out;
}

void write_counter_body(Bytes& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  write_u64_le(out, bits);
}

base::Result<double, KelmError> decode_counter_value(BytesView body) {
  // Has to precede the size check, which would refuse an empty body.
  if (body.empty()) return 0.0;
  if (body.size() != 8) return base::Err(KelmError::decode_error("Decode counter value failed"));
  std::uint64_t bits = load_u64_le(body.data());
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace kelm
