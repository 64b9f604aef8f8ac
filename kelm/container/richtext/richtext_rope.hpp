// The body of a text container: an ordered rope of text chunks and style anchors on the shared
// B-tree, caching per subtree the lengths in Unicode scalar values, bytes, UTF-16 code units and
// entity units (one per scalar value and one per anchor), with the style range map beside it.
// A mark is two anchors around its range plus a run in the style map.
//
//   kelm::AppendOnlyBytes buffer;
//   kelm::RichtextRope rope;
//   auto [s, e] = buffer.append("hello");
//   rope.insert(0, kelm::TextChunk::make(buffer, s, e, kelm::IdFull{1, 0, 0}));
//   rope.mark_range(0, 5, bold);   // Start h e l l o End
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "base/result.hpp"

#include "kelm/btree/btree.hpp"
#include "kelm/container/richtext/anchor_type.hpp"
#include "kelm/container/richtext/style_range_map.hpp"
#include "kelm/container/richtext/text_chunk.hpp"
#include "kelm/core/kelm_error.hpp"

namespace kelm {

struct PosCache {
  std::uint32_t unicode_len = 0;
  std::uint32_t bytes = 0;
  std::uint32_t utf16_len = 0;
  std::uint32_t entity_len = 0;
  PosCache& operator+=(const PosCache& o) {
    unicode_len += o.unicode_len;
    bytes += o.bytes;
    utf16_len += o.utf16_len;
    entity_len += o.entity_len;
    return *this;
  }
  // Takes back a part this sum holds (an element's old lengths when it changes).
  PosCache& operator-=(const PosCache& o) {
    unicode_len -= o.unicode_len;
    bytes -= o.bytes;
    utf16_len -= o.utf16_len;
    entity_len -= o.entity_len;
    return *this;
  }
  friend bool operator==(const PosCache&, const PosCache&) = default;
};

// One of the cached lengths (Event counts Unicode scalar values).
std::uint64_t pos_cache_measure(const PosCache& c, IndexKind kind);

struct StyleAnchor {
  SharedStyleOp style;
  AnchorType anchor_type;
};

// Style info bits the rope reads.
inline constexpr std::uint8_t kExpandBefore = 0x02;
inline constexpr std::uint8_t kExpandAfter = 0x04;

struct RichtextElement {
  std::variant<TextChunk, StyleAnchor> v;

  bool is_text() const { return v.index() == 0; }
  const TextChunk& text() const { return std::get<0>(v); }
  TextChunk& text() { return std::get<0>(v); }
  const StyleAnchor& anchor() const { return std::get<1>(v); }
  std::uint32_t entity_len() const { return is_text() ? text().unicode_len : 1; }
};

struct DrainInfo {
  std::uint64_t event_start = 0;
  std::uint64_t event_end = 0;
  // The entity and event ranges whose styles changed because a mark's end anchor went while its
  // start stayed before the removed range.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> affected_entity_range;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> affected_event_range;
};

// An identifier run of a range: text typed in one go, found by entity position.
struct EntityIdSpan {
  PeerID peer = 0;
  Counter counter = 0;
  std::uint64_t entity_start = 0;
  std::uint64_t entity_end = 0;
  friend bool operator==(const EntityIdSpan&, const EntityIdSpan&) = default;
};
// The runs of a range: a delete meets one or two, kept without an allocation.
using EntityIdSpans = boost::container::small_vector<EntityIdSpan, 2>;

// An entity range found by the placement rule at both ends, with the styles that cover all of
// it when one style segment does.
struct EntityRangeWithStyles {
  std::uint64_t entity_start = 0;
  std::uint64_t entity_end = 0;
  std::optional<Styles> styles;
};

// One segment of a range after a mark was added: its styles and entity range.
struct StyledEntityRange {
  Styles styles;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Remembers the last entity-to-event conversion so increasing positions convert cheaply.
struct EntityIndexMemo {
  std::optional<Leaf> leaf;
  std::uint64_t offset = 0;
  std::uint64_t entity_index = 0;
  std::uint64_t event_index = 0;
  std::uint64_t elem_len = 0;
};

// A styled run of text.
struct StyledText {
  std::string text;
  Styles styles;
};

class RichtextRope;

// The last leaf an edit used and that leaf's start in each unit (computed when first asked), so
// typing in one place finds its position without a walk. A copy starts empty: a leaf handle
// names a leaf of one tree only.
class LeafPositionCache {
 public:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  LeafPositionCache() = default;
  LeafPositionCache(const LeafPositionCache&) {}
  LeafPositionCache& operator=(const LeafPositionCache&) {
    clear();
    return *this;
  }
  LeafPositionCache(LeafPositionCache&&) noexcept = default;
  LeafPositionCache& operator=(LeafPositionCache&&) noexcept = default;

