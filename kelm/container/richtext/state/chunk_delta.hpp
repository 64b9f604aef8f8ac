// The internal difference of a text container: retains and replaces in entity units whose values
// are rope elements (a run of text or one style anchor). Text runs that continue each other join
// into one item; anchors never join.
#pragma once

#include <cstdint>
#include <optional>

#include "kelm/container/richtext/debug_forms.hpp"
#include "kelm/container/richtext/richtext_rope.hpp"
#include "kelm/delta/debug_forms.hpp"
#include "kelm/delta/delta_rope.hpp"

namespace kelm {

struct ChunkValue {
  std::optional<RichtextElement> elem;

  static ChunkValue make_empty() { return {}; }
  static ChunkValue text(TextChunk chunk) { return ChunkValue{RichtextElement{std::move(chunk)}}; }
  static ChunkValue anchor(SharedStyleOp style, AnchorType type) {
    return ChunkValue{RichtextElement{StyleAnchor{std::move(style), type}}};
  }
  std::uint64_t length() const { return elem ? elem->entity_len() : 0; }
  ChunkValue split_off(std::uint64_t p) {
    if (!elem || p >= length()) return {};
    if (p == 0) {
      ChunkValue all = *this;
      elem.reset();
      return all;
    }
    return text(elem->text().split(static_cast<std::uint32_t>(p)));
  }
  bool can_join(const ChunkValue& next) const {
    return elem && next.elem && elem->is_text() && next.elem->is_text() && elem->text().can_merge(next.elem->text());
  }
  void join_after(const ChunkValue& next) { elem->text().merge_right(next.elem->text()); }
  void join_before(const ChunkValue& prev) { elem->text().merge_left(prev.elem->text()); }
  bool try_insert_at(std::uint64_t, const ChunkValue&) { return false; }
};

struct NoAttr {
  bool is_empty() const { return true; }
  void compose(const NoAttr&) {}
  friend bool operator==(const NoAttr&, const NoAttr&) { return true; }
};

// Debug forms: a value prints as its element (None when empty), the attribute as "()"; an item
// prints through the delta's own form, Retain { len: 2, attr: () }.
inline DebugForm debug_form(const NoAttr&) { return DebugForm::atom("()"); }
inline DebugForm debug_form(const ChunkValue& value) { return value.elem ? debug_form(*value.elem) : DebugForm::none(); }

using ChunkDelta = DeltaRope<ChunkValue, NoAttr>;
using ChunkDeltaItem = ChunkDelta::Item;

}  // namespace kelm
