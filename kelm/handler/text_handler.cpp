// TextHandler: every edit is worked out on a rich-text state as the ops a transaction records.
// An attached text records them in the transaction, which applies them to the document's state;
// a detached text applies them to its own state under ids of the detached peer, so both forms
// share one set of checks, conversions and style rules.
//
// A repair: an insert at an Entity position is refused with OutOfBound past the state's entity
// length, where an unchecked position stopped the process inside the state (and one of 2^32 or
// more landed at a small one).
//
// A repair: a non-empty insert of text that is not valid UTF-8 is refused with ArgErr "Invalid
// UTF-8 text" before its position is checked; nothing is recorded. Text reaches the handler as
// bytes; a broken sequence would put the byte, UTF-16 and code-point lengths of the state out of
// step and travel to every peer.
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "kelm/core/bytes.hpp"
#include "kelm/core/diagnostics.hpp"
#include "kelm/core/range_check.hpp"
#include "kelm/delta/string_slice.hpp"
#include "kelm/handler/handler.hpp"
#include "kelm/handler/scalar_handlers.hpp"
#include "kelm/txn/stored_form.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {

struct TextEditTarget {
  RichtextState& state;
  // Copies inserted text where the op's slice can point at it.
  std::function<TextSlice(std::string_view)> append;
  std::function<base::Result<void, KelmError>(OpContent, EventHint)> record;
  std::function<std::optional<TextStyleInfo>(std::string_view key, bool is_unmark)> style_info;
};

