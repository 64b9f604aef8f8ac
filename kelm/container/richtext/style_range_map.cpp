/*
 * Keeps a run-length list of segments in step with a text's entity positions and answers which
 * style ops cover a position or range. annotate cuts segments at both ends of a mark and adds the
 * op to those between; insert and remove then resize, add or drop segments as the text changes.
 * Until annotate first sets has_style_, both return at once and the one plain starting segment of
 * kInitialLen stands for the whole text. Nothing here merges neighbours, so two adjacent segments
 * may hold equal styles.
 */
#include "kelm/container/richtext/style_range_map.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// The tree's aggregate is already a summed length, so a search by position uses it as it is.
auto by_len = [](const std::uint64_t& n) { return n; };

// Lamport decides first and peer breaks ties: (3, peer 5) comes before (4, peer 1) but after (3,
// peer 2).
bool before(const RichtextStyleOp& a, const RichtextStyleOp& b) {
  return a.lamport != b.lamport ? a.lamport < b.lamport : a.peer < b.peer;
}
// Key and value are not compared, so two ops with equal lamport and peer count as one op.
bool same_slot(const RichtextStyleOp& a, const RichtextStyleOp& b) {
  return a.lamport == b.lamport && a.peer == b.peer;
}

}  // namespace

// Inserts at the sorted place, because winner() simply takes the last element.
void StyleSet::add(const SharedStyleOp& op) {
  auto at = std::lower_bound(ops_.begin(), ops_.end(), op,
                             [](const SharedStyleOp& x, const SharedStyleOp& y) { return before(*x, *y); });
  if (at != ops_.end() && same_slot(**at, *op)) return;  // the first one stays
  ops_.insert(at, op);
}

bool StyleSet::contains(const RichtextStyleOp& op) const {
  return std::any_of(ops_.begin(), ops_.end(), [&](const SharedStyleOp& x) { return same_slot(*x, op); });
}

bool StyleSet::remove(const RichtextStyleOp& op) {
  auto it = std::find_if(ops_.begin(), ops_.end(), [&](const SharedStyleOp& x) { return same_slot(*x, op); });
  if (it == ops_.end()) return false;
  ops_.erase(it);
  return true;
}

StyleSet StyleSet::intersect(const StyleSet& other) const {
  StyleSet out;
  for (const SharedStyleOp& op : ops_) {
    // ops_ is walked in ascending order, so appending keeps the result sorted without a search.
    if (other.contains(*op)) out.ops_.push_back(op);
  }
  return out;
}

// Comparing index by index is enough, since both sides are sorted and hold one op per slot.
bool operator==(const StyleSet& a, const StyleSet& b) {
  if (a.ops_.size() != b.ops_.size()) return false;
  for (std::size_t i = 0; i < a.ops_.size(); ++i) {
    if (!same_slot(*a.ops_[i], *b.ops_[i])) return false;
  }
  return true;
}

Styles intersect_styles(const Styles& a, const Styles& b) {
  Styles out;
  for (const auto& [key, set] : a) {
    auto it = b.find(key);
    if (it == b.end()) continue;
    StyleSet both = set.intersect(it->second);
    // A key with no shared op is left out: winner() needs a non-empty set, and an empty entry
    // would make equal styles compare unequal.
    if (!both.empty()) out.emplace(key, std::move(both));
  }
  return out;
}

StyleRangeMap::StyleRangeMap() { tree_.push_back(Segment{{}, kInitialLen}); }

std::optional<FoundLeaf> StyleRangeMap::locate(std::uint64_t pos) const {
  auto found = tree_.find(pos, by_len, Bias::Left);
  if (!found || !found->inside) return std::nullopt;
  return found;
}

// The left part keeps its leaf and the right part goes into a new one after it. Splitting a
// segment of length 10 at offset 4 leaves 4 in place and returns a new leaf of 6 with the same
// styles. At or past the end there is nothing to split.
std::optional<Leaf> StyleRangeMap::split_at(std::uint64_t pos) {
  if (pos >= total_len()) return std::nullopt;
  auto found = locate(pos);
  if (!found) panic(kUnreachable);
  if (found->offset == 0) return found->leaf;
  Segment right;
  tree_.update(found->leaf, [&](Segment& s) {
    // The right part has to be measured before s.len is cut on the next line.
    right = Segment{s.styles, s.len - found->offset};
    s.len = found->offset;
  });
  return tree_.insert_after(found->leaf, std::move(right));
}

