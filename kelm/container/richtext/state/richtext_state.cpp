/*
 * Holds a text container as either a flat chunk list or a rope with a style range map, and applies
 * imported diffs and local ops to it. An imported diff goes through check_text_diff, then
 * record_text_journal while the old content is still in place, and then apply_diff or
 * apply_diff_and_convert. apply_diff chooses between appending to the list, rebuilding the rope in
 * one pass and editing it in place; apply_diff_and_convert edits in place and also returns the
 * change as a text delta. Loading goes one way: no method here turns a rope back into a list.
 */
#include "kelm/container/richtext/state/richtext_state.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "kelm/core/panic.hpp"
#include "kelm/core/size_estimate.hpp"
#include "kelm/delta/delta_compose.hpp"

namespace kelm {
namespace {

using Kind = TextJournalItem::Kind;


ID style_id(const RichtextStyleOp& s) { return ID{s.peer, s.counter}; }

bool is_start_of(const RichtextElement& e, const RichtextStyleOp& style) {
  return !e.is_text() && e.anchor().anchor_type == AnchorType::Start && same_style(*e.anchor().style, style);
}

// Each key with the value of its winning op.
TextMeta meta_of(const Styles& styles) {
  TextMeta meta;
  for (const auto& [key, set] : styles) {
    // A key whose set is empty is left out rather than given null, so an insert carries only the
    // keys in force where it lands.
    if (!set.empty()) meta.styles[key] = set.winner()->value;
  }
  return meta;
}

StringSlice slice_of(const TextChunk& c) { return StringSlice::shared(c.buffer, c.start, c.end); }

}  // namespace

bool richtext_should_rebuild(std::uint64_t changes, std::uint64_t delta_len, std::uint64_t nodes) {
  // Both counts are raised to at least 1; __builtin_clzll is undefined for 0.
  nodes = std::max<std::uint64_t>(nodes, 1);
  delta_len = std::max<std::uint64_t>(delta_len, 1);
  // The division is whole: with 300 changes a delta length of 9899 gives 32 and passes, while 9900
  // gives 33 and is refused.
  if (changes <= 255 || delta_len / changes > 32) return false;
  std::uint64_t log2 = 63 - static_cast<std::uint64_t>(__builtin_clzll(nodes));
  // Weighs changes times tree depth against four passes over nodes and changes. With 1024 nodes
  // the left side is 11 per change, so 586 changes rebuild (6446 against 6440) and 585 do not
  // (6435 against 6436). Below 16 nodes the factor is at most 4 and the left side cannot catch up.
  return saturating_mul(changes, log2 + 1) >= saturating_mul(4, saturating_add(nodes, changes));
}

bool richtext_element_storable(const RichtextElement& elem) {
  if (elem.is_text()) {
    // A chunk stores only its first id, so the last unit is the one to test: counter 2147483640
    // with 8 units ends exactly at 2^31 - 1 and fits, with 9 units it does not. The sums are done
    // in 64 bits so they cannot wrap.
    const IdFull& id = elem.text().id;
    std::int64_t last = std::int64_t(elem.text().unicode_len) - 1;
    return id.counter >= 0 && std::int64_t(id.counter) + last <= INT32_MAX &&
           std::int64_t(id.lamport) + last <= INT32_MAX;
  }
  const RichtextStyleOp& s = *elem.anchor().style;
  // Strictly below the limit, because the end anchor takes the counter and lamport after those of
  // the start.
  return s.counter >= 0 && s.counter < INT32_MAX && std::int64_t(s.lamport) < INT32_MAX;
}

bool same_style(const RichtextStyleOp& a, const RichtextStyleOp& b) {
  return &a == &b || (a.peer == b.peer && a.lamport == b.lamport && a.counter == b.counter && a.key == b.key &&
                      a.info == b.info && value_eq(a.value, b.value));
}

RichtextState RichtextState::from_source(RichtextSource source) {
  RichtextState state;
  state.form_ = std::move(source);
  return state;
}

void RichtextState::push(RichtextElement elem) {
  // The source form is the only one that can be pushed to; a loaded state takes its edits through
  // the rope.
  if (is_loaded()) panic(kUnreachable);
  RichtextSource& src = source();
  if (!elem.is_text()) {
    const RichtextStyleOp& style = *elem.anchor().style;
    if (elem.anchor().anchor_type == AnchorType::Start) {
      src.open_starts[style_id(style)] = src.entity_len;
    } else {
      auto it = src.open_starts.find(style_id(style));
      if (it == src.open_starts.end()) panic("Style start not found");
      // entity_len does not yet include this end anchor, so adding 1 makes the range cover both
      // anchors. A start at 0, two units of text and an end at 3 give the range 0 to 4.
      src.style_ranges.push_back({elem.anchor().style, it->second, src.entity_len + 1});
      src.open_starts.erase(it);
    }
  } else {
    src.unicode_len += elem.text().unicode_len;
  }
  src.entity_len += elem.entity_len();
  src.chunks.push_back(std::move(elem));
}

void RichtextState::reserve(std::size_t n) {
  if (is_loaded()) return;
  source().chunks.reserve(source().chunks.size() + n);
}

void RichtextState::load() {
  if (is_loaded()) return;
  RichtextSource src = std::move(source());
  RichtextRope rope;
  // The chunks must be in the rope before the ranges are annotated, since the ranges are entity
  // positions in that content. A start that is still open has no range, so it comes over as an
  // anchor alone.
  rope.build_from(std::move(src.chunks));
  for (const auto& range : src.style_ranges) rope.style_map_get_or_init().annotate(range.start, range.end, range.style);
  form_ = std::move(rope);
}

std::uint64_t RichtextState::len_entity() const { return is_loaded() ? loaded().len_entity() : source().entity_len; }
std::uint64_t RichtextState::len_unicode() const { return is_loaded() ? loaded().len_unicode() : source().unicode_len; }

std::string RichtextState::to_string() const {
  if (is_loaded()) return loaded().to_string();
  std::string out;
  for (const auto& e : source().chunks) {
    if (e.is_text()) out.append(e.text().bytes());
  }
  return out;
}

void RichtextState::for_each_element(const std::function<void(const RichtextElement&)>& f) const {
  if (is_loaded()) {
    loaded().tree().for_each([&](Leaf, const RichtextElement& e) { f(e); });
    return;
  }
  for (const auto& e : source().chunks) f(e);
}

const RichtextRope& RichtextState::rope() {
  load();
  return loaded();
}

// A style end marks the range back to its start, which must stand before it once the diff is
// applied: inserted earlier by the diff itself, or kept from the state ahead of the end. The
// state's starts are only listed when an end needs one the diff does not carry.
namespace {
// Works in two coordinate systems at once: deletions and listed starts are positions in the state
// before the diff, while starts the diff inserts are known by id only. The state itself is not
// changed, so the listing stays valid for the whole check.
class StyleStartCheck {
 public:
  explicit StyleStartCheck(const RichtextState& state) : state_(state) {}

