#include "kelm/diff_calc/delta_order.hpp"

namespace kelm {

void TextDeltaInOrder::flush() {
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
    if (deleted > 0) out.push_back(ListRawItem::remove(deleted));
    for (ListRawItem& item : inserted) out.push_back(std::move(item));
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
}

}  // namespace kelm
