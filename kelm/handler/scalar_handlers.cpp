#include "kelm/handler/scalar_handlers.hpp"

#include "kelm/core/bytes.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/core/range_check.hpp"
#include "kelm/delta/string_slice.hpp"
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
  WF_TRY_VOID(need_txn(txn));
  std::uint64_t n = utf8_scalar_count(text);
  // One hold of the lock from the check to the applied op: a keystroke is the hot path.
  std::lock_guard lock(attached_->doc->state_lock());
  auto& state = std::get<RichtextState>(attached_->doc->state_locked(attached_->idx));
  WF_TRY_VOID(check_text(pos, text, state.len_unicode()));
  // Positions of the state count style anchors too; this layer places no marks.
  if (state.len_entity() != state.len_unicode()) {
    return base::Err(KelmError::not_implemented("text inserts beside style marks"));
  }
  if (n == 0) return {};
  TextSlice slice = attached_->doc->append_text_locked(text);
  EventHint hint;
  if (txn->records_hints()) hint = TextInsertHint{pos, StringSlice::shared(slice.buffer, slice.start, slice.end), n};
  ListInsertText insert{std::move(slice), static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(pos)};
  return txn->apply_local_op_locked(attached_->idx, std::move(insert), std::move(hint));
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
  WF_TRY_VOID(need_txn(txn));
  std::lock_guard lock(attached_->doc->state_lock());
  auto& state = std::get<RichtextState>(attached_->doc->state_locked(attached_->idx));
  WF_TRY_VOID(KELM_CHECK_RANGE(pos, len, state.len_unicode()));
  if (len == 0) return {};
  if (state.len_entity() != state.len_unicode()) {
    return base::Err(KelmError::not_implemented("text deletes beside style marks"));
  }
  // One op per run that a signed 32-bit length can carry.
  while (len > 0) {
    std::optional<ID> first = state.id_at_entity(pos);
    if (!first) return base::Err(KelmError::out_of_bound(pos, len, range_check_position(__FILE__, __LINE__)));
    std::uint64_t run = std::min<std::uint64_t>(len, INT32_MAX);
    CompactDeleteSpan span{*first, static_cast<std::int32_t>(pos), static_cast<std::int32_t>(run)};
    EventHint hint;
    if (txn->records_hints()) hint = TextDeleteHint{DeleteSpan{static_cast<std::int64_t>(pos), span.signed_len}};
    WF_TRY_VOID(txn->apply_local_op_locked(attached_->idx, ListDelete{span}, std::move(hint)));
    len -= run;
  }
  return {};
}

base::Result<void, KelmError> TextHandler::transfer_into(Transaction& txn, const TextHandler& target) const {
  TextHandler out = target;
  return out.insert(&txn, out.len_unicode(), to_string());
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
  WF_TRY_VOID(need_txn(txn));
  return txn->apply_local_op(attached_->idx, CounterOp{delta}, CounterHint{delta});
}

base::Result<void, KelmError> CounterHandler::transfer_into(Transaction& txn, const CounterHandler& target) const {
  CounterHandler out = target;
  return out.increment(&txn, value());
}

}  // namespace kelm