  void inserted_start(const RichtextStyleOp& style) { inserted_.insert(style_id(style)); }
  void deleted(std::uint64_t old_from, std::uint64_t len) {
    if (len > 0) deleted_.emplace_back(old_from, old_from + len);
  }
  // old_cursor: how far the diff has read into the state's own elements.
  bool end_has_start(const RichtextStyleOp& style, std::uint64_t old_cursor) {
    // Starts the diff inserted are matched by id alone; starts from the state must agree in every
    // field.
    if (inserted_.count(style_id(style))) return true;
    if (!listed_) list_state_starts();
    for (const auto& [start, at] : old_starts_) {
      // The list is in document order, so the first start at or past the cursor ends the search:
      // the diff has not reached it, and it will stand after the end anchor.
      if (at >= old_cursor) break;
      if (same_style(*start, style) && !was_deleted(at)) return true;
    }
    return false;
  }

 private:
  void list_state_starts() {
    listed_ = true;
    std::uint64_t at = 0;
    state_.for_each_element([&](const RichtextElement& e) {
      if (!e.is_text() && e.anchor().anchor_type == AnchorType::Start) old_starts_.emplace_back(e.anchor().style, at);
      at += e.entity_len();
    });
  }
  bool was_deleted(std::uint64_t at) const {
    return std::any_of(deleted_.begin(), deleted_.end(), [&](const auto& r) { return at >= r.first && at < r.second; });
  }

