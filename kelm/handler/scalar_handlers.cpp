#include "kelm/handler/scalar_handlers.hpp"

#include <utility>

#include "kelm/container/richtext/text_style_config.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/core/range_check.hpp"
#include "kelm/delta/string_slice.hpp"
#include "kelm/doc_state/whole_state.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

base::Result<void, KelmError> check_text(std::uint64_t pos, std::string_view text, std::uint64_t len) {
  if (!is_valid_utf8(as_bytes_view(text))) {
    return base::Err(KelmError::arg_err("Invalid UTF-8 text"));
  }
  if (pos > len) return base::Err(KelmError::out_of_bound(pos, len, range_check_position(__FILE__, __LINE__)));
  return {};
}

}  // namespace

TextHandler::TextHandler() = default;
TextHandler::TextHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

std::string TextHandler::to_string() const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    return std::get<RichtextState>(attached_->doc->state_locked(attached_->idx)).to_string();
  }
  std::lock_guard lock(shared_->mutex);
  return *content_;
}

std::uint64_t TextHandler::len_unicode() const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    return std::get<RichtextState>(attached_->doc->state_locked(attached_->idx)).len_unicode();
  }
  std::lock_guard lock(shared_->mutex);
  return utf8_scalar_count(*content_);
}

base::Result<void, KelmError> TextHandler::insert(Transaction* txn, std::uint64_t pos, std::string_view text) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    std::string& content = *content_;
    WF_TRY_VOID(check_text(pos, text, utf8_scalar_count(content)));
    content.insert(utf8_byte_offset(content, pos), text);
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return insert(&t, pos, text); });
  WF_TRY_VOID(need_txn(txn));
  return insert_attached(*txn, pos, text, nullptr);
}

base::Result<void, KelmError> TextHandler::insert_attached(Transaction& txn, std::uint64_t pos, std::string_view text,
                                                           TextAttributes* inherited_out) {
  std::uint64_t n = utf8_scalar_count(text);
  // One hold of the lock from the check to the applied op: a keystroke is the hot path.
  std::lock_guard lock(attached_->doc->state_lock());
  auto& state = std::get<RichtextState>(attached_->doc->state_locked(attached_->idx));
  WF_TRY_VOID(check_text(pos, text, state.len_unicode()));
  if (n == 0) return {};
  // Positions of the state count the anchors of marks too; the marks' expand rules decide on
  // which side of an anchor at the position the text lands.
  std::uint64_t entity_pos = pos;
  TextMeta inherited;
  if (state.len_entity() != state.len_unicode()) {
    const RichtextRope& rope = state.rope();
    entity_pos = rope.entity_index_for_text_insert(pos, IndexKind::Unicode);
    if (rope.style_map()) {
      for (const auto& [key, set] : rope.style_map()->styles_for_insert(entity_pos)) {
        if (!set.empty() && !set.winner()->value.is_null()) inherited.styles.emplace(key, set.winner()->value);
      }
    }
  }
  if (inherited_out) *inherited_out = inherited.styles;
  TextSlice slice = attached_->doc->append_text_locked(text);
  EventHint hint = TextInsertHint{pos, StringSlice::shared(slice.buffer, slice.start, slice.end), n, std::move(inherited)};
  ListInsertText insert{std::move(slice), static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(entity_pos)};
  return txn.apply_local_op_locked(attached_->idx, std::move(insert), std::move(hint));
}

base::Result<void, KelmError> TextHandler::delete_range(Transaction* txn, std::uint64_t pos, std::uint64_t len) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    std::string& content = *content_;
    WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, utf8_scalar_count(content)));
    std::size_t from = utf8_byte_offset(content, pos);
    content.erase(from, utf8_byte_offset(content, pos + len) - from);
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return delete_range(&t, pos, len); });
  WF_TRY_VOID(need_txn(txn));
  std::lock_guard lock(attached_->doc->state_lock());
  auto& state = std::get<RichtextState>(attached_->doc->state_locked(attached_->idx));
  WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, state.len_unicode()));
  if (len == 0) return {};
  if (state.len_entity() != state.len_unicode()) return delete_beside_marks(*txn, state, pos, len);
  // One op per run that a signed 32-bit length can carry.
  while (len > 0) {
    std::optional<ID> first = state.id_at_entity(pos);
    if (!first) return base::Err(KelmError::out_of_bound(pos, len, range_check_position(__FILE__, __LINE__)));
    std::uint64_t run = std::min<std::uint64_t>(len, INT32_MAX);
    CompactDeleteSpan span{*first, static_cast<std::int32_t>(pos), static_cast<std::int32_t>(run)};
    EventHint hint = TextDeleteHint{DeleteSpan{static_cast<std::int64_t>(pos), span.signed_len}};
    WF_TRY_VOID(txn->apply_local_op_locked(attached_->idx, ListDelete{span}, std::move(hint)));
    len -= run;
  }
  return {};
}