  void clear() { leaf.reset(); }
  // Names `at` with its entity start; the other starts stay only when it was already named.
  void remember(Leaf at, std::uint64_t entity_start) {
    if (leaf != at) start.fill(kUnknown);
    leaf = at;
    start[static_cast<std::size_t>(IndexKind::Entity)] = entity_start;
  }

  std::optional<Leaf> leaf;
  std::array<std::uint64_t, 5> start{kUnknown, kUnknown, kUnknown, kUnknown, kUnknown};
};

// The element pieces of a rope range, one at a time, each with the styles of the style run it
// lies in (text is cut at run boundaries; anchors are whole). The rope must not change while
// the iterator is in use.
class RichtextStyledIter {
 public:
  struct Item {
    RichtextElement elem;
    const Styles* styles;
  };
  std::optional<Item> next();

 private:
  friend class RichtextRope;
  const RichtextRope* rope_ = nullptr;
  std::optional<Leaf> leaf_;
  std::uint64_t offset_ = 0;  // entity offset inside the current leaf's element
  std::uint64_t left_ = 0;    // entity units still to hand out
  std::optional<StyleRangeMap::SegmentIter> runs_;
  std::optional<StyleRangeMap::SegmentIter::Run> run_;  // what is left of the current run
};

class RichtextRope {
 public:
  struct Traits {
    using Agg = PosCache;
    static Agg measure(const RichtextElement& e) {
      if (!e.is_text()) return {0, 0, 0, 1};
      const TextChunk& c = e.text();
      return {c.unicode_len, c.byte_len(), c.utf16_len, c.unicode_len};
    }
  };
  using Tree = BTree<RichtextElement, Traits>;

  std::uint64_t len(IndexKind kind) const;
  std::uint64_t len_unicode() const { return tree_.total().unicode_len; }
  std::uint64_t len_entity() const { return tree_.total().entity_len; }
  bool empty() const { return tree_.empty(); }
  std::size_t chunk_count() const { return tree_.size(); }

  // Where text typed at a position lands among the anchors there (a Bytes or Utf16 position
  // inside a character counts as that character's start; in Entity units the scan starts after
  // the element before the position).
  std::uint64_t entity_index_for_text_insert(std::uint64_t pos, IndexKind kind) const;
  EntityRangeWithStyles entity_range_with_styles(std::uint64_t start, std::uint64_t end, IndexKind kind) const;
  // Adds a mark's style to the style map over [start, end) (its anchors are already in place)
  // and returns the segments of the range afterwards.
  std::vector<StyledEntityRange> annotate_for_mark(std::uint64_t start, std::uint64_t end, const SharedStyleOp& style);
  void insert_at_entity_index(std::uint64_t entity_pos, const TextChunk& chunk);
  // Returns the Event position of the place and the styles the style map gives the element.
  std::pair<std::uint64_t, Styles> insert_elem_at_entity_index(std::uint64_t entity_pos, RichtextElement elem);
  void mark_range(std::uint64_t start, std::uint64_t end, const SharedStyleOp& style);
  DrainInfo drain_by_entity_index(std::uint64_t pos, std::uint64_t len,
                                  const std::function<void(const RichtextElement&)>& removed = nullptr);
  // Removes [pos, pos + len) in entity units, as drain_by_entity_index without its report; a
  // range inside one text chunk (typing's backspace and delete) is cut where the leaf cache points.
  void remove_entities(std::uint64_t pos, std::uint64_t len);
  // The id of the character at an entity position; nothing at an anchor or past the end.
  std::optional<IdFull> id_at_entity(std::uint64_t pos) const;