namespace {

using StyleChanges = std::vector<std::pair<std::string, KelmValue>>;

constexpr PeerID kDetachedTextPeer = ~PeerID{0};
constexpr std::string_view kHandlerTarget = "kelm_internal::handler";

// pos in `unit` as a code-point position (checked to be within the text by the caller).
std::uint64_t to_unicode(RichtextState& state, std::uint64_t pos, PosUnit unit) {
  if (counts_code_points(unit)) return pos;
  return state.rope().index_convert(pos, unit);
}

base::Result<void, KelmError> insert_text(TextEditTarget& target, std::uint64_t pos, std::string_view text,
                                          PosUnit unit, TextAttributes* inherited_out) {
  if (!is_valid_utf8(as_bytes_view(text))) return base::Err(KelmError::arg_err("Invalid UTF-8 text"));
  if (text.empty()) return {};
  RichtextState& state = target.state;
  // One check per unit, each naming its own place.
  const std::uint64_t len = text_len_in(state, unit);
  auto past_end = [&](int line) -> base::Result<void, KelmError> {
    return base::Err(KelmError::out_of_bound(pos, len, range_check_position(__FILE__, line)));
  };
  switch (unit) {
    case PosUnit::Unicode:
    case PosUnit::Event:
      if (pos > len) return past_end(__LINE__);
      break;
    case PosUnit::Utf16:
      if (pos > len) return past_end(__LINE__);
      WF_TRY_VOID(check_code_point_boundary(state, pos, unit));
      break;
    case PosUnit::Bytes:
      if (pos > len) return past_end(__LINE__);
      WF_TRY_VOID(check_code_point_boundary(state, pos, unit));
      break;
    case PosUnit::Entity:
      // Unchecked, a position past the state's entities would stop the process in the state.
      if (pos > len) return past_end(__LINE__);
      break;
  }
  std::uint64_t event_pos = to_unicode(state, pos, unit);
  std::uint64_t n = utf8_scalar_count(text);
  // Positions of the state count the anchors of marks too; the marks' expand rules decide on
  // which side of an anchor at the position the text lands.
  std::uint64_t entity_pos = event_pos;
  TextMeta inherited;
  if (unit == PosUnit::Entity) entity_pos = pos;
  if (state.len_entity() != state.len_unicode()) {
    const RichtextRope& rope = state.rope();
    if (unit != PosUnit::Entity) entity_pos = rope.entity_index_for_text_insert(event_pos, IndexKind::Unicode);
    if (rope.style_map()) {
      for (const auto& [key, set] : rope.style_map()->styles_for_insert(entity_pos)) {
        if (!set.empty() && !set.winner()->value.is_null()) inherited.styles.emplace(key, set.winner()->value);
      }
    }
  }
  if (inherited_out) *inherited_out = inherited.styles;
  TextSlice slice = target.append(text);
  EventHint hint =
      TextInsertHint{event_pos, StringSlice::shared(slice.buffer, slice.start, slice.end), n, std::move(inherited)};
  ListInsertText insert{std::move(slice), static_cast<std::uint32_t>(n), stored_insert_pos(entity_pos)};
  return target.record(std::move(insert), std::move(hint));
}

// The ops of one run ending at event position event_end.
base::Result<void, KelmError> delete_run(TextEditTarget& target, const EntityIdSpan& run, std::uint64_t event_end) {
  std::uint64_t left = run.entity_end - run.entity_start;
  const std::uint64_t event_start = event_end - left;
  while (left > 0) {
    // A signed 32-bit length carries at most INT32_MAX units; the tail goes first.
    std::uint64_t piece = std::min<std::uint64_t>(left, INT32_MAX);
    std::uint64_t offset = left - piece;
    CompactDeleteSpan span{ID{run.peer, run.counter + static_cast<Counter>(offset)},
                           stored_delete_field(run.entity_start + offset), stored_delete_field(piece)};
    EventHint hint = TextDeleteHint{DeleteSpan{static_cast<std::int64_t>(event_start + offset), span.signed_len}};
    WF_TRY_VOID(target.record(ListDelete{span}, std::move(hint)));
    left = offset;
  }
  return {};
}

// One op per run of consecutive ids (the anchors of marks between runs stay), the last run
// first, so that the entity and event positions of the runs before it still hold.
base::Result<void, KelmError> delete_runs(TextEditTarget& target, std::uint64_t pos, std::uint64_t len) {
  const RichtextRope& rope = target.state.rope();
  // Typing deletes inside one chunk: its run is found where the last edit left the cursor.
  if (auto run = rope.id_run_in_one_chunk(pos, len, IndexKind::Unicode)) return delete_run(target, *run, pos + len);
  const EntityIdSpans runs = rope.id_spans_in_range(pos, len, IndexKind::Unicode);
  std::uint64_t event_end = pos + len;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    WF_TRY_VOID(delete_run(target, *run, event_end));
    event_end -= run->entity_end - run->entity_start;
  }
  return {};
}

// traced: an attached text's delete, which runs inside its span once the range is checked.
base::Result<void, KelmError> delete_text(TextEditTarget& target, std::uint64_t pos, std::uint64_t len, PosUnit unit,
                                          bool traced = false) {
  if (len == 0) return {};
  RichtextState& state = target.state;
  const std::uint64_t text_len = text_len_in(state, unit);
  if (auto in_range = KELM_CHECK_RANGE(pos, len, text_len); !in_range) {
    // A delete past the end means the caller's idea of the text is stale: worth seeing in the log.
    emit_error(kHandlerTarget,
               "pos=" + std::to_string(pos) + " len=" + std::to_string(len) + " len=" + std::to_string(text_len));
    return in_range;
  }
  WF_TRY_VOID(check_code_point_boundary(state, pos, unit));
  WF_TRY_VOID(check_code_point_boundary(state, pos + len, unit));
  std::optional<DiagnosticSpan> span;
  if (traced) {
    span.emplace(kHandlerTarget, "delete", DiagnosticLevel::Info, [&] {
      return DiagnosticFields{{"message", "pos=" + std::to_string(pos) + " len=" + std::to_string(len)}};
    });
  }
  std::uint64_t from = to_unicode(state, pos, unit);
  std::uint64_t count = to_unicode(state, pos + len, unit) - from;
  if (count == 0) return {};
  return delete_runs(target, from, count);
}