  const RichtextState& state_;
  std::unordered_set<ID, IdHash> inserted_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> deleted_;
  bool listed_ = false;
  std::vector<std::pair<SharedStyleOp, std::uint64_t>> old_starts_;
};
}  // namespace

base::Result<void, KelmError> RichtextState::check_text_diff(const ChunkDelta& diff) const {
  // pos and len follow the document as edited so far, old_pos the untouched state. On 5 units,
  // retaining 2 and then replacing 2 with 1 leaves pos 3, len 4 and old_pos 4.
  std::uint64_t pos = 0;
  std::uint64_t len = len_entity();
  // Where the diff stands in the state's own elements.
  std::uint64_t old_pos = 0;
  StyleStartCheck starts(*this);
  std::optional<KelmError> failure;
  diff.tree().for_each([&](Leaf, const ChunkDeltaItem& item) {
    // The callback cannot stop the walk, so the remaining items are skipped and the first failure
    // is the one reported.
    if (failure) return;
    if (item.is_retain()) {
      pos += item.len;
      old_pos += item.len;
      if (pos > len) {
        failure = KelmError::decode_error("text diff retains " + std::to_string(pos) + " items but state only has " +
                                          std::to_string(len));
      }
      return;
    }
    std::uint64_t d = item.del, i = item.value.length();
    if (pos + d > len) {
      failure = KelmError::decode_error("text diff deletes " + std::to_string(d) + " at " + std::to_string(pos) +
                                        " but state only has " + std::to_string(len));
      return;
    }
    // Imported ids that a snapshot could not read back are refused here, before anything changes.
    if (item.value.elem && i > 0 && !richtext_element_storable(*item.value.elem)) {
      failure = KelmError::decode_error("text diff inserts ids beyond what a snapshot can store at " + std::to_string(pos));
      return;
    }
    // The deletion is noted before the insert of the same item is looked at, so an end anchor
    // cannot rely on a start that this very item removes.
    starts.deleted(old_pos, d);
    old_pos += d;
    if (item.value.elem && i > 0 && !item.value.elem->is_text()) {
      const StyleAnchor& anchor = item.value.elem->anchor();
      if (anchor.anchor_type == AnchorType::Start) {
        starts.inserted_start(*anchor.style);
      } else if (!starts.end_has_start(*anchor.style, old_pos)) {
        failure = KelmError::decode_error("text diff ends style " + kelm::to_string(style_id(*anchor.style)) + " at " +
                                          std::to_string(pos) + " without its start before it");
        return;
      }
    }
    // Adding before subtracting keeps the unsigned value from dipping below zero on the way.
    len = len + i - d;
    pos += i;
  });
  if (failure) return base::Err(*failure);
  return {};
}

std::vector<RichtextElement> RichtextState::elements_in_range(std::uint64_t start, std::uint64_t len) const {
  return loaded().elements_in_range(start, len);
}

// Must run before the diff is applied, because the removed elements are copied out of the current
// content. A replacing item records its Reinsert before its Remove, so the backward undo takes the
// new content out first and then puts the old back at the same position.
TextJournal RichtextState::record_text_journal(const ChunkDelta& diff) {
  TextJournal journal;
  std::uint64_t pos = 0, deleted = 0, inserted = 0;
  for (const ChunkDeltaItem& item : diff.items()) {
    if (item.is_retain()) {
      pos += item.len;
      continue;
    }
    if (item.del > 0) {
      // Only a deletion needs the rope, to read the elements it will remove; a diff of plain
      // inserts leaves the source form as it is.
      load();
      TextJournalItem undo;
      undo.kind = Kind::Reinsert;
      undo.pos = pos;
      // pos counts in the edited document, so it is turned back into an index in the old one. On
      // "abcde", replacing "b" with "xy", retaining 1 and deleting 1 gives pos 4 with 1 deleted
      // and 2 inserted: 4 + 1 - 2 = 3, which is "d".
      undo.removed = elements_in_range(pos + deleted - inserted, item.del);
      journal.push_back(std::move(undo));
      deleted += item.del;
    }
    if (std::uint64_t i = item.value.length(); i > 0) {
      TextJournalItem undo;
      undo.kind = Kind::Remove;
      undo.pos = pos;
      undo.len = i;
      journal.push_back(std::move(undo));
      inserted += i;
      pos += i;
    }
  }
  return journal;
}

void RichtextState::revert_text_journal(const TextJournal& journal) {
  // Runs backward because each position assumes that earlier edits are applied and later ones are
  // not. In the example "axyce" becomes "axycde", then "acde", then "abcde".
  for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
    ChunkDelta undo;
    if (it->pos > 0) undo.append_retain(it->pos);
    if (it->kind == Kind::Remove) {
      undo.append_delete(it->len);
    } else {
      for (const auto& e : it->removed) undo.append_item(ChunkDeltaItem::replace(ChunkValue{e}));
    }
    if (!check_text_diff(undo)) panic("undoing a rich text diff cannot be rejected");
    apply_diff(undo);
  }
}