// The anchors of marks stay: each run of text in the range is deleted by an op of its own, the
// last first so that the entity positions of the others still hold. The event deletes the
// Unicode range once.
base::Result<void, KelmError> TextHandler::delete_beside_marks(Transaction& txn, RichtextState& state,
                                                               std::uint64_t pos, std::uint64_t len) {
  std::vector<EntityIdSpan> runs = state.rope().id_spans_in_range(pos, len, IndexKind::Unicode);
  EventHint hint = TextDeleteHint{DeleteSpan{static_cast<std::int64_t>(pos), static_cast<std::int64_t>(len)}};
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    std::uint64_t at = run->entity_start;
    ID first{run->peer, run->counter};
    std::uint64_t left = run->entity_end - run->entity_start;
    while (left > 0) {
      // A signed 32-bit length carries at most INT32_MAX units; the tail goes first.
      std::uint64_t piece = std::min<std::uint64_t>(left, INT32_MAX);
      std::uint64_t offset = left - piece;
      CompactDeleteSpan span{ID{first.peer, first.counter + static_cast<Counter>(offset)},
                             static_cast<std::int32_t>(at + offset), static_cast<std::int32_t>(piece)};
      WF_TRY_VOID(txn.apply_local_op_locked(attached_->idx, ListDelete{span}, std::exchange(hint, EventHint{})));
      left = offset;
    }
  }
  return {};
}

base::Result<void, KelmError> TextHandler::mark(Transaction* txn, std::uint64_t start, std::uint64_t end,
                                                const std::string& key, KelmValue value) {
  if (start >= end) return base::Err(KelmError::arg_err("Start must be less than end"));
  if (value.is_container()) return base::Err(KelmError::arg_err("A mark's value cannot be a container"));
  if (!attached_) return base::Err(KelmError::misuse_detached_container("inner_state"));
  if (!txn) return in_pending_txn([&](Transaction& t) { return mark(&t, start, end, key, std::move(value)); });
  WF_TRY_VOID(need_txn(txn));
  std::lock_guard lock(attached_->doc->state_lock());
  auto& state = std::get<RichtextState>(attached_->doc->state_locked(attached_->idx));
  std::uint64_t n = state.len_unicode();
  if (end > n) return base::Err(KelmError::out_of_bound(end, n, range_check_position(__FILE__, __LINE__)));
  const RichtextRope& rope = state.rope();
  EntityRangeWithStyles range = rope.entity_range_with_styles(start, end, IndexKind::Unicode);
  // A mark the whole range already carries, or an unmark where no part carries the key, is no edit.
  auto shows = [&](const Styles& styles) {
    auto it = styles.find(key);
    return it != styles.end() && !it->second.empty() && !it->second.winner()->value.is_null() ? &it->second.winner()->value
                                                                                             : nullptr;
  };
  if (!value.is_null()) {
    const KelmValue* over_all = range.styles ? shows(*range.styles) : nullptr;
    if (over_all && *over_all == value) return {};
  } else {
    bool anywhere = false;
    rope.for_each_with_styles(range.entity_start, range.entity_end, [&](const RichtextElement& e, const Styles& styles) {
      if (e.is_text() && shows(styles)) anywhere = true;
    });
    if (!anywhere) return {};
  }
  std::optional<TextStyleInfo> info = style_info_for_key(text_style_config_defaults(), key, value.is_null());
  if (!info) return base::Err(KelmError::style_config_missing(InternalString(key)));
  auto op = std::make_shared<const StyleOp>(StyleOp{static_cast<std::uint32_t>(range.entity_start),
                                                    static_cast<std::uint32_t>(range.entity_end), InternalString(key),
                                                    value, *info});
  WF_TRY_VOID(txn->apply_local_op_locked(attached_->idx, StyleStart{std::move(op)}, MarkHint{start, end, key, value}));
  return txn->apply_local_op_locked(attached_->idx, StyleEnd{}, EventHint{});
}

base::Result<void, KelmError> TextHandler::transfer_into(Transaction& txn, const TextHandler& target) const {
  TextHandler out = target;
  if (!attached_) return out.insert(&txn, out.len_unicode(), to_string());
  // The copy carries the styles of every run, not only its characters.
  std::vector<TextDeltaItem> delta{TextDeltaItem::retain(out.len_unicode())};
  {
    std::lock_guard lock(attached_->doc->state_lock());
    ExternalDiff whole = whole_state_diff(attached_->doc->state_locked(attached_->idx));
    for (const auto& item : std::get<TextDelta>(whole).items()) {
      if (item.is_retain()) continue;
      std::optional<TextAttributes> styles;
      if (!item.attr.is_empty()) styles = item.attr.styles;
      delta.push_back(TextDeltaItem::insert(std::string(item.value.bytes()), std::move(styles)));
    }
  }
  return out.apply_delta(&txn, delta);
}

CounterHandler::CounterHandler() = default;
CounterHandler::CounterHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

double CounterHandler::value() const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    return std::get<CounterState>(attached_->doc->state_locked(attached_->idx)).value;
  }
  std::lock_guard lock(shared_->mutex);
  return *content_;
}

base::Result<void, KelmError> CounterHandler::increment(Transaction* txn, double delta) {
  if (!attached_) {
    std::lock_guard lock(shared_->mutex);
    *content_ += delta;
    return {};
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return increment(&t, delta); });
  WF_TRY_VOID(need_txn(txn));
  return txn->apply_local_op(attached_->idx, CounterOp{delta}, CounterHint{delta});
}

base::Result<void, KelmError> CounterHandler::transfer_into(Transaction& txn, const CounterHandler& target) const {
  CounterHandler out = target;
  return out.increment(&txn, value());
}

}  // namespace kelm
