// One item of a sequence difference: keep `len` source units (Retain), or insert a value and
// then remove `del` source units (Replace). An insert is a Replace with del 0, a deletion a
// Replace with an empty value. The split and merge rules below fix how many items a delta has.
//
// The value type V supplies:
//   std::uint64_t length() const;            units of the value
//   static V make_empty();                   the value a pure deletion carries
//   V split_off(std::uint64_t p);            keeps [0, p), returns [p, end)
//   bool can_join(const V& next) const;      `next` may be joined after this value
//   void join_after(const V& next); void join_before(const V& prev);
//   bool try_insert_at(std::uint64_t p, const V& other);
// The attribute type A supplies ==, `bool is_empty() const` and `void compose(const A&)`.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "kelm/core/panic.hpp"

namespace kelm {

template <class V, class A>
struct DeltaItem {
  enum class Kind : std::uint8_t { Retain, Replace };

  Kind kind = Kind::Retain;
  std::uint64_t len = 0;  // Retain only
  V value{};              // Replace only
  A attr{};
  std::uint64_t del = 0;  // Replace only

  static DeltaItem retain(std::uint64_t len, A attr = A{}) {
    DeltaItem item;
    item.len = len;
    item.attr = std::move(attr);
    return item;
  }
  static DeltaItem replace(V value, A attr = A{}, std::uint64_t del = 0) {
    DeltaItem item;
    item.kind = Kind::Replace;
    item.value = std::move(value);
    item.attr = std::move(attr);
    item.del = del;
    return item;
  }
  static DeltaItem deletion(std::uint64_t del) { return replace(V::make_empty(), A{}, del); }

  bool is_retain() const { return kind == Kind::Retain; }
  bool is_replace() const { return kind == Kind::Replace; }
  std::uint64_t data_len() const { return is_retain() ? len : value.length(); }
  std::uint64_t delta_len() const { return is_retain() ? len : value.length() + del; }
  bool is_removable() const { return delta_len() == 0; }
  bool is_pure_deletion() const { return is_replace() && value.length() == 0; }

  // Keeps [0, p) in delta units and returns the rest.
  DeltaItem split(std::uint64_t p) {
    if (is_retain()) {
      if (p > len) panic("assertion failed: pos <= len");
      DeltaItem tail = retain(len - p, attr);
      len = p;
      return tail;
    }
    std::uint64_t v = value.length();
    if (p < v) {
      DeltaItem tail = replace(value.split_off(p), attr, del);
      del = 0;
      return tail;
    }
    if (p > v + del) panic("assertion failed: pos <= delta_len");
    DeltaItem tail = deletion(v + del - p);
    del = p - v;
    return tail;
  }

  bool mergeable_with(const DeltaItem& next) const {
    if (kind != next.kind || !(attr == next.attr)) return false;
    return is_retain() || value.can_join(next.value);
  }

  void merge_after(const DeltaItem& next) {
    if (kind != next.kind) panic(kUnreachable);
    if (is_retain()) {
      len += next.len;
    } else {
      value.join_after(next.value);
      del += next.del;
    }
  }

  void merge_before(const DeltaItem& prev) {
    if (kind != prev.kind) panic(kUnreachable);
    if (is_retain()) {
      len += prev.len;
    } else {
      value.join_before(prev.value);
      del += prev.del;
    }
  }

  // Takes `other` in at offset p; on refusal hands it back unchanged.
  std::optional<DeltaItem> try_absorb(std::uint64_t p, DeltaItem other) {
    if (is_retain() && other.is_retain()) {
      if (!(attr == other.attr)) return other;
      len += other.len;
      return std::nullopt;
    }
    if (is_replace() && other.is_replace()) {
      if (value.length() == 0 && other.value.length() == 0) {
        del += other.del;
        return std::nullopt;
      }
      if (attr == other.attr && value.try_insert_at(p, other.value)) {
        del += other.del;
        return std::nullopt;
      }
    }
    return other;
  }

  struct Following {
    std::optional<DeltaItem> first, second;
  };

  // Applies `change` to the units [start, end) of this item, cutting it into up to three
  // pieces; returns the pieces that now follow this item.
  template <class F>
  Following update_range(std::uint64_t start, std::uint64_t end, F&& change) {
    Following out;
    std::uint64_t total = delta_len();
    if (start == 0 && end == total) {
      change(*this);
      return out;
    }
    if (start == 0) {
      DeltaItem tail = split(end);
      change(*this);
      if (mergeable_with(tail)) {
        merge_after(tail);
      } else {
        out.first = std::move(tail);
      }
      return out;
    }
    if (end == total) {
      DeltaItem tail = split(start);
      change(tail);
      if (mergeable_with(tail)) {
        merge_after(tail);
      } else {
        out.first = std::move(tail);
      }
      return out;
    }
    DeltaItem right = split(end);
    DeltaItem middle = split(start);
    change(middle);
    if (middle.is_removable()) {
      if (mergeable_with(right)) {
        merge_after(right);
      } else {
        out.first = std::move(right);
      }
    } else if (middle.mergeable_with(right)) {
      middle.merge_after(right);
      if (mergeable_with(middle)) {
        merge_after(middle);
      } else {
        out.first = std::move(middle);
      }
    } else if (mergeable_with(middle)) {
      merge_after(middle);
      out.first = std::move(right);
    } else {
      out.first = std::move(middle);
      out.second = std::move(right);
    }
    return out;
  }
};

}  // namespace kelm
