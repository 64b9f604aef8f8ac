// KelmValue: the engine's dynamic value (map entries, list elements, op payloads, deep values).
//
//   kelm::KelmValue v = kelm::KelmValue::string("hello");
//   kelm::KelmValue list = kelm::KelmValue::list({kelm::KelmValue(1), kelm::KelmValue(true)});
//   list.list_value().make_mut().push_back(kelm::KelmValue());   // clone-on-write
//   if (v.is_string()) std::string_view s = v.as_string();
//   kelm::value_eq(a, b);                                          // deep, without recursion
//
// Values are immutable from outside and cheap to copy: text, bytes, lists and maps are shared
// by reference counting. Destroying a deeply nested value recurses a bounded few levels only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/container_id.hpp"

namespace kelm {

class KelmValue;

// Fixed-seed 64-bit FNV-1a of the key bytes: iteration order is the same in every build.
struct MapKeyHash {
  std::size_t operator()(std::string_view key) const noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : key) {
      h ^= c;
      h *= 0x100000001b3ULL;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
  std::size_t operator()(const std::string& key) const noexcept { return (*this)(std::string_view(key)); }
};
using KelmMap = std::unordered_map<std::string, KelmValue, MapKeyHash>;
using KelmList = std::vector<KelmValue>;

// A shared, read-only payload with clone-on-write.
template <class T>
class SharedPayload {
 public:
  SharedPayload() : ptr_(std::make_shared<T>()) {}
  explicit SharedPayload(T value) : ptr_(std::make_shared<T>(std::move(value))) {}

  const T& get() const { return *ptr_; }
  const T* operator->() const { return ptr_.get(); }
  const T& operator*() const { return *ptr_; }
  bool same_handle(const SharedPayload& other) const { return ptr_ == other.ptr_; }
  long use_count() const { return ptr_.use_count(); }
  // The payload for change: in place when this handle is the only one, else a shallow copy.
  T& make_mut() {
    if (ptr_.use_count() != 1) ptr_ = std::make_shared<T>(*ptr_);
    return *ptr_;
  }
  // The contents by value: moved out when unshared, duplicated otherwise.
  T take() {
    if (ptr_.use_count() == 1) return std::move(*ptr_);
    return *ptr_;
  }

 protected:
  std::shared_ptr<T> ptr_;
  friend class KelmValue;
};

using KelmBinaryValue = SharedPayload<Bytes>;
using KelmStringValue = SharedPayload<std::string>;
using KelmListValue = SharedPayload<KelmList>;
using KelmMapValue = SharedPayload<KelmMap>;

// Variant order: also the order of the Debug form and of every match on values.
enum class ValueKind : std::uint8_t { Null, Bool, Double, I64, Binary, String, List, Map, Container };

class KelmValue {
 public:
  KelmValue() = default;  // Null
  explicit KelmValue(bool b) : v_(b) {}
  explicit KelmValue(double d) : v_(d) {}
  explicit KelmValue(std::int64_t i) : v_(i) {}
  explicit KelmValue(int i) : v_(std::int64_t(i)) {}
  explicit KelmValue(KelmBinaryValue b) : v_(std::move(b)) {}
  explicit KelmValue(KelmStringValue s) : v_(std::move(s)) {}
  explicit KelmValue(KelmListValue l) : v_(std::move(l)) {}
  explicit KelmValue(KelmMapValue m) : v_(std::move(m)) {}
  explicit KelmValue(ContainerID c) : v_(std::move(c)) {}
  KelmValue(const KelmValue&) = default;
  KelmValue(KelmValue&&) noexcept = default;
  KelmValue& operator=(const KelmValue& other);
  KelmValue& operator=(KelmValue&& other) noexcept {
    if (this != &other) {
      if (is_list() || is_map()) drop_nested();
      v_ = std::move(other.v_);
    }
    return *this;
  }
  ~KelmValue() {
    if (is_list() || is_map()) drop_nested();
  }

