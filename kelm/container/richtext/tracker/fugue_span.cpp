/*
 * Cuts and joins the spans of the tracker's rope. Slicing rewrites ids and origins so that each
 * piece stands as a span of its own, and can_merge accepts just the neighbours that such a cut
 * could have made, so a split can later be undone. The merge functions rely on can_merge having
 * been asked first.
 */
#include "kelm/container/richtext/tracker/fugue_span.hpp"

#include <string>

#include "kelm/core/panic.hpp"

namespace kelm {

CompactId compact_id(PeerID peer, Counter counter) {
  auto id = CompactId::try_new(peer, counter);
  if (!id) panic(kUnwrapNone);
  return *id;
}

RichtextChunk RichtextChunk::slice(std::uint32_t from, std::uint32_t to) const {
  std::uint32_t n = to < from ? 0 : to - from;
  // An anchor is one unit and cannot be cut, so a range of any other length panics.
  if (is_anchor()) {
    if (n != 1) panic("assertion `left == right` failed");
    return *this;
  }
  if (is_unknown()) {
    if (n > len()) panic("assertion failed: range.len() <= self.len()");
    return unknown(n);
  }
  if (n > len()) {
    panic("range: " + std::to_string(from) + ".." + std::to_string(to) + ", self: Text(" + std::to_string(start_) +
          ".." + std::to_string(end_) + ")");
  }
  // Text(10..20) sliced by 2..5 gives Text(12..15).
  return text(start_ + from, start_ + to);
}

bool RichtextChunk::can_merge(const RichtextChunk& next) const {
  if (is_text() && next.is_text()) return end_ == next.start_;
  return is_unknown() && next.is_unknown();
}

void RichtextChunk::merge_right(const RichtextChunk& next) {
  if (is_text()) {
    end_ = next.end_;
  } else if (is_unknown()) {
    // Here end_ is a count, so lengths add up.
    end_ += next.end_;
  } else {
    panic(kUnreachable);
  }
}

void RichtextChunk::merge_left(const RichtextChunk& prev) {
  if (is_text()) {
    start_ = prev.start_;
  } else if (is_unknown()) {
    end_ += prev.end_;
  } else {
    panic(kUnreachable);
  }
}

FugueSpan FugueSpan::slice(std::uint32_t from, std::uint32_t to) const {
  FugueSpan s = *this;
  s.id.counter = saturating_counter_add(id.counter, from);
  // Units of an unknown span share one lamport, and can_merge expects it equal.
  if (!is_unknown()) s.id.lamport = id.lamport + from;
  // Inside a run each unit's left origin is its predecessor: cutting at 3 a span that starts at
  // counter 10 gives id 13 with left origin 12.
  if (from > 0) s.origin_left = compact_id(id.peer, saturating_counter_add(id.counter, std::int64_t{from} - 1));
  s.content = content.slice(from, to);
  return s;
}

bool FugueSpan::can_merge(const FugueSpan& rhs) const {
  std::uint32_t n = rle_len();
  if (rhs.id.peer != id.peer || !(rhs.status == status) || !(rhs.diff_status == diff_status)) return false;
  if (std::int64_t{rhs.id.counter} != std::int64_t{id.counter} + n) return false;
  if (is_unknown() ? rhs.id.lamport != id.lamport : std::uint64_t{rhs.id.lamport} != std::uint64_t{id.lamport} + n) {
    return false;
  }
  if (!rhs.origin_left || rhs.origin_left->peer() != id.peer ||
      std::int64_t{rhs.origin_left->counter()} != std::int64_t{id.counter} + n - 1) {
    return false;
  }
  return rhs.origin_right == origin_right && content.can_merge(rhs.content);
}

void FugueSpan::merge_left(const FugueSpan& lhs) {
  id = lhs.id;
  // Status and right origin need no copy, since can_merge requires them equal.
  origin_left = lhs.origin_left;
  content.merge_left(lhs.content);
}

IdSpan span_id_range(const FugueSpan& span, bool reversed) {
  const Counter start = span.id.counter;
  const Counter end = saturating_counter_add(start, span.rle_len());
  if (!reversed || start == end) return IdSpan(span.id.peer, start, end);
  // Both bounds move down by one because the end is exclusive: units 5, 6, 7 become start 7, end
  // 4.
  return IdSpan(span.id.peer, end - 1, start - 1);
}

}  // namespace kelm