// Collects the chunks first and pushes them only when the whole diff qualifies, so a refusal
// leaves the source untouched and the caller can load and apply the same diff.
bool RichtextState::try_append(const ChunkDelta& diff) {
  const RichtextSource& src = source();
  // A single mark, closed or open, is enough to send the diff to the rope.
  if (!src.style_ranges.empty() || !src.open_starts.empty()) return false;
  std::uint64_t at = 0, collected = 0;
  std::vector<TextChunk> appended;
  bool ok = true;
  diff.tree().for_each([&](Leaf, const ChunkDeltaItem& item) {
    if (!ok) return;
    if (item.is_retain()) {
      at += item.len;
      if (at > src.entity_len) ok = false;
      return;
    }
    if (item.del > 0 || (item.value.elem && !item.value.elem->is_text())) {
      ok = false;
      return;
    }
    if (item.value.length() == 0) return;
    // Each insert must land at the end of what is already there plus what was collected. With 5
    // entities, retaining 5 and inserting 2 units moves at to 7, and the next insert must then
    // start at 5 + 2.
    if (at != src.entity_len + collected) {
      ok = false;
      return;
    }
    appended.push_back(item.value.elem->text());
    collected += item.value.length();
    at += item.value.length();
  });
  if (!ok) return false;
  for (auto& chunk : appended) push(RichtextElement{std::move(chunk)});
  return true;
}

void RichtextState::apply_diff(const ChunkDelta& diff) {
  ++edit_counter_;
  if (!is_loaded()) {
    if (try_append(diff)) return;
    load();
  }
  RichtextRope& rope = loaded();
  // A rebuild makes a rope without a style map, so it is considered only when no style is in force
  // and the diff brings no anchor.
  if (!rope.style_map() || !rope.style_map()->has_style()) {
    std::uint64_t changes = 0;
    bool has_anchor = false;
    diff.tree().for_each([&](Leaf, const ChunkDeltaItem& item) {
      if (item.is_retain() || has_anchor) return;
      if (item.value.elem && !item.value.elem->is_text()) {
        has_anchor = true;
        return;
      }
      // A replacement counts twice, once for its deletion and once for its insert.
      changes += (item.del > 0 ? 1 : 0) + (item.value.length() > 0 ? 1 : 0);
    });
    auto delta_len = static_cast<std::uint64_t>(diff.tree().total().delta_len);
    if (!has_anchor && richtext_should_rebuild(changes, delta_len, rope.tree().node_count())) {
      rebuild(diff);
      return;
    }
  }
  apply_incrementally(diff);
}

// Merges the old elements and the diff into one new list and builds a fresh rope from it. The old
// style map is dropped, which is why the caller must have ruled styles out.
void RichtextState::rebuild(const ChunkDelta& diff) {
  RichtextRope& rope = loaded();
  std::vector<RichtextElement> old;
  old.reserve(rope.chunk_count());
  rope.tree().for_each([&](Leaf, const RichtextElement& e) { old.push_back(e); });
  std::vector<RichtextElement> out;
  std::size_t next = 0;
  std::optional<RichtextElement> partial;
  // Takes n units of the old content, handing each piece to keep (or dropping it).
  auto take = [&](std::uint64_t n, bool keep, const char* shortage) {
    while (n > 0) {
      if (!partial) {
        if (next >= old.size()) panic(shortage);
        partial = std::move(old[next++]);
      }
      std::uint64_t len = partial->entity_len();
      if (len <= n) {
        if (keep) out.push_back(std::move(*partial));
        partial.reset();
        n -= len;
      } else {
        // Only text can get here, as an anchor is one entity long and n is at least 1. Retaining 2
        // of "hello" keeps "he" and leaves "llo"; deleting 1 then drops "l" and leaves "lo".
        TextChunk tail = partial->text().split(static_cast<std::uint32_t>(n));
        if (keep) out.push_back(std::move(*partial));
        partial = RichtextElement{std::move(tail)};
        n = 0;
      }
    }
  };
  diff.tree().for_each([&](Leaf, const ChunkDeltaItem& item) {
    if (item.is_retain()) {
      take(item.len, true, "Delta retain exceeds source length");
      return;
    }
    take(item.del, false, "Delta delete exceeds source length");
    if (item.value.length() > 0) out.push_back(*item.value.elem);
  });
  // What the diff did not reach counts as retained: first the rest of a split chunk, then the
  // whole elements after it.
  if (partial) out.push_back(std::move(*partial));
  for (; next < old.size(); ++next) out.push_back(std::move(old[next]));
  RichtextRope fresh;
  fresh.build_from(std::move(out));
  rope = std::move(fresh);
}

