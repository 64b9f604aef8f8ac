/*
 * Builds positional list edits and combines them. Every item enters an edit through push, which
 * keeps the normal form: no empty item, no two neighbours of one kind, no insert right after a
 * delete. compose and transform read two edits side by side through cursors, cutting items so that
 * both sides cover the same elements. invert and apply_to walk one edit against a list of values.
 */
#include "kelm/undo/list_edit.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace kelm {

namespace {

using Kind = ListEditItem::Kind;
constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();

// An edit read from its front, items split as needed; past its end it keeps everything.
class EditCursor {
 public:
  explicit EditCursor(const ListEdit& edit) : items_(edit.items()) {}

  bool done() const { return at_ == items_.size(); }
  Kind kind() const { return done() ? Kind::Retain : items_[at_].kind; }
  // Endless past the end, so the smaller of two cursors' left() is then what the other one has.
  std::uint64_t left() const { return done() ? kEndless : items_[at_].length() - offset_; }

  // The next n elements (at most what the front item has left) as an item of its kind.
  ListEditItem take(std::uint64_t n) {
    if (done()) return ListEditItem{Kind::Retain, n, {}};
    const ListEditItem& item = items_[at_];
    n = std::min(n, left());
    ListEditItem out{item.kind, 0, {}};
    if (item.kind == Kind::Insert)
      out.values.assign(item.values.begin() + static_cast<std::ptrdiff_t>(offset_),
                        item.values.begin() + static_cast<std::ptrdiff_t>(offset_ + n));
    else
      out.count = n;
    offset_ += n;
    // Moving on as soon as an item is used up keeps left() above zero for the item in front.
    if (offset_ == item.length()) {
      ++at_;
      offset_ = 0;
    }
    return out;
  }
  ListEditItem take_all() { return take(left()); }

 private:
  const std::vector<ListEditItem>& items_;
  std::size_t at_ = 0;
  std::uint64_t offset_ = 0;
};

}  // namespace

void ListEdit::retain(std::uint64_t n) { push(ListEditItem{Kind::Retain, n, {}}); }
void ListEdit::insert(std::vector<ListEditValue> values) { push(ListEditItem{Kind::Insert, 0, std::move(values)}); }
void ListEdit::remove(std::uint64_t n) { push(ListEditItem{Kind::Delete, n, {}}); }

void ListEdit::push(ListEditItem item) {
  if (item.length() == 0) return;
  if (!items_.empty() && items_.back().kind == item.kind) {
    ListEditItem& last = items_.back();
    if (item.kind == Kind::Insert) last.values.insert(last.values.end(), item.values.begin(), item.values.end());
    else last.count += item.count;
    return;
  }
  if (item.kind == Kind::Insert && !items_.empty() && items_.back().kind == Kind::Delete) {
    // At one position inserts precede deletes.
    ListEditItem del = std::move(items_.back());
    // The delete steps aside so that the insert can join one before it: Insert x, Delete 2
    // followed by y becomes Insert xy, Delete 2. The call below goes one level deep, since two
    // deletes never stand side by side.
    items_.pop_back();
    push(std::move(item));
    items_.push_back(std::move(del));
    return;
  }
  items_.push_back(std::move(item));
}

void ListEdit::trim() {
  if (!items_.empty() && items_.back().kind == Kind::Retain) items_.pop_back();
}

ListEdit list_edit_from_delta(const ListDelta& delta) {
  ListEdit edit;
  for (const auto& item : delta.items()) {
    if (item.is_retain()) {
      edit.retain(item.len);
      continue;
    }
    std::vector<ListEditValue> values;
    for (const KelmValue& v : item.value) values.push_back(ListEditValue{v, std::nullopt, std::nullopt});
    edit.insert(std::move(values));
    edit.remove(item.del);
  }
  edit.trim();
  return edit;
}

// pos counts along before, so an insert leaves it alone. With before abcd, the edit Retain 1,
// Insert x, Delete 2 gives Retain 1, Insert bc, Delete 1, which turns axd back into abcd.
ListEdit invert(const ListEdit& edit, const std::vector<KelmValue>& before,
                const std::function<ListEditValue(const KelmValue&, std::size_t index)>& keep) {
  ListEdit out;
  std::uint64_t pos = 0;
  for (const auto& item : edit.items()) {
    switch (item.kind) {
      case Kind::Retain:
        out.retain(item.count);
        pos += item.count;
        break;
      case Kind::Insert: out.remove(item.values.size()); break;
      case Kind::Delete: {
        std::vector<ListEditValue> removed;
        for (std::uint64_t i = pos; i < pos + item.count && i < before.size(); ++i) removed.push_back(keep(before[i], static_cast<std::size_t>(i)));
        out.insert(std::move(removed));
        pos += item.count;
        break;
      }
    }
  }
  return out;
}

// The two edits meet in the list between them. With Insert xy first and Retain 1, Delete 2 second,
// x is kept, y cancels out and the delete's remaining element comes from the original list: Insert
// x, Delete 1.
ListEdit compose(const ListEdit& first, const ListEdit& second) {
  EditCursor a(first), b(second);
  ListEdit out;
  while (!a.done() || !b.done()) {
    if (b.kind() == Kind::Insert) {
      out.push(b.take_all());
    } else if (a.kind() == Kind::Delete) {
      // What the first edit deleted is not in the list the second one counts, so b stays where it
      // is.
      out.push(a.take_all());
    } else if (a.done()) {
      out.push(b.take_all());  // past the end of `first` everything stands as it was
    } else {
      const std::uint64_t n = std::min(a.left(), b.left());
      ListEditItem kept = a.take(n);
      ListEditItem then = b.take(n);
      if (then.kind == Kind::Retain) out.push(std::move(kept));
      else if (kept.kind == Kind::Retain) out.remove(n);
      // else: an element `first` inserted and `second` removed never was
    }
  }
  out.trim();
  return out;
}

ListEdit transform(const ListEdit& edit, const ListEdit& other, bool edit_first) {
  EditCursor a(edit), b(other);
  ListEdit out;
  while (!a.done()) {
    if (a.kind() == Kind::Insert && (edit_first || b.kind() != Kind::Insert)) {
      out.push(a.take_all());
    } else if (b.kind() == Kind::Insert) {
      // Their elements are in the list by now, so the result steps over them.
      out.retain(b.take_all().length());
    } else {
      const std::uint64_t n = std::min(a.left(), b.left());
      ListEditItem mine = a.take(n);
      ListEditItem theirs = b.take(n);
      if (theirs.kind == Kind::Delete) continue;  // gone already: nothing left to keep or remove
      out.push(std::move(mine));
    }
  }
  out.trim();
  return out;
}

void apply_to(std::vector<KelmValue>& values, const ListEdit& edit) {
  std::size_t pos = 0;
  for (const auto& item : edit.items()) {
    switch (item.kind) {
      case Kind::Retain: pos = static_cast<std::size_t>(std::min<std::uint64_t>(values.size(), pos + item.count)); break;
      case Kind::Insert:
        // pos moves on with each value, which keeps the values in order.
        for (const auto& v : item.values) values.insert(values.begin() + static_cast<std::ptrdiff_t>(pos++), v.value);
        break;
      case Kind::Delete: {
        // pos never passes the end, so the subtraction cannot wrap.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(item.count, values.size() - pos));
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(pos),
                     values.begin() + static_cast<std::ptrdiff_t>(pos + n));
        break;
      }
    }
  }
}

}  // namespace kelm
