/*
 * Walks key ranges from either end, over one table, over an in-memory map, or over several such
 * sources merged into one. Calls to next and next_back may be mixed: both ends close in on the
 * same remaining range, so an entry is given out once. The merge looks ahead one item per source
 * and end, picks the smallest or largest key, and lets the newest source win when keys are equal.
 */
#include "kelm/kvstore/kv_iter.hpp"

#include <algorithm>

#include "kelm/kvstore/key_bytes.hpp"

namespace kelm {

namespace {

// One table between two positions (block, entry), both inclusive.
class TableRangeIter final : public KvIterator {
 public:
  TableRangeIter(SsTablePtr table, const KvBound& start, const KvBound& end, bool use_cache)
      : table_(std::move(table)), use_cache_(use_cache) {
    const std::size_t n = table_->block_count();
    if (n == 0) {
      exhausted_ = true;
      return;
    }
    // Front position.
    if (start.kind == KvBound::Kind::Unbounded) {
      fb_ = 0;
      front_ = fetch(0);
      fe_ = 0;
    } else {
      fb_ = table_->start_block_for(start.key);
      front_ = fetch(fb_);
      // With keys b, d, f in the block, start e gives entry 2. Start g gives 3, one past the end,
      // which normalise_front turns into entry 0 of the next block.
      fe_ = lower_bound(*front_, start.key);
    }
    // Back position.
    if (end.kind == KvBound::Kind::Unbounded) {
      bb_ = n - 1;
      back_ = fetch(bb_);
      be_ = static_cast<std::int64_t>(back_->len()) - 1;
    } else {
      bb_ = table_->end_block_for(end.key);
      back_ = bb_ == fb_ ? front_ : fetch(bb_);
      // Last entry not above the end key: with keys b, d, f, end e gives 2 - 1 = 1, which is d.
      // End a gives -1, which normalise_back turns into the last entry of the block before.
      be_ = static_cast<std::int64_t>(upper_bound(*back_, end.key)) - 1;
    }
    normalise_front();
    normalise_back();
    // From here on, while exhausted_ is false, both cursors sit on real entries, so next and
    // next_back can read without a range check.
    check_exhausted();
    // Excluded bounds drop the one entry equal to them, once both cursors sit on entries.
    if (!exhausted_ && start.kind == KvBound::Kind::Excluded && front_->key_at(fe_) == start.key) {
      ++fe_;
      normalise_front();
      check_exhausted();
    }
    if (!exhausted_ && end.kind == KvBound::Kind::Excluded && back_->key_at(std::size_t(be_)) == end.key) {
      --be_;
      normalise_back();
      check_exhausted();
    }
  }

  std::optional<KvItem> next() override {
    if (exhausted_) return std::nullopt;
    // Copied out before the cursor moves, because normalise_front may replace front_ and release
    // the block.
    KvItem item = item_at(*front_, fe_);
    ++fe_;
    normalise_front();
    check_exhausted();
    return item;
  }

  std::optional<KvItem> next_back() override {
    if (exhausted_) return std::nullopt;
    KvItem item = item_at(*back_, std::size_t(be_));
    --be_;
    normalise_back();
    check_exhausted();
    return item;
  }