// Walks the elements from the front, so the cost grows with the document. The event position
// counts text units only and skips anchors.
std::optional<std::pair<std::uint64_t, std::uint64_t>> RichtextState::find_style_start(
    const RichtextStyleOp& style) const {
  std::uint64_t entity = 0, event = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> found;
  loaded().tree().for_each([&](Leaf, const RichtextElement& e) {
    if (found) return;
    if (is_start_of(e, style)) {
      found = std::make_pair(entity, event);
      return;
    }
    entity += e.entity_len();
    if (e.is_text()) event += e.text().unicode_len;
  });
  return found;
}

void RichtextState::apply_incrementally(const ChunkDelta& diff) {
  RichtextRope& rope = loaded();
  std::unordered_map<ID, std::uint64_t, IdHash> starts;
  std::uint64_t pos = 0;
  diff.tree().for_each([&](Leaf, const ChunkDeltaItem& item) {
    if (item.is_retain()) {
      pos += item.len;
      return;
    }
    // Deleting first lets the insert use the same position, and pos then moves past the new
    // element only, since what was deleted is already gone.
    if (item.del > 0) rope.drain_by_entity_index(pos, item.del);
    if (!item.value.elem || item.value.length() == 0) return;
    const RichtextElement& e = *item.value.elem;
    if (e.is_text()) {
      rope.insert_at_entity_index(pos, e.text());
    } else {
      rope.insert_elem_at_entity_index(pos, e);
      const SharedStyleOp& style = e.anchor().style;
      if (e.anchor().anchor_type == AnchorType::Start) {
        // A start only has its position noted; the range is annotated when its end arrives. The
        // position stays right because later items edit further along.
        starts[style_id(*style)] = pos;
      } else {
        std::optional<std::uint64_t> start;
        if (auto it = starts.find(style_id(*style)); it != starts.end()) start = it->second;
        else if (auto f = find_style_start(*style)) start = f->first;
        if (!start) panic("Style start not found");
        // Done after the end anchor is in the rope, so that the exclusive end pos + 1 takes it in.
        rope.style_map_get_or_init().annotate(*start, pos + 1, style);
      }
    }
    pos += e.entity_len();
  });
}

