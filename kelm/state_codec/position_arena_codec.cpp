/*
 * Converts positions to prefix-and-rest rows and rows to a two-column table, and back again.
 * Decoding has two stages: deserialize_position_arena only takes the table apart and returns rows
 * that borrow from the input, while decode_position_arena checks the prefix lengths and builds
 * owned bytes. Each row depends on the one before it, so rows must stay in order and cannot be
 * decoded singly.
 */
#include "kelm/state_codec/position_arena_codec.hpp"

#include <algorithm>

#include "kelm/columnar/columns.hpp"
#include "kelm/state_codec/state_columns.hpp"

namespace kelm {

namespace {

KelmError arena_error(const char* detail) {
  return KelmError::decode_error(std::string("Decode position arena failed: ") + detail);
}

}  // namespace

// "abc", "abd" become {0, "abc"}, {2, "d"}. The first row's prefix is 0 because previous starts
// empty, and the decoder insists on that. Each rest is a view into the caller's positions, which
// must outlive the rows.
std::vector<PositionDelta> encode_position_arena(const std::vector<BytesView>& positions) {
  std::vector<PositionDelta> rows;
  rows.reserve(positions.size());
  BytesView previous;
  for (BytesView p : positions) {
    std::size_t limit = std::min(p.size(), previous.size());
    std::size_t n = 0;
    while (n < limit && p[n] == previous[n]) ++n;
    rows.push_back(PositionDelta{n, p.subspan(n)});
    previous = p;
  }
  return rows;
}

Bytes position_arena_to_bytes(const std::vector<PositionDelta>& rows) {
  RleEncoder<std::uint64_t> prefixes;
  Bytes rests;
  // The rests column begins with its own row count; the prefix column has none and relies on this
  // one when read back.
  write_uleb128(rests, rows.size());
  for (const PositionDelta& row : rows) {
    prefixes.append(row.common_prefix_length);
    write_leb128_prefixed_bytes(rests, row.rest);
  }
  Bytes out;
  // The leading 1 is the field count that read_field_count checks before the table is read.
  write_uleb128(out, 1);
  write_column_table(out, {prefixes.finish(), std::move(rests)});
  return out;
}

base::Result<std::vector<PositionDelta>, std::string> deserialize_position_arena(CompactReader& in) {
  WF_TRY_VOID(read_field_count(in, 1));
  WF_TRY(std::vector<BytesView> columns, read_leading_columns(in, 2));
  CompactReader rest_reader(columns[1]);
  auto count = rest_reader.read_u64();
  if (!count) return base::Err(column_byte_error(count.error()));
  std::vector<BytesView> rests;
  // Each rest takes at least its length byte, so the remaining input caps the reservation whatever
  // the count claims.
  rests.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*count, rest_reader.remaining())));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto rest = rest_reader.read_bytes();
    if (!rest) return base::Err(column_byte_error(rest.error()));
    rests.push_back(*rest);
  }
  // The prefix column can promise many more rows than the rests hold; only paired rows count.
  std::vector<std::uint64_t> prefixes = ValueRunColumn<std::uint64_t>(columns[0]).read_up_to(rests.size());
  std::vector<PositionDelta> rows;
  rows.reserve(prefixes.size());
  // Bounded by prefixes, not rests, because read_up_to also stops at the end of its column or at a
  // fault; rests beyond that point are dropped.
  for (std::size_t i = 0; i < prefixes.size(); ++i) rows.push_back(PositionDelta{prefixes[i], rests[i]});
  return rows;
}

base::Result<std::vector<Bytes>, KelmError> decode_position_arena(const std::vector<PositionDelta>& rows) {
  // The lengths first, so that nothing is allocated for an arena that is refused.
  std::uint64_t previous = 0, total = 0;
  // A prefix may not be longer than the whole position before it, which is what makes the copy in
  // the second pass stay inside that position.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PositionDelta& row = rows[i];
    if (i == 0) {
      if (row.common_prefix_length != 0) return base::Err(arena_error("first common prefix is nonzero"));
    } else if (row.common_prefix_length > previous) {
      return base::Err(arena_error("common prefix out of range"));
    }
    // A sum smaller than one of its terms means the unsigned addition wrapped.
    std::uint64_t length = row.common_prefix_length + row.rest.size();
    if (length < row.common_prefix_length || length >= std::uint64_t(SIZE_MAX)) {
      return base::Err(arena_error("position length overflow"));
    }
    total += length;
    // Checked on each row, which keeps previous, and so the next prefix, within the limit too.
    if (total > kMaxPositionArenaBytes) return base::Err(arena_error("positions exceed the size limit"));
    previous = length;
  }
  std::vector<Bytes> positions;
  positions.reserve(rows.size());
  for (const PositionDelta& row : rows) {
    Bytes p;
    p.reserve(static_cast<std::size_t>(row.common_prefix_length + row.rest.size()));
    if (!positions.empty()) {
      const Bytes& before = positions.back();
      // Rebuilds from the finished previous position: after "abc", the row {2, "d"} copies "ab"
      // and then appends "d".
      p.insert(p.end(), before.begin(), before.begin() + static_cast<std::ptrdiff_t>(row.common_prefix_length));
    }
    p.insert(p.end(), row.rest.begin(), row.rest.end());
    positions.push_back(std::move(p));
  }
  return positions;
}

}  // namespace kelm
