/*
 * Edits and queries work by turning a caller's position into entity units and then into a leaf
 * with an offset inside it. Typed text first gets a place among the anchors at its position, then
 * is spliced into the tree, joining a neighbouring chunk where it can. Lengths added to or taken
 * from the tree are applied to the style map too when it exists, since both use the same entity
 * positions. The leaf cache holds only while its leaf keeps its start, so an edit either names the
 * right leaf again or clears the cache.
 */
#include "kelm/container/richtext/richtext_rope.hpp"

#include <algorithm>
#include <string>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

auto unicode_measure = [](const PosCache& c) { return std::uint64_t{c.unicode_len}; };
auto entity_measure = [](const PosCache& c) { return std::uint64_t{c.entity_len}; };

// Null and false switch a mark off; other values count as active, including zero and the empty
// string.
bool style_active(const KelmValue& v) { return !v.is_null() && !(v.is_bool() && !v.as_bool()); }

}  // namespace

std::uint64_t pos_cache_measure(const PosCache& c, IndexKind kind) {
  switch (kind) {
    case IndexKind::Bytes: return c.bytes;
    case IndexKind::Utf16: return c.utf16_len;
    case IndexKind::Entity: return c.entity_len;
    case IndexKind::Unicode:
    case IndexKind::Event: return c.unicode_len;
  }
  return c.unicode_len;
}

std::uint64_t RichtextRope::len(IndexKind kind) const { return pos_cache_measure(tree_.total(), kind); }

// Tells whether typed text stops in front of this anchor. An End with kExpandAfter stops it, so
// the text joins the mark. A Start stops it unless the mark is active and has kExpandBefore, in
// which case the text passes the Start and also lands inside.
bool RichtextRope::keeps_text_left(const StyleAnchor& a) {
  if (a.anchor_type == AnchorType::Start) {
    return !style_active(a.style->value) || !(a.style->info & kExpandBefore);
  }
  return (a.style->info & kExpandAfter) != 0;
}

std::uint64_t RichtextRope::entity_start(Leaf leaf) const { return tree_.prefix(leaf, entity_measure); }

// Creating the map changes what style_map() returns from null to a map, even if nothing is
// annotated afterwards.
StyleRangeMap& RichtextRope::style_map_get_or_init() {
  cache_.clear();
  if (!style_map_) style_map_.emplace();
  return *style_map_;
}

// An empty result means only that the cache cannot answer and the caller must walk the tree; it
// does not mean that pos is out of range.
std::optional<FoundLeaf> RichtextRope::cached_cursor(std::uint64_t pos, IndexKind kind) const {
  if (!cache_.leaf || !tree_.contains(*cache_.leaf)) return std::nullopt;
  Leaf leaf = *cache_.leaf;
  std::uint64_t& start = cache_.start[static_cast<std::size_t>(kind)];
  // Starts are worked out once per unit on demand. The cache is mutable, so this const read stores
  // the result for the next call.
  if (start == LeafPositionCache::kUnknown) {
    start = tree_.prefix(leaf, [&](const PosCache& c) { return pos_cache_measure(c, kind); });
  }
  if (pos < start) return std::nullopt;
  if (pos == start) return FoundLeaf{leaf, 0, true};
  const RichtextElement& e = *tree_.get(leaf);
  std::uint64_t d = pos - start;
  std::uint64_t len = pos_cache_measure(Traits::measure(e), kind);
  if (d > len) return std::nullopt;
  // A position at the element's end is reported on this leaf, not as offset 0 of the next. Callers
  // that want the element holding pos must step on themselves.
  if (d == len) return FoundLeaf{leaf, e.entity_len(), true};
  if (kind != IndexKind::Bytes && kind != IndexKind::Utf16) return FoundLeaf{leaf, d, true};
  // A byte or UTF-16 offset answers only on a character boundary.
  std::uint64_t units = 0, scalars = 0;
  // An anchor measures zero bytes and zero UTF-16 units, so an offset strictly inside an element
  // here implies text. For "aéb", byte 3 passes a (1) and é (2) and answers scalar offset 2, while
  // byte 2 is overshot and gives nothing.
  for (unsigned char b : e.text().bytes()) {
    if ((b & 0xC0) == 0x80) continue;
    if (units == d) return FoundLeaf{leaf, scalars, true};
    if (units > d) return std::nullopt;
    units += kind == IndexKind::Utf16 ? (b >= 0xF0 ? 2 : 1) : (b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4);
    ++scalars;
  }
  // Reached when the offset falls inside the last character, such as byte 2 of "aé".
  return std::nullopt;
}

