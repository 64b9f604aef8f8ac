// Run-length vocabulary: atom lengths, merging adjacent runs, slicing, search by atom index.
//
//   kelm::IdSpan a{p, 0, 5}, b{p, 5, 9};
//   if (kelm::merge_id_span(a, b)) ...           // a is now p 0..9; MergeFailed otherwise
//   kelm::RleVec<MyRun> runs;                    // MyRun has atom_len(), can_merge(), merge(), slice()
//   runs.push(run);                              // merged into the last run when it continues it
//   auto [index, offset] = runs.find_atom(42);   // run holding atom 42 and the offset inside it
//   std::size_t i = kelm::search_atom_index(starts, 8);   // last run whose start <= 8
//   auto part = kelm::part_not_in(vv, peer, counter, len); // the atom range vv does not hold
//   kelm::debug_string(runs);                     // RleVec { vec: [IdSpan { … }, …] }
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/ids.hpp"
#include "kelm/core/panic.hpp"
#include "kelm/version/version_vector.hpp"

namespace kelm {

// The error of merging two runs that do not continue each other.
struct MergeFailed {
  friend bool operator==(MergeFailed, MergeFailed) { return true; }
};
inline std::string debug_string(MergeFailed) { return "MergeFailed"; }

// Extends a by b when b continues a (same peer, a.end == b.start).
base::Result<void, MergeFailed> merge_id_span(IdSpan& a, const IdSpan& b);

// The position of the run holding index i among runs sorted by start: the last run whose
// start <= i. Stops on an empty list (callers never pass one).
template <class StartOf, class Runs>
std::size_t search_atom_index(const Runs& runs, std::int64_t i, StartOf start_of) {
  std::size_t n = runs.size();
  if (n == 0) panic("index out of bounds: the len is 0 but the index is 0");
  std::size_t mid = 0;
  if (n > 1) {
    std::size_t lo = 0, hi = n - 1;
    while (true) {
      mid = (lo + hi) / 2;
      std::int64_t s = start_of(runs[mid]);
      if (i < s) {
        if (lo >= mid) {
          mid = lo;
          break;
        }
        hi = mid;
      } else if (i == s) {
        break;
      } else {
        lo = mid + 1;
        if (lo >= hi) {
          mid = lo;
          break;
        }
      }
    }
  }
  return (i < start_of(runs[mid]) && mid > 0) ? mid - 1 : mid;
}

// The same over a list of start indexes.
inline std::size_t search_atom_index(const std::vector<std::int64_t>& starts, std::int64_t i) {
  return search_atom_index(starts, i, [](std::int64_t s) { return s; });
}

// The atom offsets [from, to) of a run of peer at counter with length len that vv does not hold;
// nothing when vv holds it all.
struct AtomRange {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  friend bool operator==(const AtomRange&, const AtomRange&) = default;
};
std::optional<AtomRange> part_not_in(const VersionVector& vv, PeerID peer, Counter counter, std::uint32_t len);

// End of a change's span: counter + atom length, saturating.
inline Counter change_span_end(Counter counter, std::uint64_t atom_len) {
  return saturating_counter_add(counter, static_cast<std::int64_t>(atom_len));
}

// Atom length of operations each starting at a counter: last.counter + last.len - first.counter.
inline std::uint64_t ops_atom_len(Counter first_counter, Counter last_counter, std::uint64_t last_len) {
  std::int64_t len = std::int64_t(last_counter) + std::int64_t(last_len) - std::int64_t(first_counter);
  if (len < 0) panic("assertion failed: atom length is not negative");
  return static_cast<std::uint64_t>(len);
}

// A list of runs in atom order. T offers:
//   std::uint64_t atom_len() const;  bool can_merge(const T&) const;  void merge(const T&);
//   T slice(std::uint64_t from, std::uint64_t to) const;
template <class T>
class RleVec {
 public:
  RleVec() = default;

  // Appends a run, merging it into the last one when it continues it.
  void push(T run) {
    if (run.atom_len() == 0) return;
    if (!runs_.empty() && runs_.back().can_merge(run)) {
      runs_.back().merge(run);
    } else {
      starts_.push_back(total_);
      runs_.push_back(std::move(run));
    }
    recount_tail();
  }

  std::size_t size() const { return runs_.size(); }
  bool empty() const { return runs_.empty(); }
  std::uint64_t atom_len() const { return total_; }
  const T& operator[](std::size_t i) const { return runs_[i]; }
  const std::vector<T>& runs() const { return runs_; }
  std::uint64_t start_of(std::size_t i) const { return starts_[i]; }

  // The run holding atom index and the offset inside it; nothing beyond the end.
  std::optional<std::pair<std::size_t, std::uint64_t>> find_atom(std::uint64_t index) const {
    if (index >= total_) return std::nullopt;
    std::size_t i = search_atom_index(starts_, static_cast<std::int64_t>(index),
                                      [](std::uint64_t s) { return static_cast<std::int64_t>(s); });
    return std::make_pair(i, index - starts_[i]);
  }

  // The runs covering atoms [from, to), the first and last cut to size.
  std::vector<T> slice(std::uint64_t from, std::uint64_t to) const {
    std::vector<T> out;
    if (from >= to || from >= total_) return out;
    if (to > total_) to = total_;
    auto first = find_atom(from);
    for (std::size_t i = first->first; i < runs_.size() && starts_[i] < to; ++i) {
      std::uint64_t s = starts_[i], len = runs_[i].atom_len();
      std::uint64_t a = from > s ? from - s : 0;
      std::uint64_t b = to < s + len ? to - s : len;
      out.push_back((a == 0 && b == len) ? runs_[i] : runs_[i].slice(a, b));
    }
    return out;
  }

 private:
  void recount_tail() { total_ = starts_.back() + runs_.back().atom_len(); }
  std::vector<T> runs_;
  std::vector<std::uint64_t> starts_;
  std::uint64_t total_ = 0;
};

// "RleVec { vec: [" the runs' debug forms, separated by ", ", "] }"; T has a debug_string.
template <class T>
std::string debug_string(const RleVec<T>& runs) {
  std::string out = "RleVec { vec: [";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_string(runs[i]);
  }
  return out + "] }";
}

}  // namespace kelm
