// Which marks cover each entity position of a text: a run-length map of segments, each holding
// per style key the set of style ops over it. The op with the greatest (lamport, peer) gives the
// key's value there; a null value is an unmark. Until the first mark the map answers "no styles"
// for free.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelm/btree/btree.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

// A mark as the rich-text state keeps it, shared by its two anchors and the range map.
struct RichtextStyleOp {
  std::string key;
  KelmValue value;
  PeerID peer = 0;
  Lamport lamport = 0;
  Counter counter = 0;
  std::uint8_t info = 0;  // expand_before / expand_after bits
};
using SharedStyleOp = std::shared_ptr<const RichtextStyleOp>;

// Ops of one key, ascending by (lamport, peer); one op per (lamport, peer).
class StyleSet {
 public:
  void add(const SharedStyleOp& op);
  bool remove(const RichtextStyleOp& op);
  bool contains(const RichtextStyleOp& op) const;
  bool empty() const { return ops_.empty(); }
  const SharedStyleOp& winner() const { return ops_.back(); }
  const std::vector<SharedStyleOp>& ops() const { return ops_; }
  StyleSet intersect(const StyleSet& other) const;
  friend bool operator==(const StyleSet& a, const StyleSet& b);

 private:
  std::vector<SharedStyleOp> ops_;
};

using Styles = std::map<std::string, StyleSet>;

Styles intersect_styles(const Styles& a, const Styles& b);

class StyleRangeMap {
 public:
  // The segments of a range, one at a time, each clipped to the range.
  class SegmentIter {
   public:
    struct Run {
      const Styles* styles;
      std::uint64_t len;
    };
    std::optional<Run> next();

   private:
    friend class StyleRangeMap;
    const StyleRangeMap* map_ = nullptr;
    std::optional<Leaf> leaf_;
    std::uint64_t seg_start_ = 0, start_ = 0, end_ = 0;
  };

  static constexpr std::uint64_t kInitialLen = (std::uint64_t{1} << 62) - 1;

  StyleRangeMap();

  void annotate(std::uint64_t start, std::uint64_t end, const SharedStyleOp& op);
  void insert(std::uint64_t pos, std::uint64_t len);
  void remove(std::uint64_t start, std::uint64_t end);
  std::uint64_t remove_style_run(const RichtextStyleOp& op, std::uint64_t pos);

  Styles styles_for_insert(std::uint64_t pos) const;
  bool has_key_in_range(std::uint64_t start, std::uint64_t end, const std::string& key) const;
  bool has_value_in_range(std::uint64_t start, std::uint64_t end, const std::string& key,
                          const KelmValue& value) const;
  std::optional<Styles> uniform_styles(std::uint64_t start, std::uint64_t end) const;
  std::vector<std::pair<Styles, std::uint64_t>> segments_in_range(std::uint64_t start, std::uint64_t end) const;
  // The same lazily; the styles it hands out live as long as the map is not changed.
  SegmentIter iter_segments(std::uint64_t start, std::uint64_t end) const;

  bool has_style() const { return has_style_; }
  std::uint64_t total_len() const { return tree_.total(); }
  std::size_t segment_count() const { return tree_.size(); }

 private:
  struct Segment {
    Styles styles;
    std::uint64_t len = 0;
  };
  struct Traits {
    using Agg = std::uint64_t;
    static Agg measure(const Segment& s) { return s.len; }
  };
  using Tree = BTree<Segment, Traits>;

  std::optional<FoundLeaf> locate(std::uint64_t pos) const;
  // Makes a segment boundary at pos; returns the segment starting there, if any.
  std::optional<Leaf> split_at(std::uint64_t pos);
  template <class F>
  void for_each_in(std::uint64_t start, std::uint64_t end, F&& f) const;

  Tree tree_;
  bool has_style_ = false;
};

}  // namespace kelm
