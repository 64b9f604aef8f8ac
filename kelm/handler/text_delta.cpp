// Deltas applied to a text: inserts that carry exactly their attributes, and marks.
#include <limits>

#include "kelm/core/range_check.hpp"
#include "kelm/delta/string_slice.hpp"
#include "kelm/handler/scalar_handlers.hpp"
#include "kelm/txn/transaction.hpp"

namespace kelm {
namespace {

using DeltaStyleChanges = std::vector<std::pair<std::string, KelmValue>>;

base::Result<std::uint64_t, KelmError> checked_end(std::uint64_t start, std::uint64_t n, std::uint64_t len) {
  if (n > std::numeric_limits<std::uint64_t>::max() - start) {
    return base::Err(KelmError::out_of_bound(std::numeric_limits<std::uint64_t>::max(), len,
                                             range_check_position(__FILE__, __LINE__)));
  }
  return start + n;
}

struct PendingMark {
  std::uint64_t start, end;
  DeltaStyleChanges styles;
};

}  // namespace

base::Result<void, KelmError> TextHandler::apply_delta(Transaction* txn, const std::vector<TextDeltaItem>& delta) {
  if (attached_ && !txn) return in_pending_txn([&](Transaction& t) { return apply_delta(&t, delta); });
  // Item by item: an item that fails stops the delta, and what the items before it recorded
  // stays (a detached text given a transaction is refused by the first item that would edit).
  {
    std::vector<PendingMark> marks;
    std::uint64_t index = 0;
    for (const TextDeltaItem& item : delta) {
      switch (item.kind) {
        case TextDeltaItem::Kind::Retain: {
          WF_TRY(std::uint64_t end, checked_end(index, item.count, len_unicode()));
          if (item.attributes && !item.attributes->empty()) {
            marks.push_back({index, end, DeltaStyleChanges(item.attributes->begin(), item.attributes->end())});
          }
          index = end;
          break;
        }
        case TextDeltaItem::Kind::Delete: WF_TRY_VOID(delete_range(txn, index, item.count)); break;
        case TextDeltaItem::Kind::Insert: {
          std::uint64_t n = utf8_scalar_count(item.text);
          if (n == 0) break;
          WF_TRY(std::uint64_t end, checked_end(index, n, len_unicode()));
          // Inherited styles the item does not name come off the new text.
          WF_TRY(DeltaStyleChanges changes,
                 insert_with_attributes(txn, index, item.text, item.attributes.value_or(TextAttributes{})));
          marks.push_back({index, end, std::move(changes)});
          index = end;
          break;
        }
      }
    }
    std::uint64_t len = len_unicode();
    for (const PendingMark& pending : marks) {
      if (pending.styles.empty()) continue;
      if (pending.start >= len) {
        WF_TRY_VOID(insert(txn, len, std::string(pending.start - len + 1, '\n')));
        len = pending.start + 1;
      }
      for (const auto& [key, value] : pending.styles) WF_TRY_VOID(mark(txn, pending.start, pending.end, key, value));
    }
    return {};
  }
}

}  // namespace kelm