  // Typing and deleting by Unicode position (the placement rule decides among anchors).
  void insert(std::uint64_t unicode_pos, const TextChunk& chunk);
  void remove(std::uint64_t unicode_pos, std::uint64_t count);

  std::uint64_t index_of(std::uint64_t unicode_pos, IndexKind kind) const;
  std::uint64_t event_index_of_entity(std::uint64_t entity_pos) const;
  // The Event position of a position in `kind` (0 on an empty rope).
  std::uint64_t index_convert(std::uint64_t pos, IndexKind kind) const;
  // The cursor at a position when the leaf position cache can answer it without a walk.
  std::optional<FoundLeaf> cached_cursor(std::uint64_t pos, IndexKind kind) const;
  // event_index_of_entity for strictly increasing positions, reusing the last leaf.
  std::uint64_t entity_index(EntityIndexMemo& memo, std::uint64_t entity_pos) const;
  StyleRangeMap& style_map_get_or_init();
  const StyleRangeMap* style_map() const { return style_map_ ? &*style_map_ : nullptr; }

  std::string to_string() const;
  const Tree& tree() const { return tree_; }

  // Builds the rope from elements in document order, as they are.
  void build_from(std::vector<RichtextElement> elems);

  // ---- range reads ---------------------------------------------------------------------
  // The elements of [start, start + len) in entity units, the first and last text clipped.
  std::vector<RichtextElement> elements_in_range(std::uint64_t start, std::uint64_t len) const;
  // The identifier runs of the text in [start, start + len) counted in `kind`; anchors add no
  // run. Out-of-range arguments give an empty list (callers check bounds first).
  EntityIdSpans id_spans_in_range(std::uint64_t start, std::uint64_t len, IndexKind kind) const;
  // Its answer when one text chunk holds the whole (in-range) range, as typing's deletes do,
  // found through the leaf cache without a walk; none when a walk must find the runs.
  std::optional<EntityIdSpan> id_run_in_one_chunk(std::uint64_t start, std::uint64_t len, IndexKind kind) const;
  // The text of [start, end) in `kind` as runs of equal styles.
  base::Result<std::vector<StyledText>, KelmError> slice_delta(std::uint64_t start, std::uint64_t end,
                                                               IndexKind kind) const;
  // Each element piece of the entity range [start, end) with the styles of the run it lies in.
  RichtextStyledIter iter_range_with_styles(std::uint64_t start, std::uint64_t end) const;
  // Every element in order with its styles.
  RichtextStyledIter iter_with_styles() const;
  void for_each_with_styles(std::uint64_t start, std::uint64_t end,
                            const std::function<void(const RichtextElement&, const Styles&)>& f) const;

 private:
  friend class RichtextStyledIter;
  RichtextStyledIter styled_iter_from(std::uint64_t start, std::uint64_t end) const;
  static bool keeps_text_left(const StyleAnchor& a);
  std::uint64_t entity_start(Leaf leaf) const;
  // The Unicode position of a position in `kind` (right-biased; inside a character: its start).
  std::uint64_t unicode_of(std::uint64_t pos, IndexKind kind) const;
  // The entity position of a position in `kind`, found with the given bias.
  std::uint64_t entity_of(std::uint64_t pos, IndexKind kind, Bias bias) const;
  // Puts what a removal strictly inside the head's chunk left of it after the head: in front of
  // the next chunk when that continues it under the same inner node, else as a leaf of its own.
  void put_tail_after(Leaf head, TextChunk tail);
  // Inserts a chunk at an entity cursor, joining the neighbouring chunk where it continues it.
  // Returns the leaf that holds the chunk and the chunk's offset in it.
  std::pair<Leaf, std::uint32_t> insert_chunk_at(FoundLeaf at, const TextChunk& chunk);
  // The element holding entity position pos (never a cursor at an element's end) and the
  // element's entity start, remembered in the leaf cache.
  std::optional<std::pair<FoundLeaf, std::uint64_t>> element_at_entity(std::uint64_t pos) const;
  // The placement rule's answer at a cached cursor when no anchor next to it can matter.
  std::optional<std::uint64_t> entity_at_plain_cursor(const FoundLeaf& at) const;

  Tree tree_;
  std::optional<StyleRangeMap> style_map_;
  mutable LeafPositionCache cache_;
};

}  // namespace kelm