// The cursor must come from cached_cursor, because the entity start read and stored below belongs
// to the cached leaf. An empty result sends the caller to the full scan over the anchors.
std::optional<std::uint64_t> RichtextRope::entity_at_plain_cursor(const FoundLeaf& at) const {
  const RichtextElement& e = *tree_.get(at.leaf);
  if (!e.is_text() || e.text().unicode_len == 0) return std::nullopt;
  std::uint64_t len = e.text().unicode_len;
  bool plain = at.offset > 0 && at.offset < len;
  if (at.offset == 0) {
    auto prev = tree_.prev(at.leaf);
    // With an anchor just before, the text might belong in front of it, and only the scan from the
    // preceding character can decide that.
    plain = !prev || tree_.get(*prev)->is_text();
  } else if (at.offset == len) {
    auto next = tree_.next(at.leaf);
    // An anchor that keeps text on its left is as good as no anchor: the scan would stop at once
    // and give this same position.
    plain = !next || tree_.get(*next)->is_text() || keeps_text_left(tree_.get(*next)->anchor());
  }
  if (!plain) return std::nullopt;
  std::uint64_t& start = cache_.start[static_cast<std::size_t>(IndexKind::Entity)];
  if (start == LeafPositionCache::kUnknown) start = entity_start(at.leaf);
  return start + at.offset;
}

// Finds the character or element before pos, then walks the anchors behind it until one keeps the
// text on its left or text begins. With Start a b End and Unicode position 2, the walk starts at
// entity 3. It answers 3 if End has kExpandAfter, else it steps over End and answers 4.
std::uint64_t RichtextRope::entity_index_for_text_insert(std::uint64_t pos, IndexKind kind) const {
  if (tree_.empty()) return 0;
  if (auto at = cached_cursor(pos, kind)) {
    if (auto entity = entity_at_plain_cursor(*at)) return *entity;
  }
  if (kind == IndexKind::Bytes || kind == IndexKind::Utf16) pos = unicode_of(pos, kind);
  std::optional<Leaf> run;
  std::uint64_t entity = 0;
  // Nothing precedes position 0, so the scan starts at the very first leaf, with entity 0.
  if (pos == 0) {
    Leaf first = *tree_.first();
    if (tree_.get(first)->is_text()) return 0;
    run = first;
  } else if (kind == IndexKind::Entity) {
    auto found = tree_.find(pos - 1, entity_measure, Bias::Left);
    if (!found || !found->inside) return len_entity();
    const RichtextElement& before = *tree_.get(found->leaf);
    entity = pos;
    if (before.is_text() && found->offset + 1 < before.text().unicode_len) return entity;
    run = tree_.next(found->leaf);
    if (!run || tree_.get(*run)->is_text()) return entity;
  } else {
    // Searching for the character before pos, not pos itself, ends on a text leaf with every
    // anchor at the boundary still ahead, ready for the scan.
    auto found = tree_.find(pos - 1, unicode_measure, Bias::Left);
    if (!found || !found->inside) return len_entity();
    const TextChunk& c = tree_.get(found->leaf)->text();
    std::uint64_t after = found->offset + 1;
    entity = entity_start(found->leaf) + after;
    if (after < c.unicode_len) return entity;
    run = tree_.next(found->leaf);
    if (!run || tree_.get(*run)->is_text()) return entity;
  }
  for (; run && !tree_.get(*run)->is_text(); run = tree_.next(*run)) {
    if (keeps_text_left(tree_.get(*run)->anchor())) return entity;
    ++entity;
  }
  return entity;
}

EntityRangeWithStyles RichtextRope::entity_range_with_styles(std::uint64_t start, std::uint64_t end,
                                                             IndexKind kind) const {
  EntityRangeWithStyles out;
  if (tree_.empty()) return out;
  out.entity_start = entity_index_for_text_insert(start, kind);
  out.entity_end = entity_index_for_text_insert(end, kind);
  if (style_map_ && style_map_->has_style()) out.styles = style_map_->uniform_styles(out.entity_start, out.entity_end);
  return out;
}

