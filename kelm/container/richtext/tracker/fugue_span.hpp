// The element of the tracker's rope: a run of consecutive op ids of one peer with contiguous
// content and one visibility status, plus the left and right origins that place it among
// concurrent inserts.
#pragma once

#include <cstdint>
#include <optional>

#include "kelm/container/richtext/anchor_type.hpp"
#include "kelm/core/ids.hpp"

namespace kelm {

// What a span's units stand for: a range of the inserted-text store, a style or move anchor, or
// a number of units whose content is not known.
class RichtextChunk {
 public:
  static constexpr std::uint32_t kMoveAnchor = 0xFFFFFFFC;
  static constexpr std::uint32_t kEndAnchor = 0xFFFFFFFD;
  static constexpr std::uint32_t kStartAnchor = 0xFFFFFFFE;
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;

  static RichtextChunk text(std::uint32_t start, std::uint32_t end) { return {start, end}; }
  static RichtextChunk unknown(std::uint32_t len) { return {kUnknown, len}; }
  static RichtextChunk style_anchor(std::uint32_t style, AnchorType type) {
    return {type == AnchorType::Start ? kStartAnchor : kEndAnchor, style};
  }
  static RichtextChunk move_anchor() { return {kMoveAnchor, kMoveAnchor}; }

  bool is_text() const { return start_ < kMoveAnchor; }
  bool is_unknown() const { return start_ == kUnknown; }
  bool is_anchor() const { return !is_text() && !is_unknown(); }
  std::uint32_t start() const { return start_; }
  std::uint32_t end() const { return end_; }
  std::uint32_t len() const { return is_text() ? end_ - start_ : is_unknown() ? end_ : 1; }

  RichtextChunk slice(std::uint32_t from, std::uint32_t to) const;
  bool can_merge(const RichtextChunk& next) const;
  void merge_right(const RichtextChunk& next);
  void merge_left(const RichtextChunk& prev);

  friend bool operator==(const RichtextChunk& a, const RichtextChunk& b) {
    return a.start_ == b.start_ && a.end_ == b.end_;
  }

 private:
  RichtextChunk(std::uint32_t s, std::uint32_t e) : start_(s), end_(e) {}
  std::uint32_t start_;
  std::uint32_t end_;
};

struct SpanStatus {
  bool future = false;
  std::int16_t delete_times = 0;
  friend bool operator==(const SpanStatus&, const SpanStatus&) = default;
};

struct OptionalStatus {
  bool has_value = false;
  bool future = false;
  std::int16_t delete_times = 0;
  friend bool operator==(const OptionalStatus&, const OptionalStatus&) = default;
};

using OptCompactId = std::optional<CompactId>;

struct FugueSpan {
  IdFull id;
  OptCompactId origin_left;
  OptCompactId origin_right;
  RichtextChunk content = RichtextChunk::unknown(0);
  SpanStatus status;
  OptionalStatus diff_status;

  std::uint32_t rle_len() const { return content.len(); }
  bool is_activated() const { return !status.future && status.delete_times == 0; }
  bool is_future() const { return status.future; }
  bool is_unknown() const { return id.peer == kPeerIdMax; }
  // Whether the unit at `counter` lies in this span.
  bool contains(PeerID peer, Counter counter) const {
    return peer == id.peer && counter >= id.counter && std::int64_t{counter} < std::int64_t{id.counter} + rle_len();
  }

  FugueSpan slice(std::uint32_t from, std::uint32_t to) const;
  bool can_merge(const FugueSpan& rhs) const;
  void merge_right(const FugueSpan& rhs) { content.merge_right(rhs.content); }
  void merge_left(const FugueSpan& lhs);
};

// The ids a span covers as a deletion names them: turned around for a reversed deletion, and
// (counter, counter) for an empty span either way.
IdSpan span_id_range(const FugueSpan& span, bool reversed);

// Packs an op id as a compact id; the one counter it cannot carry is a broken invariant here.
CompactId compact_id(PeerID peer, Counter counter);

}  // namespace kelm
