/*
 * Gathers the deletes and inserts between two retains and writes them out in a fixed order, so
 * that equal changes read the same. Text puts the delete first, lists put the inserts first. Lists
 * then get a joining pass, as the reordering can bring matching items together.
 */
#include "kelm/diff_calc/delta_order.hpp"

namespace kelm {

void TextDeltaInOrder::flush() {
  // With no edit pending the retained count stays, so retains of 2 and 3 add up to 5, and take()
  // can discard a count left at the end.
  if (deleted_ == 0 && inserted_.empty()) return;
  delta_.append_retain(retained_);
  retained_ = 0;
  delta_.append_delete(deleted_);
  deleted_ = 0;
  for (ChunkValue& v : inserted_) delta_.append_insert(std::move(v));
  inserted_.clear();
}

void TextDeltaInOrder::retain(std::uint64_t n) {
  if (n == 0) return;
  flush();
  retained_ += n;
}

void TextDeltaInOrder::remove(std::uint64_t n) { deleted_ += n; }

void TextDeltaInOrder::insert(ChunkValue value) {
  if (value.length() > 0) inserted_.push_back(std::move(value));
}

ChunkDelta TextDeltaInOrder::take() {
  flush();
  retained_ = 0;
  ChunkDelta out = std::move(delta_);
  delta_ = ChunkDelta();
  return out;
}

ChunkDelta in_text_order(const ChunkDelta& delta) {
  TextDeltaInOrder out;
  for (const ChunkDeltaItem& item : delta.items()) {
    if (item.is_retain()) {
      out.retain(item.len);
      continue;
    }
    // One item can carry both a delete and an insert; a zero length on either side adds nothing.
    out.remove(item.del);
    out.insert(item.value);
  }
  return out.take();
}

void put_in_order(ListRawDiff& diff) {
  ListRawDiff out;
  out.reserve(diff.size());
  std::uint64_t deleted = 0;
  std::vector<ListRawItem> inserted;
  auto flush = [&] {
    for (ListRawItem& item : inserted) out.push_back(std::move(item));
    if (deleted > 0) out.push_back(ListRawItem::remove(deleted));
    deleted = 0;
    inserted.clear();
  };
  for (ListRawItem& item : diff) {
    if (item.kind == ListRawItem::Kind::Retain) {
      flush();
      out.push_back(std::move(item));
    } else if (item.kind == ListRawItem::Kind::Delete) {
      deleted += item.n;
    } else {
      inserted.push_back(std::move(item));
    }
  }
  flush();
  diff = std::move(out);
  normalize_list_diff(diff);
}

void normalize_list_diff(ListRawDiff& diff) {
  ListRawDiff out;
  out.reserve(diff.size());
  for (ListRawItem& item : diff) {
    if (!out.empty() && out.back().kind == item.kind) {
      ListRawItem& last = out.back();
      if (item.kind != ListRawItem::Kind::Insert) {
        last.n += item.n;
        continue;
      }
      const std::uint32_t n = last.insert_count();
      // Counter and lamport must both follow on: a run of 2 at counter 10 and lamport 5 joins one
      // at 12 and 7.
      if (last.id.peer == item.id.peer && last.id.counter + static_cast<Counter>(n) == item.id.counter &&
          last.id.lamport + n == item.id.lamport) {
        std::vector<KelmValue> joined(last.values->begin() + last.start, last.values->begin() + last.end);
        joined.insert(joined.end(), item.values->begin() + item.start, item.values->begin() + item.end);
        last = ListRawItem::insert(std::move(joined), last.id);
        continue;
      }
    }
    out.push_back(std::move(item));
  }
  diff = std::move(out);
}


}  // namespace kelm
