// Range reads of the rich-text rope: they change nothing and share whole chunks.
#include <algorithm>

#include "kelm/container/richtext/richtext_rope.hpp"
#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

// The number of scalar values that end within the first `offset` units of `kind` of a chunk:
// an offset inside a character resolves to that character's start.
std::uint64_t scalars_before(const TextChunk& c, std::uint64_t offset, IndexKind kind) {
  // Other kinds return the offset untouched, even when it lies past the chunk, so unicode_of and
  // entity_of clamp the result to the chunk's length themselves.
  if (kind != IndexKind::Bytes && kind != IndexKind::Utf16) return offset;
  std::uint64_t units = 0, scalars = 0;
  for (unsigned char b : c.bytes()) {
    if ((b & 0xC0) == 0x80) continue;
    // The lead byte alone gives the width, as continuation bytes were skipped above. For "aé😀" the
    // byte widths are 1, 2, 4 and the UTF-16 widths 1, 1, 2, so byte offset 2 falls inside é and
    // gives 1, while UTF-16 offset 3 falls inside the emoji and gives 2.
    const std::uint64_t bytes = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    const std::uint64_t width = kind == IndexKind::Bytes ? bytes : (bytes == 4 ? 2 : 1);
    if (units + width > offset) break;
    units += width;
    ++scalars;
  }
  return scalars;
}

Counter counter_plus(Counter c, std::uint64_t o) { return saturating_counter_add(c, static_cast<std::int64_t>(o)); }

}  // namespace

// Moves the elements in, in the order given. The style map is left unset, so styled reads report
// no styles until one is put in place.
void RichtextRope::build_from(std::vector<RichtextElement> elems) {
  cache_.clear();
  tree_.clear();
  style_map_.reset();
  for (auto& e : elems) tree_.push_back(std::move(e));
}

// Finds the leaf by measuring in `kind`, then adds the scalar count of all leaves before it to the
// scalar count inside it. Gives 0 when the search finds no leaf.
std::uint64_t RichtextRope::unicode_of(std::uint64_t pos, IndexKind kind) const {
  auto found = tree_.find(pos, [&](const PosCache& c) { return pos_cache_measure(c, kind); }, Bias::Right);
  if (!found) return 0;
  const RichtextElement& e = *tree_.get(found->leaf);
  std::uint64_t before = tree_.prefix(found->leaf, [](const PosCache& c) { return std::uint64_t{c.unicode_len}; });
  if (!e.is_text()) return before;
  return before + std::min<std::uint64_t>(scalars_before(e.text(), found->offset, kind), e.text().unicode_len);
}

// An anchor takes one entity but no text, so several entity indexes can share one text position;
// `bias` settles which of the leaves meeting there is meant.
std::uint64_t RichtextRope::entity_of(std::uint64_t pos, IndexKind kind, Bias bias) const {
  auto found = tree_.find(pos, [&](const PosCache& c) { return pos_cache_measure(c, kind); }, bias);
  if (!found) return 0;
  const RichtextElement& e = *tree_.get(found->leaf);
  std::uint64_t before = entity_start(found->leaf);
  // The offset is already in entities here, so it needs no walk over the chunk's bytes.
  if (kind == IndexKind::Entity) return before + std::min<std::uint64_t>(found->offset, e.entity_len());
  if (!e.is_text()) return before;
  return before + std::min<std::uint64_t>(scalars_before(e.text(), found->offset, kind), e.text().unicode_len);
}

// A zero length returns before the bounds check, so its start is not looked at. Chunks that cross
// an edge of the range, or a change of styles, come out as cut pieces.
std::vector<RichtextElement> RichtextRope::elements_in_range(std::uint64_t start, std::uint64_t len) const {
  std::vector<RichtextElement> out;
  if (len == 0) return out;
  if (start + len > len_entity()) panic("assertion failed: start + len <= self.len_entity()");
  for_each_with_styles(start, start + len, [&](const RichtextElement& e, const Styles&) { out.push_back(e); });
  return out;
}