base::Result<void, KelmError> mark_text(TextEditTarget& target, std::uint64_t start, std::uint64_t end,
                                        const std::string& key, const KelmValue& value) {
  RichtextState& state = target.state;
  std::uint64_t n = state.len_unicode();
  if (end > n) return base::Err(KelmError::out_of_bound(end, n, range_check_position(__FILE__, __LINE__)));
  const RichtextRope& rope = state.rope();
  EntityRangeWithStyles range = rope.entity_range_with_styles(start, end, IndexKind::Unicode);
  // A mark the whole range already carries with this value, or an unmark where no part of the
  // range carries the key (an earlier unmark still carries it, with no value), is no edit.
  const StyleRangeMap* styles = rope.style_map();
  if (!value.is_null()) {
    if (styles && styles->has_value_in_range(range.entity_start, range.entity_end, key, value)) return {};
  } else if (!styles || !styles->has_key_in_range(range.entity_start, range.entity_end, key)) {
    return {};
  }
  std::optional<TextStyleInfo> info = target.style_info(key, value.is_null());
  if (!info) return base::Err(KelmError::style_config_missing(InternalString(key)));
  auto op = std::make_shared<const StyleOp>(StyleOp{static_cast<std::uint32_t>(range.entity_start),
                                                    static_cast<std::uint32_t>(range.entity_end), InternalString(key),
                                                    value, *info});
  WF_TRY_VOID(target.record(StyleStart{std::move(op)}, MarkHint{start, end, key, value}));
  return target.record(StyleEnd{}, EventHint{});
}

// What turns the inherited styles into exactly the wanted ones.
StyleChanges style_changes(const TextAttributes& inherited, const TextAttributes& wanted) {
  StyleChanges out;
  for (const auto& [key, value] : inherited) {
    auto it = wanted.find(key);
    if (it == wanted.end()) {
      out.emplace_back(key, KelmValue::null());
    } else if (!(it->second == value)) {
      out.emplace_back(key, it->second);
    }
  }
  for (const auto& [key, value] : wanted) {
    if (!inherited.count(key)) out.emplace_back(key, value);
  }
  return out;
}

}  // namespace

void DetachedText::apply(const OpContent& content) {
  state.apply_local_op(IdFull{kDetachedTextPeer, static_cast<Lamport>(next_counter), next_counter}, content);
  next_counter += static_cast<Counter>(atom_len(content));
}

TextHandler::TextHandler() = default;
TextHandler::TextHandler(AttachedRef ref) : HandlerBase(std::move(ref)) {}

template <class Read>
auto TextHandler::read(Read&& read) const {
  if (attached_) {
    std::lock_guard lock(attached_->doc->state_lock());
    return read(std::get<RichtextState>(attached_->doc->read_state_locked(attached_->idx)));
  }
  std::lock_guard lock(shared_->mutex);
  return read(content_->state);
}

template <class Edit>
base::Result<void, KelmError> TextHandler::edit(Transaction* txn, Edit&& edit) {
  if (!attached_) {
    if (txn) return base::Err(KelmError::misuse_detached_container("inner_state"));
    std::lock_guard lock(shared_->mutex);
    DetachedText& text = *content_;
    TextEditTarget target{
        text.state, [](std::string_view bytes) { return TextSlice::from_text(bytes); },
        [&text](OpContent content, EventHint) -> base::Result<void, KelmError> {
          text.apply(content);
          return {};
        },
        [](std::string_view key, bool unmark) { return style_info_for_key(text_style_config_defaults(), key, unmark); }};
    return edit(target);
  }
  if (!txn) return in_pending_txn([&](Transaction& t) { return this->edit(&t, edit); });
  DocCore& doc = *attached_->doc;
  // One hold of the lock from the checks to the applied ops: a keystroke is the hot path.
  std::lock_guard lock(doc.state_lock());
  ContainerIdx idx = attached_->idx;
  // Another document's transaction is refused by the first op, after the edit's own checks.
  TextEditTarget target{
      std::get<RichtextState>(doc.state_locked(idx)), [&doc](std::string_view bytes) { return doc.append_text_locked(bytes); },
      [this, txn, idx](OpContent content, EventHint hint) -> base::Result<void, KelmError> {
        WF_TRY_VOID(need_txn(txn));
        return txn->apply_local_op_locked(idx, std::move(content), std::move(hint));
      },
      [&doc](std::string_view key, bool unmark) { return doc.config().style_info(key, unmark); }};
  return edit(target);
}

