/*
 * Stores short strings inside the object and shares longer ones through a process-wide set of
 * reference-counted entries. Constructing from a long text looks it up under the mutex and either
 * adds a count to the existing entry or creates one; copies then only bump the atomic count,
 * without the lock. The last holder normally takes its entry out of the set on release, and an
 * occasional sweep collects entries left behind. A null entry_ marks the inline form.
 */
#include "kelm/core/internal_string.hpp"

#include "base/debug_quote.hpp"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace kelm {
namespace {

// The process-wide set. It holds one count of every entry it contains.
struct Interner {
  std::mutex mutex;
  // Keyed by a view of the entry's own text.
  std::unordered_map<std::string_view, detail::InternEntry*> set;
  std::size_t sweep_threshold = 65536;

  // How many entries fit before the table must grow, not how many it holds.
  std::size_t capacity() const {
    return static_cast<std::size_t>(set.bucket_count() * set.max_load_factor());
  }
};

Interner& interner() {
  static Interner* instance = new Interner();  // never destroyed: strings may outlive statics
  return *instance;
}

void drop_count(detail::InternEntry* e) {
  if (e->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete e;
}

// The caller must hold the mutex, and must add its own count before letting go of it.
detail::InternEntry* find_entry(Interner& in, std::string_view text) {
  if (in.set.empty()) return nullptr;
  auto it = in.set.find(text);
  return it == in.set.end() ? nullptr : it->second;
}

}  // namespace

InternalString::InternalString(std::string_view text) {
  if (text.size() <= kInlineMax) {
    length_ = static_cast<std::uint8_t>(text.size());
    if (!text.empty()) std::memcpy(data_, text.data(), text.size());
    return;
  }
  Interner& in = interner();
  std::lock_guard<std::mutex> lock(in.mutex);
  if (auto* found = find_entry(in, text)) {
    found->count.fetch_add(1, std::memory_order_relaxed);
    entry_ = found;
    return;
  }
  auto* e = new detail::InternEntry();
  e->text.assign(text);
  // One count is for the set and one for this object.
  e->count.store(2, std::memory_order_relaxed);
  // The key points into the entry, so the text must be assigned before this and the entry erased
  // from the set before it is deleted.
  in.set.emplace(std::string_view(e->text), e);
  entry_ = e;
  if (in.capacity() >= in.sweep_threshold) {
    std::size_t removed = 0;
    for (auto it = in.set.begin(); it != in.set.end();) {
      // A count of 1 means only the set still holds the entry. This can arise when two last
      // holders release together: both see 3, so neither removes it in release_interned_string.
      // The entry just added has 2 and stays.
      if (it->second->count.load(std::memory_order_acquire) <= 1) {
        detail::InternEntry* dead = it->second;
        it = in.set.erase(it);
        drop_count(dead);
        ++removed;
      } else {
        ++it;
      }
    }
    if (removed > in.set.size() / 2) in.set.rehash(0);
    in.sweep_threshold *= 2;
  }
}

InternalString::InternalString(const InternalString& other) noexcept
    : length_(other.length_), entry_(other.entry_) {
  std::memcpy(data_, other.data_, kInlineMax);
  if (entry_) entry_->count.fetch_add(1, std::memory_order_relaxed);
}

InternalString::InternalString(InternalString&& other) noexcept
    : length_(other.length_), entry_(other.entry_) {
  std::memcpy(data_, other.data_, kInlineMax);
  other.entry_ = nullptr;
  other.length_ = 0;
}

InternalString& InternalString::operator=(const InternalString& other) noexcept {
  if (this != &other) {
    // The copy takes its count before the move below releases the old entry.
    InternalString copy(other);
    *this = std::move(copy);
  }
  return *this;
}

InternalString& InternalString::operator=(InternalString&& other) noexcept {
  if (this != &other) {
    release_interned_string();
    length_ = other.length_;
    std::memcpy(data_, other.data_, kInlineMax);
    entry_ = other.entry_;
    other.entry_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

InternalString::~InternalString() { release_interned_string(); }

void InternalString::release_interned_string() noexcept {
  if (!entry_) return;
  detail::InternEntry* e = entry_;
  entry_ = nullptr;
  // Only this holder and the set: take the entry out of the set before letting go. A clone made
  // at this instant may leave an orphan entry outside the set, which is harmless.
  if (e->count.load(std::memory_order_acquire) == 2) {
    Interner& in = interner();
    std::lock_guard<std::mutex> lock(in.mutex);
    auto it = in.set.find(std::string_view(e->text));
    // If e is an orphan, its text may be missing from the set or belong to a newer entry, which
    // must stay.
    if (it != in.set.end() && it->second == e) {
      in.set.erase(it);
      drop_count(e);
    }
    if (in.capacity() > 128 && in.set.size() < in.capacity() / 2) in.set.rehash(0);
  }
  // This object's own count is kept until here so that e stays valid during the lookup above.
  drop_count(e);
}

std::string_view InternalString::view() const noexcept {
  if (entry_) return entry_->text;
  return std::string_view(data_, length_);
}

std::int64_t InternalString::shared_count() const noexcept {
  // The set's count is included, so a lone holder of an interned string normally sees 2.
  return entry_ ? entry_->count.load(std::memory_order_acquire) : 0;
}

std::string debug_quoted(std::string_view text) { return base::debug_quoted(text); }

std::string debug_string(const InternalString& s) {
  return "InternalString(" + debug_quoted(s.view()) + ")";
}

std::size_t interned_entry_count() {
  Interner& in = interner();
  std::lock_guard<std::mutex> lock(in.mutex);
  return in.set.size();
}

bool interner_contains(std::string_view text) {
  Interner& in = interner();
  std::lock_guard<std::mutex> lock(in.mutex);
  // Texts of up to kInlineMax bytes never enter the set, so the answer for them is false.
  return find_entry(in, text) != nullptr;
}

}  // namespace kelm
