/*
 * Builds a fast-snapshot blob in one buffer and splits a received body back into its sections. The
 * writer lays down the header with an empty checksum field, appends the three sections and fills
 * in the checksum last. The splitter peels the sections off in the same order, which both sides
 * must share because a section carries a length but no tag. What it returns are views, so the
 * caller's bytes must outlive them.
 */
#include "kelm/snapshot/fast_snapshot.hpp"

#include <cstdint>
#include <limits>

#include "kelm/encoding/blob_header.hpp"
#include "kelm/encoding/checksum.hpp"

namespace kelm {
namespace {

void put_u32_le(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The length is narrowed to 32 bits here without a check, so the caller must have ruled out larger
// sections.
void append_section(Bytes& out, BytesView section) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  put_u32_le(out, at, static_cast<std::uint32_t>(section.size()));
  out.insert(out.end(), section.begin(), section.end());
}

std::uint32_t get_u32_le(BytesView in) {
  // Each byte is widened before its shift; as a plain int, a high byte shifted by 24 would reach
  // the sign bit.
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// Takes the next length-prefixed section off `rest`.
base::Result<BytesView, KelmError> take_section(BytesView& rest, const char* bad_length) {
  if (rest.size() < 4) return base::Err(KelmError::decode_error("decode_snapshot: unexpected end of snapshot bytes"));
  const std::uint32_t n = get_u32_le(rest);
  rest = rest.subspan(4);
  if (rest.size() < n) return base::Err(KelmError::decode_error(bad_length));
  BytesView section = rest.subspan(0, n);
  rest = rest.subspan(n);
  return section;
}

}  // namespace

base::Result<Bytes, KelmEncodeError> write_fast_snapshot_blob(const FastSnapshotSections& sections) {
  // Being static, the marker outlives the reference below, which binds to either buffer without
  // copying it.
  static const Bytes no_state{kNoStateMarker};
  const Bytes& state = sections.state_bytes ? *sections.state_bytes : no_state;
  constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  for (const Bytes* s : {&sections.oplog_bytes, &state, &sections.shallow_root_state_bytes}) {
    if (s->size() > limit) return base::Err(KelmEncodeError::internal_error("snapshot length overflow"));
  }
  Bytes out;
  out.reserve(kBlobHeaderSize + 12 + sections.oplog_bytes.size() + state.size() +
              sections.shallow_root_state_bytes.size());
  out.insert(out.end(), {'k', 'e', 'l', 'm'});
  out.resize(20, 0);
  out.push_back(0);
  out.push_back(static_cast<std::uint8_t>(EncodeMode::FastSnapshot));
  append_section(out, sections.oplog_bytes);
  append_section(out, state);
  append_section(out, sections.shallow_root_state_bytes);
  // The hash covers everything from byte 20 on, so it has to wait for the last section; its own
  // field at 16 to 19 lies outside that range.
  put_u32_le(out, 16, xxhash32(BytesView(out).subspan(20), kBlobChecksumSeed));
  return out;
}

base::Result<SnapshotSectionViews, KelmError> split_fast_snapshot(BytesView body) {
  SnapshotSectionViews views;
  WF_TRY(views.oplog_bytes, take_section(body, "decode_snapshot: invalid oplog bytes length"));
  WF_TRY(BytesView state, take_section(body, "decode_snapshot: invalid state bytes length"));
  // An empty section still counts as a state; only the lone marker byte means there is none.
  if (!(state.size() == 1 && state[0] == kNoStateMarker)) views.state_bytes = state;
  WF_TRY(views.shallow_root_state_bytes, take_section(body, "decode_snapshot: invalid shallow root bytes length"));
  if (!body.empty()) return base::Err(KelmError::decode_error("decode_snapshot: trailing bytes after snapshot"));
  return views;
}

}  // namespace kelm