  static KelmValue null() { return KelmValue(); }
  static KelmValue string(std::string_view s) { return KelmValue(KelmStringValue(std::string(s))); }
  static KelmValue binary(Bytes b) { return KelmValue(KelmBinaryValue(std::move(b))); }
  static KelmValue list(KelmList l) { return KelmValue(KelmListValue(std::move(l))); }
  static KelmValue map(KelmMap m) { return KelmValue(KelmMapValue(std::move(m))); }
  static KelmValue container(ContainerID id) { return KelmValue(std::move(id)); }

  ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
  bool is_null() const { return kind() == ValueKind::Null; }
  bool is_bool() const { return kind() == ValueKind::Bool; }
  bool is_double() const { return kind() == ValueKind::Double; }
  bool is_i64() const { return kind() == ValueKind::I64; }
  bool is_binary() const { return kind() == ValueKind::Binary; }
  bool is_string() const { return kind() == ValueKind::String; }
  bool is_list() const { return kind() == ValueKind::List; }
  bool is_map() const { return kind() == ValueKind::Map; }
  bool is_container() const { return kind() == ValueKind::Container; }

  // Accessors for the variant the value holds (checked only by assertion).
  bool as_bool() const { return std::get<bool>(v_); }
  double as_double() const { return std::get<double>(v_); }
  std::int64_t as_i64() const { return std::get<std::int64_t>(v_); }
  const Bytes& as_binary() const { return *std::get<KelmBinaryValue>(v_); }
  std::string_view as_string() const { return *std::get<KelmStringValue>(v_); }
  const KelmList& as_list() const { return *std::get<KelmListValue>(v_); }
  const KelmMap& as_map() const { return *std::get<KelmMapValue>(v_); }
  const ContainerID& as_container() const { return std::get<ContainerID>(v_); }

  const KelmBinaryValue& binary_value() const { return std::get<KelmBinaryValue>(v_); }
  const KelmStringValue& string_value() const { return std::get<KelmStringValue>(v_); }
  const KelmListValue& list_value() const { return std::get<KelmListValue>(v_); }
  const KelmMapValue& map_value() const { return std::get<KelmMapValue>(v_); }
  KelmListValue& list_value() { return std::get<KelmListValue>(v_); }
  KelmMapValue& map_value() { return std::get<KelmMapValue>(v_); }

 private:
  using Storage = std::variant<std::monostate, bool, double, std::int64_t, KelmBinaryValue, KelmStringValue,
                               KelmListValue, KelmMapValue, ContainerID>;
  void drop_nested() noexcept;
  Storage v_;
  friend bool value_eq(const KelmValue& a, const KelmValue& b);
};

// Deep equality: Double never equals I64; NaN equals NaN; 0.0 equals -0.0.
bool value_eq(const KelmValue& a, const KelmValue& b);
inline bool operator==(const KelmValue& a, const KelmValue& b) { return value_eq(a, b); }

// Approximate bytes the value holds (saturating).
std::uint64_t estimate_value_size(const KelmValue& value);

// What an empty container of the kind reads as.
KelmValue empty_value_of_kind(ContainerType type);

// Standard base64 with padding; the failure is one of the four "Invalid binary base64 …" texts.
base::Result<Bytes, std::string> decode_binary_base64(std::string_view text);
std::string encode_binary_base64(BytesView bytes);

// The tagged texts that stand for binaries and container references in plain text:
// U+1F99C ":binary:" base64, and U+1F99C ":" container-id text.
inline constexpr std::string_view kValueTagPrefix = "\xF0\x9F\xA6\x9C:";
inline constexpr std::string_view kBinaryTagPrefix = "\xF0\x9F\xA6\x9C:binary:";
std::optional<Bytes> binary_from_tagged_text(std::string_view text);
std::optional<ContainerID> container_from_tagged_text(std::string_view text);
std::string binary_to_tagged_text(BytesView bytes);
std::string container_to_tagged_text(const ContainerID& id);

// Shortest text that reads back to the same double, always with a point or exponent: 1.0, 0.1,
// 1e+20, NaN, inf, -inf.
std::string debug_double(double d);

// Null, Bool(true), Double(1.5), I64(3), Binary([1, 2]), String("a"), List([…]), Map({…}),
// Container(Root("cues" Map)).
std::string debug_string(const KelmValue& value);

}  // namespace kelm