std::vector<StyledEntityRange> RichtextRope::annotate_for_mark(std::uint64_t start, std::uint64_t end,
                                                               const SharedStyleOp& style) {
  StyleRangeMap& map = style_map_get_or_init();
  map.annotate(start, end, style);
  std::vector<StyledEntityRange> out;
  std::uint64_t at = start;
  // Segments come with lengths only; adding them up from start gives absolute entity ranges.
  for (auto& [styles, len] : map.segments_in_range(start, end)) {
    out.push_back(StyledEntityRange{std::move(styles), at, at + len});
    at += len;
  }
  // The segments have to reach end exactly. An empty list or a last segment that ends elsewhere
  // panics, so callers never get a partial report.
  if (out.empty() || out.back().end != end) panic(kUnwrapNone);
  return out;
}

std::pair<Leaf, std::uint32_t> RichtextRope::insert_chunk_at(FoundLeaf at, const TextChunk& chunk) {
  // A cursor at a leaf's start is restated as the end of the leaf before it, so appending to that
  // neighbour is tried first. Offset 0 is left over when there is no leaf before.
  if (at.offset == 0) {
    if (auto prev = tree_.prev(at.leaf)) at = FoundLeaf{*prev, tree_.get(*prev)->entity_len(), true};
  }
  const RichtextElement& here = *tree_.get(at.leaf);
  std::uint32_t len = here.entity_len();
  if (here.is_text() && at.offset == len && here.text().can_merge(chunk)) {
    // Taken before the merge: adding "de" to a leaf holding "abc" returns offset 3, where the new
    // text begins in the joined leaf.
    auto placed_at = static_cast<std::uint32_t>(at.offset);
    tree_.update(at.leaf, [&](RichtextElement& e) { e.text().merge_right(chunk); });
    // A chunk put back between its neighbours closes the gap on both sides.
    if (auto next = tree_.next(at.leaf); next && tree_.get(*next)->is_text() &&
                                        tree_.get(at.leaf)->text().can_merge(tree_.get(*next)->text())) {
      // The neighbour is copied out first because removing its leaf ends the life of the element
      // that is about to be merged.
      TextChunk following = tree_.get(*next)->text();
      tree_.remove(*next);
      tree_.update(at.leaf, [&](RichtextElement& e) { e.text().merge_right(following); });
    }
    return {at.leaf, placed_at};
  }
  if (here.is_text() && at.offset == 0 && chunk.can_merge(here.text())) {
    tree_.update(at.leaf, [&](RichtextElement& e) { e.text().merge_left(chunk); });
    return {at.leaf, 0};
  }
  if (at.offset == 0) return {tree_.insert_before(at.leaf, RichtextElement{chunk}), 0};
  if (at.offset >= len) {
    if (at.offset > len) panic(kUnreachable);
    Leaf placed = tree_.insert_after(at.leaf, RichtextElement{chunk});
    if (auto next = tree_.next(placed); next && tree_.get(*next)->is_text() &&
                                        chunk.can_merge(tree_.get(*next)->text())) {
      TextChunk following = tree_.get(*next)->text();
      tree_.remove(*next);
      tree_.update(placed, [&](RichtextElement& e) { e.text().merge_right(following); });
    }
    return {placed, 0};
  }
  if (!here.is_text()) panic(kUnreachable);  // an anchor is never split
  TextChunk tail;
  // The head keeps its leaf, and the chunk and then the tail are placed behind it. "X" at offset 2
  // of "hello" leaves the leaves "he", "X" and "llo".
  tree_.update(at.leaf, [&](RichtextElement& e) { tail = e.text().split(static_cast<std::uint32_t>(at.offset)); });
  Leaf placed = tree_.insert_after(at.leaf, RichtextElement{chunk});
  tree_.insert_after(placed, RichtextElement{std::move(tail)});
  return {placed, 0};
}

