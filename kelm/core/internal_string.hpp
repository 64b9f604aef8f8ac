// InternalString: a text shared process-wide when longer than 7 bytes, held inline otherwise.
//
//   kelm::InternalString key = kelm::intern_string("bold");   // inline, no lock
//   kelm::InternalString name("a long root name");           // shared entry in the interner
//   std::string_view text = key.view();
//   key == name; key < name;                                 // compare bytes, whatever the form
//
// Copies of a shared string share one entry; the entry leaves the interner with its last holder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelm {

namespace detail {
struct InternEntry {
  std::atomic<std::int64_t> count{0};
  std::string text;
};
}  // namespace detail

class InternalString {
 public:
  static constexpr std::size_t kInlineMax = 7;

  InternalString() noexcept = default;
  explicit InternalString(std::string_view text);
  explicit InternalString(const char* text) : InternalString(std::string_view(text)) {}
  InternalString(const InternalString& other) noexcept;
  InternalString(InternalString&& other) noexcept;
  InternalString& operator=(const InternalString& other) noexcept;
  InternalString& operator=(InternalString&& other) noexcept;
  ~InternalString();

  std::string_view view() const noexcept;
  std::string str() const { return std::string(view()); }
  std::size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return size() == 0; }
  bool is_inline() const noexcept { return entry_ == nullptr; }
  // Holders of the shared entry, the interner's own handle included (0 for inline strings).
  std::int64_t shared_count() const noexcept;

  friend bool operator==(const InternalString& a, const InternalString& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const InternalString& a, std::string_view b) noexcept { return a.view() == b; }
  friend auto operator<=>(const InternalString& a, const InternalString& b) noexcept {
    return a.view().compare(b.view()) <=> 0;
  }

 private:
  void release_interned_string() noexcept;  // drops the interner's entry with the last outside holder
  // Inline form: length (0..7) and the bytes, zero beyond the length; entry_ is null.
  std::uint8_t length_ = 0;
  char data_[kInlineMax] = {};
  detail::InternEntry* entry_ = nullptr;
};

inline InternalString intern_string(std::string_view text) { return InternalString(text); }
inline std::string_view internal_string_bytes(const InternalString& s) { return s.view(); }

// InternalString("…") with control characters, quotes and backslashes escaped.
std::string debug_string(const InternalString& s);
// A text in double quotes with the usual Debug escapes.
std::string debug_quoted(std::string_view text);

// Number of entries the interner holds now (for tests and memory reports).
std::size_t interned_entry_count();
// Whether the interner holds an entry for this text.
bool interner_contains(std::string_view text);

struct InternalStringHash {
  std::size_t operator()(const InternalString& s) const noexcept {
    return std::hash<std::string_view>{}(s.view());
  }
};

}  // namespace kelm
