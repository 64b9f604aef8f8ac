// SeqDelta: a change to a sequence as items that walk the old sequence from its start, each
// keeping (Retain), inserting (Insert) or removing (Delete) elements. Pushing keeps one normal
// form (neighbours of one kind merge, inserts go before deletes at one position), so equal
// changes have equal deltas; `compose` gives the delta of applying one after the other.
//
//   kelm::SeqDelta<Run, Attr> d;
//   d.push(Entry::retain(2));
//   d.push(Entry::insert(run));
//   auto both = kelm::compose(d, later);
//
// Run supplies: std::uint64_t len() const; bool try_append(const Run& next) (joins `next` after
// itself when the two form one run); Run split_front(std::uint64_t n) (removes and returns the
// first n elements). Attr supplies ==.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelm {

template <class Run, class Attr>
struct SeqDeltaEntry {
  enum class Kind : std::uint8_t { Retain, Insert, Delete };
  Kind kind = Kind::Retain;
  std::uint64_t count = 0;  // Retain, Delete
  Run insert{};             // Insert
  Attr attributes{};

  static SeqDeltaEntry retain(std::uint64_t n, Attr attr = Attr{}) { return {Kind::Retain, n, Run{}, std::move(attr)}; }
  static SeqDeltaEntry remove(std::uint64_t n, Attr attr = Attr{}) { return {Kind::Delete, n, Run{}, std::move(attr)}; }
  static SeqDeltaEntry insert_run(Run run, Attr attr = Attr{}) { return {Kind::Insert, 0, std::move(run), std::move(attr)}; }

  bool is_retain() const { return kind == Kind::Retain; }
  bool is_insert() const { return kind == Kind::Insert; }
  bool is_delete() const { return kind == Kind::Delete; }
  std::uint64_t length() const { return is_insert() ? insert.len() : count; }

  // Removes the first n elements (n below the length) and returns them as an item of the same kind.
  SeqDeltaEntry split_front(std::uint64_t n) {
    if (is_insert()) return insert_run(insert.split_front(n), attributes);
    count -= n;
    return SeqDeltaEntry{kind, n, Run{}, attributes};
  }

  friend bool operator==(const SeqDeltaEntry& a, const SeqDeltaEntry& b) {
    if (a.kind != b.kind || !(a.attributes == b.attributes)) return false;
    return a.is_insert() ? a.insert == b.insert : a.count == b.count;
  }
};

template <class Run, class Attr>
class SeqDelta {
 public:
  using Entry = SeqDeltaEntry<Run, Attr>;

  SeqDelta() = default;
  static SeqDelta from(std::vector<Entry> items) {
    SeqDelta d;
    for (Entry& e : items) d.push(std::move(e));
    return d;
  }

  const std::vector<Entry>& items() const { return vec_; }
  bool empty() const { return vec_.empty(); }

  void push(Entry x) {
    if (vec_.empty()) return vec_.push_back(std::move(x));
    Entry& last = vec_.back();
    if (x.is_delete()) {
      if (last.is_delete()) {
        last.count += x.count;
      } else {
        vec_.push_back(std::move(x));
      }
    } else if (x.is_insert() && last.is_delete()) {
      // At one position inserts precede deletes.
      Entry del = std::move(vec_.back());
      vec_.pop_back();
      if (vec_.empty() || !try_merge_insert(vec_.back(), x)) vec_.push_back(std::move(x));
      vec_.push_back(std::move(del));
    } else if (x.is_insert() && last.is_insert()) {
      if (!try_merge_insert(last, x)) vec_.push_back(std::move(x));
    } else if (x.is_retain() && last.is_retain()) {
      last.count += x.count;
    } else {
      vec_.push_back(std::move(x));
    }
  }

  friend bool operator==(const SeqDelta& a, const SeqDelta& b) { return a.vec_ == b.vec_; }

 private:
  static bool try_merge_insert(Entry& last, const Entry& x) {
    return last.is_insert() && last.attributes == x.attributes && last.insert.try_append(x.insert);
  }
  std::vector<Entry> vec_;
};

// A delta consumed from its front; the items are held reversed so the front is at the back.
template <class Run, class Attr>
class SeqDeltaStack {
 public:
  using Entry = SeqDeltaEntry<Run, Attr>;
  explicit SeqDeltaStack(const SeqDelta<Run, Attr>& d) : items_(d.items().rbegin(), d.items().rend()) {}

  bool empty() const { return items_.empty(); }
  Entry& front() { return items_.back(); }
  Entry pop() {
    Entry e = std::move(items_.back());
    items_.pop_back();
    return e;
  }
  // The front cut to at most n elements; an exhausted delta keeps the rest: a Retain of the
  // filler's length.
  Entry take(std::uint64_t n, std::uint64_t filler_len) {
    if (items_.empty()) return Entry::retain(filler_len);
    if (n >= front().length()) return pop();
    return front().split_front(n);
  }

 private:
  std::vector<Entry> items_;
};

// The delta of applying a, then b.
template <class Run, class Attr>
SeqDelta<Run, Attr> compose(const SeqDelta<Run, Attr>& a, const SeqDelta<Run, Attr>& b) {
  using Entry = SeqDeltaEntry<Run, Attr>;
  SeqDeltaStack<Run, Attr> as(a), bs(b);
  SeqDelta<Run, Attr> out;
  // Inserts of a that b merely keeps pass through unchanged.
  while (!as.empty() && !bs.empty() && as.front().is_insert() && bs.front().is_retain() &&
         bs.front().count >= as.front().length()) {
    bs.front().count -= as.front().length();
    if (bs.front().count == 0) bs.pop();
    out.push(as.pop());
  }
  while (!bs.empty()) {
    if (bs.front().is_insert()) {
      out.push(bs.pop());
      continue;
    }
    if (!as.empty() && as.front().is_delete()) {
      out.push(as.pop());
      continue;
    }
    const std::uint64_t b_len = bs.front().length();
    const std::uint64_t n = std::min(as.empty() ? b_len : as.front().length(), b_len);
    Entry x = as.take(n, b_len);
    Entry y = bs.take(n, n);
    if (y.is_retain()) {
      if (x.is_retain()) {
        out.push(Entry::retain(n, y.attributes));
      } else {
        out.push(std::move(x));
      }
    } else if (x.is_retain()) {
      out.push(Entry::remove(n, y.attributes));
    }
    // An insert of a that b deletes cancels out.
  }
  while (!as.empty()) out.push(as.pop());
  return out;
}

}  // namespace kelm