// Does not check the range; callers must pass start <= end <= len_entity(). If no leaf is found,
// `leaf_` stays empty and next() ends at once.
RichtextStyledIter RichtextRope::styled_iter_from(std::uint64_t start, std::uint64_t end) const {
  RichtextStyledIter it;
  it.rope_ = this;
  it.left_ = end - start;
  if (style_map_) it.runs_ = style_map_->iter_segments(start, end);
  if (auto found = tree_.find(start, [](const PosCache& c) { return std::uint64_t{c.entity_len}; }, Bias::Left)) {
    it.leaf_ = found->leaf;
    it.offset_ = found->offset;
  }
  return it;
}

RichtextStyledIter RichtextRope::iter_range_with_styles(std::uint64_t start, std::uint64_t end) const {
  if (end <= start) panic("assertion failed: end > start");
  if (end > len_entity()) panic("assertion failed: end <= self.len_entity()");
  return styled_iter_from(start, end);
}

// Skips iter_range_with_styles because an empty rope gives the range 0 to 0, which would panic
// there; here it just yields nothing.
RichtextStyledIter RichtextRope::iter_with_styles() const { return styled_iter_from(0, len_entity()); }

std::optional<RichtextStyledIter::Item> RichtextStyledIter::next() {
  // Items point at their styles, so the empty set has to outlive the call.
  static const Styles kNone;
  while (left_ > 0 && leaf_) {
    const RichtextElement& e = *rope_->tree_.get(*leaf_);
    std::uint64_t elen = e.entity_len();
    // The search for the start leans left and may land on the end of a leaf; such a position holds
    // nothing to read, so the walk moves on to the next leaf.
    if (offset_ >= elen) {
      leaf_ = rope_->tree_.next(*leaf_);
      offset_ = 0;
      continue;
    }
    // Without a style map one unbounded run with no styles covers everything.
    if (runs_ && (!run_ || run_->len == 0)) run_ = runs_->next();
    const Styles* styles = run_ ? run_->styles : &kNone;
    // A piece ends at whichever comes first: the end of the leaf, of the range or of the style
    // run. With 8 entities left in the leaf, 5 in the range and 3 in the run, the pieces are 3 and
    // then 2.
    std::uint64_t piece = std::min(elen - offset_, left_);
    if (run_) piece = std::min(piece, run_->len);
    Item item{e, styles};
    // An element taken whole is passed on as it is; only a shorter piece of text is sliced. Offset
    // 2 with a piece of 3 slices 2 to 5.
    if (e.is_text() && piece < elen) {
      item.elem = RichtextElement{e.text().slice(static_cast<std::uint32_t>(offset_), static_cast<std::uint32_t>(offset_ + piece))};
    }
    offset_ += piece;
    left_ -= piece;
    if (run_) run_->len -= piece;
    return item;
  }
  return std::nullopt;
}

// Panics on an empty range as well as on one past the end, so callers rule out the empty case
// first.
void RichtextRope::for_each_with_styles(std::uint64_t start, std::uint64_t end,
                                        const std::function<void(const RichtextElement&, const Styles&)>& f) const {
  RichtextStyledIter it = iter_range_with_styles(start, end);
  while (auto item = it.next()) f(item->elem, *item->styles);
}

std::optional<EntityIdSpan> RichtextRope::id_run_in_one_chunk(std::uint64_t start, std::uint64_t len,
                                                              IndexKind kind) const {
  // Without anchors a code point is an entity; the leaf cache of the last edit then finds the
  // chunk of a backspace or delete without a walk.
  if (kind == IndexKind::Bytes || kind == IndexKind::Utf16 || len_entity() != len_unicode()) return std::nullopt;
  auto found = element_at_entity(start);
  if (!found) return std::nullopt;
  const RichtextElement& e = *tree_.get(found->first.leaf);
  const std::uint64_t offset = found->first.offset;
  // The whole run must lie in this chunk: with 5 scalars, offset 3 and length 2 fit, length 3 does
  // not.
  if (!e.is_text() || offset + len > e.text().unicode_len) return std::nullopt;
  const std::uint64_t entity = found->second + offset;
  // Counters advance by one per scalar, so offset 3 in a chunk whose counter is 10 starts at 13.
  return EntityIdSpan{e.text().id.peer, counter_plus(e.text().id.counter, offset), entity, entity + len};
}

