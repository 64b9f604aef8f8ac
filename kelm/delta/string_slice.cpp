/*
 * Cuts, joins and edits text whose positions count scalar values while its storage is addressed in
 * bytes, so utf8_byte_offset translates before a cut or an inner insertion. Shared slices only
 * move their bounds over the common buffer; owned ones change their own string. Every path adjusts
 * chars_ too, which lets length() answer without a scan. For shared slices can_join must hold
 * before a join, since the join just takes over the other slice's bound.
 */
#include "kelm/delta/string_slice.hpp"

#include <utility>

#include "kelm/core/panic.hpp"

namespace kelm {

std::uint64_t utf8_scalar_count(std::string_view bytes) {
  std::uint64_t n = 0;
  // Continuation bytes have the form 10xxxxxx, so a two-byte character counts once, at its lead
  // byte.
  for (unsigned char c : bytes) n += (c & 0xC0) != 0x80;
  return n;
}

std::size_t utf8_byte_offset(std::string_view bytes, std::uint64_t p) {
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
      if (seen == p) return i;
      ++seen;
    }
  }
  // The end has no lead byte to match, so it is handled after the loop.
  if (seen == p) return bytes.size();
  panic("assertion failed: pos <= len");
}

StringSlice StringSlice::shared(const AppendOnlyBytes& buffer, std::uint32_t start, std::uint32_t end) {
  return shared(buffer.shared(), start, end);
}

StringSlice StringSlice::shared(std::shared_ptr<std::string> buffer, std::uint32_t start, std::uint32_t end) {
  StringSlice s;
  s.buffer_ = std::move(buffer);
  s.start_ = start;
  s.end_ = end;
  s.capacity_ = 0;
  s.chars_ = utf8_scalar_count(s.bytes());
  return s;
}

StringSlice StringSlice::split_off(std::uint64_t p) {
  std::size_t at = utf8_byte_offset(bytes(), p);
  StringSlice tail;
  if (is_shared()) {
    // The copy must precede the change to end_, because the tail keeps the old end.
    tail = *this;
    tail.start_ = start_ + static_cast<std::uint32_t>(at);
    end_ = tail.start_;
  } else {
    // The tail's capacity is just its size; the head keeps its former capacity.
    tail = owned(owned_.substr(at));
    owned_.resize(at);
  }
  tail.chars_ = chars_ - p;
  chars_ = p;
  return tail;
}

bool StringSlice::can_join(const StringSlice& next) const {
  if (is_shared() != next.is_shared()) return false;
  if (is_shared()) return buffer_ == next.buffer_ && end_ == next.start_;
  return owned_.size() + next.owned_.size() <= capacity_;
}

void StringSlice::join_after(const StringSlice& next) {
  if (is_shared()) {
    end_ = next.end_;
  } else {
    owned_.append(next.bytes());
    if (owned_.size() > capacity_) capacity_ = owned_.size();
  }
  chars_ += next.chars_;
}

void StringSlice::join_before(const StringSlice& prev) {
  if (is_shared()) {
    start_ = prev.start_;
  } else {
    owned_.insert(0, prev.bytes());
    if (owned_.size() > capacity_) capacity_ = owned_.size();
  }
  chars_ += prev.chars_;
}

bool StringSlice::try_insert_at(std::uint64_t p, const StringSlice& other) {
  // A refusal comes before the range check, so a bad position panics only when the text would fit.
  if (is_shared() || owned_.size() + other.bytes().size() > capacity_) return false;
  if (p > chars_) panic(kUnreachable);
  owned_.insert(utf8_byte_offset(owned_, p), other.bytes());
  chars_ += other.chars_;
  return true;
}

}  // namespace kelm