 private:
  static KvItem item_at(const Block& block, std::size_t i) {
    BytesView v = block.value_at(i);
    return KvItem{block.key_at(i), Bytes(v.begin(), v.end())};
  }
  static std::size_t lower_bound(const Block& block, BytesView key) {
    std::size_t lo = 0, hi = block.len();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (key_less(block.key_at(mid), key)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }
  // The first entry whose key is greater than key.
  static std::size_t upper_bound(const Block& block, BytesView key) {
    std::size_t lo = 0, hi = block.len();
    while (lo < hi) {
      std::size_t mid = (lo + hi) / 2;
      if (key_less(key, block.key_at(mid))) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }
  BlockPtr fetch(std::size_t i) { return table_->fetch_block(i, use_cache_); }
  void normalise_front() {
    // Stops at the back cursor's block, so no block outside the range is fetched. When both
    // cursors reach the same block they share one pointer.
    while (fe_ >= front_->len() && fb_ < bb_) {
      ++fb_;
      fe_ = 0;
      front_ = fb_ == bb_ ? back_ : fetch(fb_);
    }
  }
  void normalise_back() {
    while (be_ < 0 && bb_ > fb_) {
      --bb_;
      back_ = bb_ == fb_ ? front_ : fetch(bb_);
      be_ = static_cast<std::int64_t>(back_->len()) - 1;
    }
  }
  void check_exhausted() {
    if (fb_ > bb_ || (fb_ == bb_ && std::int64_t(fe_) > be_)) exhausted_ = true;
  }

  SsTablePtr table_;
  bool use_cache_;
  bool exhausted_ = false;
  std::size_t fb_ = 0, bb_ = 0;
  std::size_t fe_ = 0;
  // Signed, so that -1 can stand for the place before a block's first entry.
  std::int64_t be_ = -1;
  BlockPtr front_, back_;
};

// Look-ahead on both ends of an iterator; a side that runs dry takes the other side's item.
struct Peekable {
  KvIteratorPtr inner;
  std::optional<KvItem> front, back;

  const KvItem* peek_front() {
    if (!front) {
      front = inner->next();
      // The last item left may already have been fetched for the other end. A moved-from optional
      // still counts as filled, so back has to be reset or the item would come out twice.
      if (!front) front = std::move(back), back.reset();
    }
    return front ? &*front : nullptr;
  }
  const KvItem* peek_back() {
    if (!back) {
      back = inner->next_back();
      if (!back) back = std::move(front), front.reset();
    }
    return back ? &*back : nullptr;
  }
  std::optional<KvItem> take_front() {
    peek_front();
    auto item = std::move(front);
    front.reset();
    return item;
  }
  std::optional<KvItem> take_back() {
    peek_back();
    auto item = std::move(back);
    back.reset();
    return item;
  }
};

class MergeIter final : public KvIterator {
 public:
  MergeIter(std::vector<KvIteratorPtr> iters, bool skip_empty) : skip_empty_(skip_empty) {
    for (auto& it : iters) parts_.push_back(Peekable{std::move(it), {}, {}});
  }

  std::optional<KvItem> next() override {
    while (true) {
      auto item = step(true);
      // Empty values are dropped only after the merge. If the newest source has k with an empty
      // value and an older one has k = v, step discards the older copy first, so k stays hidden.
      if (!item || !(skip_empty_ && item->value.empty())) return item;
    }
  }
  std::optional<KvItem> next_back() override {
    while (true) {
      auto item = step(false);
      if (!item || !(skip_empty_ && item->value.empty())) return item;
    }
  }

 private:
  std::optional<KvItem> step(bool forward) {
    Peekable* best = nullptr;
    for (auto& part : parts_) {
      const KvItem* item = forward ? part.peek_front() : part.peek_back();
      if (!item) continue;
      if (!best) {
        best = &part;
        continue;
      }
      const Bytes& best_key = forward ? best->front->key : best->back->key;
      if (item->key == best_key) {
        // parts_ runs from newest to oldest, so best came from a newer source than this one. The
        // older copy must be consumed now, or a later step would return the key again.
        forward ? part.take_front() : part.take_back();  // an older copy of the same key
      } else if (forward ? key_less(item->key, best_key) : key_less(best_key, item->key)) {
        best = &part;
      }
    }
    if (!best) return std::nullopt;
    return forward ? best->take_front() : best->take_back();
  }

  std::vector<Peekable> parts_;
  bool skip_empty_;
};

// Walks the half-open range from begin_ to end_. It holds plain map iterators, so the map must
// outlive it and keep the entries in the range.
class MemRangeIter final : public KvIterator {
 public:
  using It = std::map<Bytes, Bytes>::const_iterator;
  MemRangeIter(It begin, It end) : begin_(begin), end_(end) {}
  std::optional<KvItem> next() override {
    if (begin_ == end_) return std::nullopt;
    KvItem item{begin_->first, begin_->second};
    ++begin_;
    return item;
  }
  std::optional<KvItem> next_back() override {
    if (begin_ == end_) return std::nullopt;
    --end_;
    return KvItem{end_->first, end_->second};
  }

 private:
  It begin_, end_;
};

}  // namespace

KvIteratorPtr table_range_iter(const SsTablePtr& table, const KvBound& start, const KvBound& end, bool use_cache) {
  return std::make_unique<TableRangeIter>(table, start, end, use_cache);
}

KvIteratorPtr merge_iter(std::vector<KvIteratorPtr> newest_first, bool skip_empty) {
  return std::make_unique<MergeIter>(std::move(newest_first), skip_empty);
}

KvIteratorPtr mem_range_iter(const std::map<Bytes, Bytes>& map, const KvBound& start, const KvBound& end) {
  auto lo = start.kind == KvBound::Kind::Unbounded ? map.begin()
            : start.kind == KvBound::Kind::Included ? map.lower_bound(start.key)
                                                     : map.upper_bound(start.key);
  // hi is one past the last entry wanted. With keys a, c, e, start excluding a and end including
  // c, lo is c and hi is e, which yields just c.
  auto hi = end.kind == KvBound::Kind::Unbounded ? map.end()
            : end.kind == KvBound::Kind::Included ? map.upper_bound(end.key)
                                                   : map.lower_bound(end.key);
  // A range whose start lies after its end is empty.
  if (lo != map.end() && hi != map.end() && hi->first < lo->first) hi = lo;
  // With keys a and c, start excluding c and end including a, lo is the map's end while hi is c.
  // Without this line the iterator would step past the end of the map.
  if (lo == map.end()) hi = lo;
  return std::make_unique<MemRangeIter>(lo, hi);
}

}  // namespace kelm
