// Small builders for rich-text state tests: texts typed by a peer, marks, and hand-made bodies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kelm/columnar/columns.hpp"
#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/state_codec/compact_format.hpp"
#include "kelm/state_codec/peer_table.hpp"
#include "kelm/state_codec/state_columns.hpp"
#include "kelm/state_codec/state_value_codec.hpp"

namespace kelm::test {

// The chunk covers its whole buffer. The end offset is in bytes, not characters, so "é" gives 2.
inline TextChunk chunk(std::string_view text, IdFull id) {
  auto buffer = std::make_shared<std::string>(text);
  return TextChunk::make(buffer, 0, static_cast<std::uint32_t>(buffer->size()), id);
}

// The length is counted in Unicode scalars, so "𝄞!" has length 2 although it takes five bytes.
inline ListInsertText insert_text(std::string_view text, std::uint32_t pos) {
  ListInsertText op;
  op.slice = TextSlice::from_text(text);
  op.unicode_len = static_cast<std::uint32_t>(utf8_scalar_count(text));
  op.pos = pos;
  return op;
}

// The op carries no id; the caller passes that to apply_local_op along with it.
inline StyleStart mark(std::uint32_t start, std::uint32_t end, std::string_view key, KelmValue value,
                       std::uint8_t info) {
  auto op = std::make_shared<StyleOp>();
  op->start = start;
  op->end = end;
  op->key = InternalString(key);
  op->value = std::move(value);
  op->info = info;
  return StyleStart{op};
}

// The id is that of the mark's start. Use one result for both anchors of a mark, as they share the
// op.
inline SharedStyleOp style(std::string key, KelmValue value, std::uint8_t info, IdFull id) {
  auto op = std::make_shared<RichtextStyleOp>();
  op->key = std::move(key);
  op->value = std::move(value);
  op->info = info;
  op->peer = id.peer;
  op->lamport = id.lamport;
  op->counter = id.counter;
  return op;
}

// field_count is written as given but does not change which fields follow, so a value other than 3
// makes a malformed mark.
struct RawMark {
  std::uint64_t field_count = 3;
  std::uint64_t key = 0;
  KelmValue value;
  std::uint8_t info = 0x84;
};
// The lamport is stored as its difference from the counter: counter 5 and lamport 8 give 3. A len
// above 0 is a text span, 0 a mark's start and -1 its end.
struct RawRow {
  std::uint64_t peer;
  std::int64_t counter, lamport_delta, len;
};

// A body as a writer might lay it out, faults included.
inline Bytes raw_body(std::string_view text, const std::vector<PeerID>& peers, const std::vector<RawRow>& rows,
                      const std::vector<std::string>& keys, const std::vector<RawMark>& marks,
                      std::uint64_t field_count = 3) {
  Bytes out;
  write_leb128_prefixed_bytes(out, text);
  write_peer_table(out, peers);
  write_uleb128(out, field_count);
  // One encoder per column. The table must keep the order peers, counters, lamport differences,
  // lengths, and nothing here checks the values.
  DeltaRleEncoder p, c, l, n;
  for (const auto& r : rows) {
    p.append(static_cast<i128>(r.peer));
    c.append(r.counter);
    l.append(r.lamport_delta);
    n.append(r.len);
  }
  write_column_table(out, {p.finish(), c.finish(), l.finish(), n.finish()});
  // Keys come before marks because a mark refers to its key by index. Marks carry no link to their
  // rows; they belong to the starts in row order.
  write_uleb128(out, keys.size());
  for (const auto& k : keys) write_leb128_prefixed_bytes(out, std::string_view(k));
  write_uleb128(out, marks.size());
  for (const auto& m : marks) {
    write_uleb128(out, m.field_count);
    write_uleb128(out, m.key);
    encode_state_value(m.value, out);
    out.push_back(m.info);
  }
  return out;
}

// The elements of a state as text: "ab" for text, "<k" and "k>" for anchors, with ids.
inline std::string describe(const RichtextState& state) {
  std::string out;
  state.for_each_element([&](const RichtextElement& e) {
    if (e.is_text()) {
      const TextChunk& c = e.text();
      out += std::string(c.bytes()) + "@" + std::to_string(c.id.peer) + "." + std::to_string(c.id.counter) + "L" +
             std::to_string(c.id.lamport) + " ";
    } else {
      // Both anchors print the id held by the shared style op, so start and end of one mark show
      // the same id.
      const RichtextStyleOp& s = *e.anchor().style;
      std::string key = s.key + "=" + debug_string(s.value) + "/" + std::to_string(s.info) + "@" +
                        std::to_string(s.peer) + "." + std::to_string(s.counter) + "L" + std::to_string(s.lamport);
      out += e.anchor().anchor_type == AnchorType::Start ? "<" + key + " " : key + "> ";
    }
  });
  return out;
}

}  // namespace kelm::test