void RichtextRope::insert_at_entity_index(std::uint64_t entity_pos, const TextChunk& chunk) {
  // An empty chunk returns before the bounds check, so it is a no-op at whatever position is
  // given, and no empty leaf is made.
  if (chunk.unicode_len == 0) return;
  if (entity_pos > len_entity()) panic("assertion failed: pos <= self.len_entity()");
  if (style_map_) style_map_->insert(entity_pos, chunk.unicode_len);
  std::optional<FoundLeaf> found = cached_cursor(entity_pos, IndexKind::Entity);
  if (!found) found = tree_.find(entity_pos, entity_measure, Bias::Left);
  if (!found) {
    cache_.remember(tree_.push_back(RichtextElement{chunk}), 0);
    return;
  }
  auto [leaf, offset] = insert_chunk_at(*found, chunk);
  // Subtracting the chunk's offset gives the leaf's start: text placed at entity 7 with offset 3
  // lies in a leaf that starts at 4. Growing that leaf does not move its start, so starts already
  // known for it in other units stay valid.
  cache_.remember(leaf, entity_pos - offset);
}

std::pair<std::uint64_t, Styles> RichtextRope::insert_elem_at_entity_index(std::uint64_t entity_pos,
                                                                           RichtextElement elem) {
  cache_.clear();
  if (entity_pos > len_entity()) panic("assertion failed: pos <= self.len_entity()");
  // Read before the element goes in, so it is the position at which the element appears to event
  // consumers.
  std::uint64_t event = event_index_of_entity(entity_pos);
  Styles styles;
  if (style_map_) {
    style_map_->insert(entity_pos, elem.entity_len());
    // Asked after the map has grown, so this is the style set the map gives to the first unit of
    // the new element.
    if (auto seg = style_map_->uniform_styles(entity_pos, entity_pos + 1)) styles = std::move(*seg);
  }
  auto found = tree_.find(entity_pos, entity_measure, Bias::Left);
  if (!found) {
    tree_.push_back(std::move(elem));
  } else if (elem.is_text()) {
    insert_chunk_at(*found, elem.text());
  } else {
    const RichtextElement& here = *tree_.get(found->leaf);
    if (found->offset == 0) {
      tree_.insert_before(found->leaf, std::move(elem));
    } else if (found->offset >= here.entity_len()) {
      tree_.insert_after(found->leaf, std::move(elem));
    } else {
      // An anchor is one unit long, so an offset strictly inside an element can only be in text,
      // which is split to let the new anchor between its halves.
      TextChunk tail;
      tree_.update(found->leaf,
                   [&](RichtextElement& e) { tail = e.text().split(static_cast<std::uint32_t>(found->offset)); });
      Leaf anchor = tree_.insert_after(found->leaf, std::move(elem));
      tree_.insert_after(anchor, RichtextElement{std::move(tail)});
    }
  }
  return {event, std::move(styles)};
}

void RichtextRope::mark_range(std::uint64_t start, std::uint64_t end, const SharedStyleOp& style) {
  cache_.clear();
  if (tree_.empty()) panic("Cannot mark an empty tree");
  if (start > end || end > len_entity()) panic("assertion failed: start <= end && end <= self.len_entity()");
  bool had_map = style_map_.has_value();
  if (!had_map) style_map_.emplace();
  // End goes in first because inserting Start would shift the end position by one. Marking 0 to 5
  // of "hello" puts End at 5 and Start at 0, making 7 entities, and the style then covers [0, 7),
  // both anchors included.
  insert_elem_at_entity_index(end, RichtextElement{StyleAnchor{style, AnchorType::End}});
  insert_elem_at_entity_index(start, RichtextElement{StyleAnchor{style, AnchorType::Start}});
  style_map_->annotate(start, end + 2, style);
}

std::uint64_t RichtextRope::event_index_of_entity(std::uint64_t entity_pos) const {
  auto found = tree_.find(entity_pos, entity_measure, Bias::Left);
  if (!found) return 0;
  std::uint64_t before = tree_.prefix(found->leaf, unicode_measure);
  const RichtextElement& e = *tree_.get(found->leaf);
  // An anchor adds no event length, so positions on either side of it convert alike. In Start a b
  // End, entity 2 gives event 1, and both 3 and 4 give event 2.
  return before + (e.is_text() ? std::min<std::uint64_t>(found->offset, e.text().unicode_len) : 0);
}