TextDelta RichtextState::apply_diff_and_convert(const ChunkDelta& diff) {
  ++edit_counter_;
  load();
  RichtextRope& rope = loaded();
  TextDelta main, styles;
  std::vector<TextDelta> queued;
  std::unordered_map<ID, std::pair<std::uint64_t, std::uint64_t>, IdHash> starts;
  // pos is an entity position in the edited rope, while emitted is how far into the new text main
  // already reaches. Inserting 1 unit after 3 retained ones makes catch_up add a retain of 3 and
  // sets emitted to 4. A deletion leaves emitted alone, as it adds nothing to the new text.
  std::uint64_t pos = 0, emitted = 0;
  auto catch_up = [&](std::uint64_t to) {
    if (to > emitted) {
      main.append_retain(to - emitted);
      emitted = to;
    }
  };
  // Retains over [from, to) of the entity range with each segment's values of the given keys.
  auto restyle = [&](std::uint64_t from, std::uint64_t to, const std::vector<std::string>& keys) {
    TextDelta delta;
    delta.append_retain(rope.event_index_of_entity(from));
    if (!rope.style_map()) return delta;
    std::uint64_t at = from;
    for (const auto& [segment, len] : rope.style_map()->segments_in_range(from, to)) {
      std::uint64_t event_len = rope.event_index_of_entity(at + len) - rope.event_index_of_entity(at);
      at += len;
      // A segment made of anchors alone has no length in the text, so there is nothing to restyle.
      if (event_len == 0) continue;
      TextMeta meta;
      for (const auto& key : keys) {
        auto it = segment.find(key);
        // A key with no winning op here is written as null, not left out, so the delta also tells
        // where a style has stopped applying.
        meta.styles[key] = it == segment.end() || it->second.empty() ? KelmValue() : it->second.winner()->value;
      }
      delta.append_retain(event_len, meta);
    }
    return delta;
  };
  diff.tree().for_each([&](Leaf, const ChunkDeltaItem& item) {
    if (item.is_retain()) {
      pos += item.len;
      return;
    }
    if (item.del > 0) {
      std::vector<std::string> removed_keys;
      // The keys are gathered while the elements are drained, since afterwards the anchors can no
      // longer be read from the rope.
      DrainInfo info = rope.drain_by_entity_index(pos, item.del, [&](const RichtextElement& e) {
        if (!e.is_text()) removed_keys.push_back(e.anchor().style->key);
      });
      catch_up(info.event_start);
      if (info.affected_entity_range && !removed_keys.empty()) {
        std::sort(removed_keys.begin(), removed_keys.end());
        // Two anchors of one mark, or marks sharing a key, would otherwise list the key more than
        // once; unique needs the sort before it.
        removed_keys.erase(std::unique(removed_keys.begin(), removed_keys.end()), removed_keys.end());
        TextDelta change = restyle(info.affected_entity_range->first, info.affected_entity_range->second, removed_keys);
        delta_rope_compose(styles, change);
      }
      main.append_delete(info.event_end - info.event_start);
    }
    if (!item.value.elem || item.value.length() == 0) return;
    const RichtextElement& e = *item.value.elem;
    auto [event, in_force] = rope.insert_elem_at_entity_index(pos, e);
    catch_up(event);
    if (e.is_text()) {
      main.append_insert(slice_of(e.text()), meta_of(in_force));
      emitted = event + e.text().unicode_len;
    } else if (e.anchor().anchor_type == AnchorType::Start) {
      starts[style_id(*e.anchor().style)] = {pos, event};
    } else {
      // Each end anchor raises the counter again, so one call can advance it by more than 1.
      ++edit_counter_;
      const SharedStyleOp& style = e.anchor().style;
      std::optional<std::uint64_t> start;
      if (auto it = starts.find(style_id(*style)); it != starts.end()) start = it->second.first;
      else if (auto f = find_style_start(*style)) start = f->first;
      if (!start) panic("Style start not found");
      rope.style_map_get_or_init().annotate(*start, pos + 1, style);
      // The values are read back after annotate, so where another op of the same key wins over the
      // new mark, the delta carries the winner's value.
      queued.push_back(restyle(*start, pos + 1, {style->key}));
    }
    pos += e.entity_len();
  });
  for (const auto& q : queued) delta_rope_compose(styles, q);
  // The style retains are positions in the new text, so they are composed only once main holds all
  // inserts and deletions.
  delta_rope_compose(main, styles);
  return main;
}

std::optional<ID> RichtextState::id_at_entity(std::uint64_t pos) {
  std::optional<IdFull> id = rope().id_at_entity(pos);
  if (!id) return std::nullopt;
  return id->id();
}

void RichtextState::apply_local_op(IdFull id, const OpContent& content) {
  ++edit_counter_;
  if (const auto* insert = std::get_if<ListInsertText>(&content)) {
    TextChunk chunk = TextChunk::make(insert->slice.buffer, insert->slice.start, insert->slice.end, id);
    // An empty insert changes no text, though the edit counter has already moved.
    if (chunk.unicode_len == 0) return;
    if (!is_loaded()) {
      const RichtextSource& src = source();
      if (src.style_ranges.empty() && src.open_starts.empty() && insert->pos == src.entity_len) {
        push(RichtextElement{std::move(chunk)});
        return;
      }
      load();
    }
    loaded().insert_at_entity_index(insert->pos, chunk);
    return;
  }
  if (const auto* del = std::get_if<ListDelete>(&content)) {
    load();
    std::int64_t p = del->span.pos, k = del->span.signed_len;
    // A negative length deletes backward from p, with p included: p = 5 and k = -3 start at 3 and
    // remove 3, 4 and 5, while k = 3 starts at 5.
    std::int64_t start = k > 0 ? p : p + k + 1;
    loaded().remove_entities(static_cast<std::uint64_t>(start), del->span.len());
    return;
  }
  if (const auto* style = std::get_if<StyleStart>(&content)) {
    load();
    // The op is built once and shared, with its identity taken from the id of the StyleStart op.
    auto op = std::make_shared<RichtextStyleOp>();
    op->key = style->op->key.str();
    op->value = style->op->value;
    op->info = style->op->info;
    op->peer = id.peer;
    op->lamport = id.lamport;
    op->counter = id.counter;
    loaded().mark_range(style->op->start, style->op->end, op);
    return;
  }
  // The whole range was marked when its StyleStart was applied, so the end op has nothing left to
  // do.
  if (std::holds_alternative<StyleEnd>(content) || std::holds_alternative<ListSet>(content)) return;
  panic(kUnreachable);
}

}  // namespace kelm
