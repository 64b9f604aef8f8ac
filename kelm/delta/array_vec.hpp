// Inline storage for at most 8 list values: list deltas carry their values in these, so a run
// of n inserted values costs ceil(n / 8) items and no allocation per value.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kelm/core/panic.hpp"

namespace kelm {

template <class T, std::size_t N = 8>
class ArrayVec {
 public:
  static constexpr std::size_t kCapacity = N;

  ArrayVec() = default;
  ArrayVec(std::initializer_list<T> values) {
    for (const T& v : values) push(v);
  }
  static ArrayVec make_empty() { return ArrayVec(); }

  std::uint64_t length() const { return count_; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + count_; }

  void push(const T& v) {
    if (count_ >= N) panic(kUnreachable);
    items_[count_++] = v;
  }

  ArrayVec split_off(std::uint64_t p) {
    if (p > count_) panic("range start index out of range for slice");
    ArrayVec tail;
    for (std::size_t i = p; i < count_; ++i) tail.push(items_[i]);
    for (std::size_t i = p; i < count_; ++i) items_[i] = T{};
    count_ = p;
    return tail;
  }
  bool can_join(const ArrayVec& next) const { return count_ + next.count_ <= N; }
  void join_after(const ArrayVec& next) {
    if (!can_join(next)) panic(kUnreachable);
    for (const T& v : next) push(v);
  }
  void join_before(const ArrayVec& prev) {
    if (!can_join(prev)) panic(kUnreachable);
    ArrayVec joined = prev;
    joined.join_after(*this);
    *this = joined;
  }
  bool try_insert_at(std::uint64_t p, const ArrayVec& other) {
    if (p > count_ || !can_join(other)) return false;
    ArrayVec tail = split_off(p);
    join_after(other);
    join_after(tail);
    return true;
  }

  // Groups values 8 to an array, the last holding the remainder; none for no values.
  static std::vector<ArrayVec> chunk_values(const std::vector<T>& values) {
    std::vector<ArrayVec> out;
    for (const T& v : values) {
      if (out.empty() || out.back().count_ == N) out.emplace_back();
      out.back().push(v);
    }
    return out;
  }

  friend bool operator==(const ArrayVec& a, const ArrayVec& b) {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < a.count_; ++i) {
      if (!(a.items_[i] == b.items_[i])) return false;
    }
    return true;
  }

 private:
  std::array<T, N> items_{};
  std::size_t count_ = 0;
};

// The attribute of list deltas: whether the elements arrived by a move.
struct ListDeltaMeta {
  bool from_move = false;
  bool is_empty() const { return !from_move; }
  void compose(const ListDeltaMeta& other) { from_move = from_move || other.from_move; }
  friend bool operator==(const ListDeltaMeta& a, const ListDeltaMeta& b) { return a.from_move == b.from_move; }
};

}  // namespace kelm