// Event and Unicode positions come back unchanged and without a range check, except that an empty
// rope answers 0 for everything.
std::uint64_t RichtextRope::index_convert(std::uint64_t pos, IndexKind kind) const {
  if (tree_.empty()) return 0;
  if (kind == IndexKind::Event || kind == IndexKind::Unicode) return pos;
  if (kind == IndexKind::Entity) return event_index_of_entity(pos);
  return unicode_of(pos, kind);
}

// One memo serves one rope that is not edited between calls, since the stored indexes and element
// length are not refreshed. Equal positions repeat the last answer, and a smaller one panics.
std::uint64_t RichtextRope::entity_index(EntityIndexMemo& memo, std::uint64_t entity_pos) const {
  if (memo.leaf) {
    if (entity_pos == memo.entity_index) return memo.event_index;
    if (entity_pos < memo.entity_index) panic("assertion failed: entity_index > last.entity_index");
    std::uint64_t offset = entity_pos - memo.entity_index + memo.offset;
    if (offset < memo.elem_len && tree_.contains(*memo.leaf)) {
      const RichtextElement& e = *tree_.get(*memo.leaf);
      // Inside a text leaf, event and entity positions advance together: from entity 4 and event
      // 3, entity 6 gives event 5 if the leaf reaches that far.
      std::uint64_t event = memo.event_index + (e.is_text() ? offset - memo.offset : 0);
      memo.offset = offset;
      memo.entity_index = entity_pos;
      memo.event_index = event;
      return event;
    }
  }
  std::uint64_t event = event_index_of_entity(entity_pos);
  if (auto found = tree_.find(entity_pos, entity_measure, Bias::Left)) {
    memo = EntityIndexMemo{found->leaf, found->offset, entity_pos, event, tree_.get(found->leaf)->entity_len()};
  }
  return event;
}

DrainInfo RichtextRope::drain_by_entity_index(std::uint64_t pos, std::uint64_t len,
                                              const std::function<void(const RichtextElement&)>& removed) {
  const DiagnosticSpan span("kelm_internal::container::richtext::richtext_state", "drain_by_entity_index",
                            DiagnosticLevel::Info, [&] {
                              return DiagnosticFields{{"pos", std::to_string(pos)}, {"len", std::to_string(len)}};
                            });
  if (pos + len > len_entity()) {
    panic("pos: " + std::to_string(pos) + ", len: " + std::to_string(len) + ", self.len(): " +
          std::to_string(len_entity()));
  }
  cache_.clear();
  DrainInfo info;
  info.event_start = event_index_of_entity(pos);
  if (len == 0) {
    info.event_end = info.event_start;
    return info;
  }
  // Counts in positions from before the removal. The tree shrinks during the loop, but the style
  // map is cut only afterwards, so lookups in it still need the old positions.
  std::uint64_t s = pos;
  std::uint64_t removed_event = 0;
  bool end_removed = false;
  std::optional<std::uint64_t> smallest_style_start;
  auto found = tree_.find(pos, entity_measure, Bias::Left);
  std::optional<Leaf> leaf = found->leaf;
  std::uint64_t offset = found->offset;
  std::uint64_t left = len;
  while (left > 0) {
    if (!leaf) panic(kUnwrapNone);
    // The successor is fetched and the element copied before any change, because the leaf may be
    // gone by the time they are used.
    std::optional<Leaf> next = tree_.next(*leaf);
    RichtextElement elem = *tree_.get(*leaf);
    std::uint64_t elen = elem.entity_len();
    // The search may answer with the end of the preceding element; nothing of that element is
    // taken and the walk moves on.
    if (offset >= elen) {
      leaf = next;
      offset = 0;
      continue;
    }
    std::uint64_t take = std::min<std::uint64_t>(left, elen - offset);
    if (!elem.is_text()) {
      // Losing the End anchor takes the style off its whole run, including text before pos that
      // stays. The earliest run start is kept so the report covers every such mark.
      if (elem.anchor().anchor_type == AnchorType::End) {
        end_removed = true;
        if (style_map_) {
          std::uint64_t from = style_map_->remove_style_run(*elem.anchor().style, s);
          smallest_style_start = std::min(smallest_style_start.value_or(from), from);
        }
      }
      if (removed) removed(elem);
      tree_.remove(*leaf);
    } else {
      auto a = static_cast<std::uint32_t>(offset), b = static_cast<std::uint32_t>(offset + take);
      if (removed) removed(RichtextElement{elem.text().slice(a, b)});
      removed_event += take;
      const TextChunk& c = elem.text();
      if (a == 0 && b == c.unicode_len) {
        tree_.remove(*leaf);
      } else if (a == 0) {
        tree_.update(*leaf, [&](RichtextElement& e) { e.text() = e.text().slice(b, e.text().unicode_len); });
      } else if (b == c.unicode_len) {
        tree_.update(*leaf, [&](RichtextElement& e) { e.text().split(a); });
      } else {
        TextChunk tail;
        tree_.update(*leaf, [&](RichtextElement& e) {
          tail = e.text().split(a);
          // The middle is dropped by splitting twice: removing [1, 4) of "hello" splits off
          // "ello", keeps "h" in the leaf and cuts the rest to "o".
          tail = tail.slice(b - a, tail.unicode_len);
        });
        put_tail_after(*leaf, std::move(tail));
      }
    }
    s += take;
    left -= take;
    leaf = next;
    offset = 0;
  }
  info.event_end = info.event_start + removed_event;
  if (style_map_) style_map_->remove(pos, pos + len);
  // Only text in front of the cut can have changed style and still be there. If entities 6 to 8 go
  // with the End of a mark that began at 2, the range reported is [2, 6); a mark that began inside
  // the cut reports nothing.
  if (end_removed && smallest_style_start && *smallest_style_start < pos) {
    info.affected_entity_range = std::make_pair(*smallest_style_start, pos);
    std::uint64_t a = *smallest_style_start == 0 ? 0 : event_index_of_entity(*smallest_style_start);
    info.affected_event_range = std::make_pair(a, event_index_of_entity(pos));
  }
  return info;
}

