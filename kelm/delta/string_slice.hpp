// The text value of text deltas: a shared slice of an append-only byte buffer, or an owned
// string with a fixed logical capacity. Lengths count Unicode scalar values of the UTF-8 bytes.
// Shared slices join only with the directly following range of the same buffer; owned strings
// take further text only while their capacity lasts, so a delta built from many small edits
// stays short without unbounded growth of one item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelm {

// An append-only UTF-8 buffer whose ranges are handed out as shared slices.
class AppendOnlyBytes {
 public:
  AppendOnlyBytes() : data_(std::make_shared<std::string>()) {}
  // Appends text and returns its byte range.
  std::pair<std::uint32_t, std::uint32_t> append(std::string_view text) {
    auto start = static_cast<std::uint32_t>(data_->size());
    data_->append(text);
    return {start, static_cast<std::uint32_t>(data_->size())};
  }
  const std::shared_ptr<std::string>& shared() const { return data_; }

 private:
  std::shared_ptr<std::string> data_;
};

std::uint64_t utf8_scalar_count(std::string_view bytes);
// Byte offset of the p-th scalar value (bytes.size() when p is the count).
std::size_t utf8_byte_offset(std::string_view bytes, std::uint64_t p);

class StringSlice {
 public:
  static constexpr std::size_t kEmptyCapacity = 32;

  StringSlice() : StringSlice(std::string(), kEmptyCapacity) {}
  // An owned string whose capacity is exactly its size.
  static StringSlice owned(std::string text) {
    std::size_t cap = text.size();
    return StringSlice(std::move(text), cap);
  }
  static StringSlice owned_with_capacity(std::string text, std::size_t capacity) {
    return StringSlice(std::move(text), capacity < text.size() ? text.size() : capacity);
  }
  static StringSlice shared(const AppendOnlyBytes& buffer, std::uint32_t start, std::uint32_t end);
  static StringSlice shared(std::shared_ptr<std::string> buffer, std::uint32_t start, std::uint32_t end);
  static StringSlice make_empty() { return StringSlice(); }

  bool is_shared() const { return buffer_ != nullptr; }
  std::string_view bytes() const {
    return is_shared() ? std::string_view(*buffer_).substr(start_, end_ - start_) : std::string_view(owned_);
  }
  std::uint64_t length() const { return chars_; }

  StringSlice split_off(std::uint64_t p);
  bool can_join(const StringSlice& next) const;
  void join_after(const StringSlice& next);
  void join_before(const StringSlice& prev);
  bool try_insert_at(std::uint64_t p, const StringSlice& other);

  friend bool operator==(const StringSlice& a, const StringSlice& b) { return a.bytes() == b.bytes(); }

 private:
  StringSlice(std::string text, std::size_t capacity)
      : owned_(std::move(text)), capacity_(capacity), chars_(utf8_scalar_count(owned_)) {}

  std::shared_ptr<std::string> buffer_;
  std::uint32_t start_ = 0, end_ = 0;
  std::string owned_;
  std::size_t capacity_ = 0;
  std::uint64_t chars_ = 0;
};

}  // namespace kelm