KelmValue TextHandler::get_value() const {
  if (!attached_) return KelmValue::string(to_string());
  // A record that does not decode reads as the empty text.
  KelmValue v = attached_->doc->read_value(attached_->idx, false);
  return v.is_string() ? v : KelmValue::string("");
}

std::string TextHandler::to_string() const {
  return read([](RichtextState& state) { return state.to_string(); });
}

std::vector<TextDeltaItem> TextHandler::to_delta() const {
  return read([](RichtextState& state) { return richtext_delta_runs(state); });
}

std::uint64_t TextHandler::text_len(PosUnit unit) const {
  return read([unit](RichtextState& state) { return text_len_in(state, unit); });
}

std::optional<std::uint64_t> TextHandler::convert_pos(std::uint64_t index, PosUnit from, PosUnit to) const {
  return read([&](RichtextState& state) { return convert_text_pos(state, index, from, to); });
}

base::Result<void, KelmError> TextHandler::insert(Transaction* txn, std::uint64_t pos, std::string_view text,
                                                  PosUnit unit) {
  // An empty text is no edit, also for a detached text given a transaction.
  if (text.empty()) return {};
  return edit(txn, [&](TextEditTarget& target) { return insert_text(target, pos, text, unit, nullptr); });
}

base::Result<StyleChanges, KelmError> TextHandler::insert_with_attributes(Transaction* txn, std::uint64_t pos,
                                                                          std::string_view text,
                                                                          const TextAttributes& attributes,
                                                                          PosUnit unit) {
  if (text.empty()) return StyleChanges{};
  TextAttributes inherited;
  WF_TRY_VOID(edit(txn, [&](TextEditTarget& target) { return insert_text(target, pos, text, unit, &inherited); }));
  return style_changes(inherited, attributes);
}

base::Result<void, KelmError> TextHandler::delete_range(Transaction* txn, std::uint64_t pos, std::uint64_t len,
                                                        PosUnit unit) {
  if (!attached_ && txn) {
    // A detached text given a transaction answers the range checks first, recording nothing.
    std::lock_guard lock(shared_->mutex);
    TextEditTarget refuse{content_->state, nullptr,
                          [](OpContent, EventHint) -> base::Result<void, KelmError> {
                            return base::Err(KelmError::misuse_detached_container("inner_state"));
                          },
                          nullptr};
    return delete_text(refuse, pos, len, unit);
  }
  return edit(txn, [&](TextEditTarget& target) { return delete_text(target, pos, len, unit, attached_.has_value()); });
}

base::Result<void, KelmError> TextHandler::mark(Transaction* txn, std::uint64_t start, std::uint64_t end,
                                                const std::string& key, KelmValue value) {
  if (start >= end) return base::Err(KelmError::arg_err("Start must be less than end"));
  WF_TRY_VOID(check_value_not_container(value));
  return edit(txn, [&](TextEditTarget& target) { return mark_text(target, start, end, key, value); });
}

base::Result<void, KelmError> TextHandler::transfer_into(Transaction& txn, const TextHandler& target) const {
  TextHandler out = target;
  // The copy carries the styles of every run, not only its characters: an attached text's runs,
  // a detached text's chunks one by one with their null-valued styles too.
  std::vector<TextDeltaItem> delta{TextDeltaItem::retain(out.len_unicode())};
  for (TextDeltaItem& run : attached_ ? to_delta() : read(richtext_chunk_items)) delta.push_back(std::move(run));
  return out.apply_delta(&txn, delta);
}

}  // namespace kelm