// Gives nothing at or past the rope's end. A hit makes its leaf the cached one, so edits next to
// it skip the walk.
std::optional<std::pair<FoundLeaf, std::uint64_t>> RichtextRope::element_at_entity(std::uint64_t pos) const {
  std::optional<FoundLeaf> at = cached_cursor(pos, IndexKind::Entity);
  std::uint64_t start = 0;
  if (at) {
    start = pos - at->offset;
    if (at->offset >= tree_.get(at->leaf)->entity_len()) {
      // At the cached element's end: pos starts the element after it.
      std::optional<Leaf> next = tree_.next(at->leaf);
      if (!next) return std::nullopt;
      at = FoundLeaf{*next, 0, true};
      start = pos;
    }
  } else {
    at = tree_.find(pos, entity_measure, Bias::Left);
    if (!at || !at->inside || at->offset >= tree_.get(at->leaf)->entity_len()) return std::nullopt;
    start = pos - at->offset;
  }
  cache_.remember(at->leaf, start);
  return std::make_pair(*at, start);
}

std::optional<IdFull> RichtextRope::id_at_entity(std::uint64_t pos) const {
  auto found = element_at_entity(pos);
  if (!found) return std::nullopt;
  const RichtextElement& e = *tree_.get(found->first.leaf);
  if (!e.is_text()) return std::nullopt;
  auto offset = static_cast<std::int64_t>(found->first.offset);
  const IdFull& id = e.text().id;
  // A chunk has one id for its first character and the others follow in step: with lamport 10 and
  // counter 4, offset 2 gives 12 and 6.
  return IdFull{id.peer, static_cast<Lamport>(id.lamport + offset), saturating_counter_add(id.counter, offset)};
}

void RichtextRope::put_tail_after(Leaf head, TextChunk tail) {
  if (auto next = tree_.next(head); next && tree_.same_parent(head, *next)) {
    const RichtextElement& after = *tree_.get(*next);
    if (after.is_text() && tail.can_merge(after.text())) {
      tree_.update(*next, [&](RichtextElement& e) { e.text().merge_left(tail); });
      return;
    }
  }
  tree_.insert_after(head, RichtextElement{std::move(tail)});
}