EntityIdSpans RichtextRope::id_spans_in_range(std::uint64_t start, std::uint64_t len, IndexKind kind) const {
  EntityIdSpans out;
  // A range past the end gives no spans, where elements_in_range would panic.
  if (len == 0 || tree_.empty() || start + len > this->len(kind)) return out;
  std::uint64_t from = entity_of(start, kind, Bias::Right);
  std::uint64_t to = entity_of(start + len, kind, Bias::Right);
  if (to <= from) return out;
  std::uint64_t at = from;
  for_each_with_styles(from, to, [&](const RichtextElement& e, const Styles&) {
    if (!e.is_text()) {
      // Anchors have no span but still move the entity index, which leaves a gap between the spans
      // on either side.
      ++at;
      return;
    }
    const TextChunk& c = e.text();
    EntityIdSpan span{c.id.peer, c.id.counter, at, at + c.unicode_len};
    at += c.unicode_len;
    if (!out.empty()) {
      EntityIdSpan& last = out.back();
      // Joins pieces that were split only by a chunk border or a style change. Counter 5 over
      // entities 0 to 3 joins a span with counter 8 at entity 3; after an anchor that span would
      // start at 4 and stay apart.
      if (last.peer == span.peer && last.entity_end == span.entity_start &&
          counter_plus(last.counter, last.entity_end - last.entity_start) == span.counter) {
        last.entity_end = span.entity_end;
        return;
      }
    }
    out.push_back(span);
  });
  return out;
}

base::Result<std::vector<StyledText>, KelmError> RichtextRope::slice_delta(std::uint64_t start, std::uint64_t end,
                                                                           IndexKind kind) const {
  if (end < start) return base::Err(KelmError::end_index_less_than_start_index(start, end));
  std::vector<StyledText> out;
  if (start == end) return out;
  if (tree_.empty()) return base::Err(KelmError::out_of_bound(start, 0, ""));
  // An end past a text that ends in a chunk counts in scalar values (or entities) past that
  // chunk: the piece cannot be cut out of it. Bytes and UTF-16 ends resolve inside the chunk.
  if (kind == IndexKind::Unicode || kind == IndexKind::Event || kind == IndexKind::Entity) {
    const std::uint64_t total = kind == IndexKind::Entity ? len_entity() : len_unicode();
    const RichtextElement& last = *tree_.get(*tree_.last());
    if (end > total && last.is_text()) {
      // Reports the end relative to the last chunk. With a total of 10, a last chunk of 4 and an
      // end of 12, the error says 6 against a length of 4.
      return base::Err(KelmError::out_of_bound(end - (total - last.text().unicode_len), last.text().unicode_len,
                                               "Slice delta out of bound"));
    }
  }
  std::uint64_t from = entity_of(start, kind, Bias::Right);
  std::uint64_t to = entity_of(end, kind, Bias::Left);
  // The start leans right and the end leans left, so the two can meet or cross;
  // for_each_with_styles would panic on that.
  if (to <= from) return out;
  for_each_with_styles(from, to, [&](const RichtextElement& e, const Styles& styles) {
    if (!e.is_text()) return;
    // Neighbours with equal styles become one segment, even across chunk borders and skipped
    // anchors.
    if (!out.empty() && out.back().styles == styles) {
      out.back().text.append(e.text().bytes());
    } else {
      out.push_back(StyledText{std::string(e.text().bytes()), styles});
    }
  });
  return out;
}

}  // namespace kelm