StyleRangeMap::SegmentIter StyleRangeMap::iter_segments(std::uint64_t start, std::uint64_t end) const {
  SegmentIter it;
  it.map_ = this;
  it.start_ = start;
  it.end_ = end;
  if (start >= end) return it;
  if (auto found = locate(start)) {
    it.leaf_ = found->leaf;
    // This is the segment's real start, which may lie before the range; next() does the clipping.
    it.seg_start_ = start - found->offset;
  }
  return it;
}

std::optional<StyleRangeMap::SegmentIter::Run> StyleRangeMap::SegmentIter::next() {
  while (leaf_ && seg_start_ < end_) {
    const Segment& s = *map_->tree_.get(*leaf_);
    // For a segment [2, 6) and a range [3, 5) this gives a = 3, b = 5 and a run of 2.
    std::uint64_t a = std::max(seg_start_, start_), b = std::min(seg_start_ + s.len, end_);
    seg_start_ += s.len;
    leaf_ = map_->tree_.next(*leaf_);
    // Zero-length segments yield no run and are passed over.
    if (b > a) return Run{&s.styles, b - a};
  }
  return std::nullopt;
}

// f returns false to end the walk early.
template <class F>
void StyleRangeMap::for_each_in(std::uint64_t start, std::uint64_t end, F&& f) const {
  SegmentIter it = iter_segments(start, end);
  while (auto run = it.next()) {
    if (!f(*run->styles, run->len)) return;
  }
}

void StyleRangeMap::annotate(std::uint64_t start, std::uint64_t end, const SharedStyleOp& op) {
  if (start > end || end > total_len()) panic(kUnreachable);
  has_style_ = true;
  if (start == end) return;
  std::optional<Leaf> first = split_at(start);
  // first stays valid here: if end falls in the same segment, that leaf is shortened to [start,
  // end) and the rest moves to a new leaf behind it.
  split_at(end);
  std::uint64_t left = end - start;
  for (std::optional<Leaf> l = first; l && left > 0; l = tree_.next(*l)) {
    std::uint64_t len = tree_.get(*l)->len;
    tree_.update(*l, [&](Segment& s) { s.styles[op->key].add(op); });
    left -= std::min(left, len);
  }
}

// Inside one segment the new text takes its styles; between two it takes only the ops both hold.
// With {bold} on the left and {bold, italic} on the right the shared part is {bold}, so the left
// segment just grows. At either end of the map the text gets no styles.
void StyleRangeMap::insert(std::uint64_t pos, std::uint64_t len) {
  if (!has_style_ || len == 0) return;
  auto grow = [&](Leaf l) { tree_.update(l, [&](Segment& s) { s.len += len; }); };
  if (pos == 0) {
    Leaf first = *tree_.first();
    if (tree_.get(first)->styles.empty()) return grow(first);
    tree_.push_front(Segment{{}, len});
    return;
  }
  if (pos >= total_len()) {
    Leaf last = *tree_.last();
    if (tree_.get(last)->styles.empty()) return grow(last);
    tree_.push_back(Segment{{}, len});
    return;
  }
  auto l = locate(pos - 1);
  auto r = locate(pos);
  if (l->leaf == r->leaf) return grow(l->leaf);
  Styles both = intersect_styles(tree_.get(l->leaf)->styles, tree_.get(r->leaf)->styles);
  if (tree_.get(l->leaf)->styles == both) return grow(l->leaf);
  if (tree_.get(r->leaf)->styles == both) return grow(r->leaf);
  tree_.insert_before(r->leaf, Segment{std::move(both), len});
}