void RichtextRope::remove_entities(std::uint64_t pos, std::uint64_t len) {
  if (len == 0) return;
  auto found = element_at_entity(pos);
  const RichtextElement* e = found ? tree_.get(found->first.leaf) : nullptr;
  // Anchors and ranges that leave the chunk need the full drain, because removing an End anchor
  // also changes style runs. Inside one chunk, shortening the map is enough.
  if (!e || !e->is_text() || found->first.offset + len > e->text().unicode_len) {
    drain_by_entity_index(pos, len);
    return;
  }
  auto [at, start] = *found;
  auto a = static_cast<std::uint32_t>(at.offset), b = static_cast<std::uint32_t>(at.offset + len);
  std::uint32_t chunk_len = e->text().unicode_len;
  if (style_map_) style_map_->remove(pos, pos + len);
  if (a == 0 && b == chunk_len) {
    tree_.remove(at.leaf);
    // The cached leaf no longer exists, and no other leaf's start is known here.
    cache_.clear();
    return;
  }
  // The leaf keeps its start in every unit: only its own length changes.
  if (a == 0) {
    tree_.update(at.leaf, [&](RichtextElement& el) { el.text() = el.text().slice(b, chunk_len); });
  } else if (b == chunk_len) {
    tree_.update(at.leaf, [&](RichtextElement& el) { el.text().split(a); });
  } else {
    TextChunk tail;
    tree_.update(at.leaf, [&](RichtextElement& el) {
      tail = el.text().split(a);
      tail = tail.slice(b - a, tail.unicode_len);
    });
    put_tail_after(at.leaf, std::move(tail));
  }
  cache_.remember(at.leaf, start);
}

void RichtextRope::insert(std::uint64_t unicode_pos, const TextChunk& chunk) {
  if (unicode_pos > len_unicode()) panic("assertion failed: pos <= self.len_unicode()");
  insert_at_entity_index(entity_index_for_text_insert(unicode_pos, IndexKind::Unicode), chunk);
}

void RichtextRope::remove(std::uint64_t unicode_pos, std::uint64_t count) {
  if (count == 0) return;
  if (unicode_pos + count > len_unicode()) panic("assertion failed: end <= self.len_unicode()");
  auto entity_of = [&](std::uint64_t u) {
    auto found = tree_.find(u, unicode_measure, Bias::Left);
    return entity_start(found->leaf) + found->offset;
  };
  std::uint64_t start = entity_of(unicode_pos);
  // Uses the last removed character plus one, not the position after the range, so anchors behind
  // the range stay. In Start a b End, removing both characters drains entities [1, 3) and leaves
  // the two anchors.
  std::uint64_t end = entity_of(unicode_pos + count - 1) + 1;
  drain_by_entity_index(start, end - start);
}

std::uint64_t RichtextRope::index_of(std::uint64_t unicode_pos, IndexKind kind) const {
  auto found = tree_.find(unicode_pos, unicode_measure, Bias::Right);
  if (!found) return 0;
  const RichtextElement& e = *tree_.get(found->leaf);
  auto offset = static_cast<std::uint32_t>(found->offset);
  std::uint64_t before = tree_.prefix(found->leaf, [&](const PosCache& p) { return pos_cache_measure(p, kind); });
  if (offset == 0 || !e.is_text()) return before;
  const TextChunk& c = e.text();
  if (kind == IndexKind::Bytes || kind == IndexKind::Utf16) {
    // Bytes and UTF-16 units vary per character, so the part of the chunk before the position is
    // cut out and measured: offset 1 in "éa" adds 2 bytes but 1 UTF-16 unit.
    PosCache head = Traits::measure(RichtextElement{offset == c.unicode_len ? c : c.slice(0, offset)});
    return before + pos_cache_measure(head, kind);
  }
  // Within text the remaining kinds count one per scalar value, so the offset carries over
  // directly.
  return before + offset;
}

std::string RichtextRope::to_string() const {
  std::string out;
  out.reserve(tree_.total().bytes);
  tree_.for_each([&](Leaf, const RichtextElement& e) {
    if (e.is_text()) out.append(e.text().bytes());
  });
  return out;
}

}  // namespace kelm