// With lengths 4, 3, 5, remove(2, 8) takes 2 from the first, all 3 of the second and 1 of the
// third, leaving 2 and 4. A range running past the end is cut off there.
void StyleRangeMap::remove(std::uint64_t start, std::uint64_t end) {
  if (!has_style_ || start >= end) return;
  auto found = locate(start);
  if (!found) return;
  std::uint64_t left = end - start;
  std::uint64_t offset = found->offset;
  for (std::optional<Leaf> l = found->leaf; l && left > 0;) {
    // Fetched first, because the current leaf may be removed below.
    std::optional<Leaf> next = tree_.next(*l);
    std::uint64_t take = std::min(left, tree_.get(*l)->len - offset);
    tree_.update(*l, [&](Segment& s) { s.len -= take; });
    // The last segment stays even at length 0, since insert dereferences tree_.first() and
    // tree_.last().
    if (tree_.get(*l)->len == 0 && tree_.size() > 1) tree_.remove(*l);
    left -= take;
    offset = 0;
    l = next;
  }
}

// Walks left from the segment holding pos, taking the op out until a segment lacks it. covered
// counts whole segments, including the one that stops the walk: with lengths 1 (plain) and 4
// (bold) and pos 4, it reaches 5 and the result is 0.
std::uint64_t StyleRangeMap::remove_style_run(const RichtextStyleOp& op, std::uint64_t pos) {
  std::uint64_t covered = 0;
  auto found = locate(pos);
  for (std::optional<Leaf> l = found ? std::optional<Leaf>(found->leaf) : std::nullopt; l; l = tree_.prev(*l)) {
    covered += tree_.get(*l)->len;
    bool held = false;
    tree_.update(*l, [&](Segment& s) {
      auto it = s.styles.find(op.key);
      if (it == s.styles.end() || !it->second.remove(op)) return;
      held = true;
      // Drops the key with its last op, so that has_key_in_range and winner() never meet an empty
      // set.
      if (it->second.empty()) s.styles.erase(it);
    });
    if (!held) break;
  }
  return pos + 1 >= covered ? pos + 1 - covered : 0;
}

// Gives the styles insert would give text placed between two positions, without changing the map.
Styles StyleRangeMap::styles_for_insert(std::uint64_t pos) const {
  if (pos == 0 || !has_style_) return {};
  auto l = locate(pos - 1);
  auto r = locate(pos);
  if (!l) return {};
  if (!r || l->leaf == r->leaf) return tree_.get(l->leaf)->styles;
  return intersect_styles(tree_.get(l->leaf)->styles, tree_.get(r->leaf)->styles);
}

bool StyleRangeMap::has_key_in_range(std::uint64_t start, std::uint64_t end, const std::string& key) const {
  if (!has_style_) return false;
  bool found = false;
  for_each_in(start, end, [&](const Styles& styles, std::uint64_t) {
    found = styles.count(key) != 0;
    return !found;
  });
  return found;
}

bool StyleRangeMap::has_value_in_range(std::uint64_t start, std::uint64_t end, const std::string& key,
                                       const KelmValue& value) const {
  if (!has_style_ || start >= end) return false;
  bool all = true;
  for_each_in(start, end, [&](const Styles& styles, std::uint64_t) {
    auto it = styles.find(key);
    // Only the winning op counts; a lower op with the wanted value does not help.
    all = it != styles.end() && it->second.winner()->value == value;
    return all;
  });
  return all;
}

// Compares leaves, not styles: a range across two segments gives nullopt even if their styles are
// equal.
std::optional<Styles> StyleRangeMap::uniform_styles(std::uint64_t start, std::uint64_t end) const {
  // end == 0 must be caught here, or end - 1 would wrap around.
  if (!has_style_ || end == 0) return std::nullopt;
  auto a = locate(start);
  auto b = locate(end - 1);
  if (!a || !b || a->leaf != b->leaf) return std::nullopt;
  return tree_.get(a->leaf)->styles;
}

std::vector<std::pair<Styles, std::uint64_t>> StyleRangeMap::segments_in_range(std::uint64_t start,
                                                                               std::uint64_t end) const {
  std::vector<std::pair<Styles, std::uint64_t>> out;
  for_each_in(start, end, [&](const Styles& styles, std::uint64_t len) {
    out.emplace_back(styles, len);
    return true;
  });
  return out;
}

}  // namespace kelm
