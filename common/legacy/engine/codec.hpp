// Codec<T>: reads a T from a parsed JSON value and writes it back, by the legacy reading rules.
//
// This header holds the codecs of the plain value kinds (booleans, strings, numbers of every
// width, optional values, lists, maps keyed by text, by number or by enumeration name); records,
// enumerations and tagged unions get theirs from record.hpp and enumeration.hpp. A type whose
// reading is real logic rather than a table gets a hand-written `Codec` specialisation.
//
// A repair of ours in the number codecs: a number that would not be finite once read (a 32-bit
// float beyond the 32-bit range, a 64-bit float from an overflowing literal) is refused with an
// invalid-value error ("expected a finite f32" / "a finite f64") instead of being stored as an
// infinity. An infinity cannot be written back as a JSON number, so a show holding one would
// open and then save as a file that no reader accepts; refusing it at the read loses nothing.
#pragma once

#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/legacy/engine/read_error.hpp"

namespace wrenfold::legacy {

namespace json = boost::json;

// Primary template: specialised below, in record.hpp / enumeration.hpp, or by hand.
template <class T, class Enable = void>
struct Codec;

template <class T>
ReadResult<T> read_value(const json::value& value) {
  return Codec<T>::read(value);
}
template <class T>
json::value write_value(const T& value) {
  return Codec<T>::write(value);
}

// Room reserved up front for a list or map is capped, so a hostile length claims no memory.
template <class T>
std::size_t capped_reserve(std::size_t elements) {
  constexpr std::size_t cap = (std::size_t{1} << 20) / (sizeof(T) > 0 ? sizeof(T) : 1);
  return std::min(elements, cap);
}

template <>
struct Codec<bool> {
  static ReadResult<bool> read(const json::value& v) {
    if (!v.is_bool()) return base::Err(invalid_type(v, "a boolean"));
    return v.get_bool();
  }
  static json::value write(bool b) { return json::value(b); }
};

template <>
struct Codec<std::string> {
  static ReadResult<std::string> read(const json::value& v) {
    if (!v.is_string()) return base::Err(invalid_type(v, "a string"));
    const auto& s = v.get_string();
    return std::string(s.data(), s.size());
  }
  static json::value write(const std::string& s) { return json::value(json::string_view(s)); }
};

// Names of the integer widths in error texts.
template <class T>
constexpr std::string_view integer_expecting() {
  if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  else return "i64";
}

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static ReadResult<T> read(const json::value& v) {
    constexpr auto expecting = integer_expecting<T>();
    if (v.is_int64()) {
      const std::int64_t n = v.get_int64();
      if constexpr (std::is_unsigned_v<T>) {
        if (n < 0 || static_cast<std::uint64_t>(n) > std::numeric_limits<T>::max())
          return base::Err(invalid_value(v, expecting));
      } else {
        if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max())
          return base::Err(invalid_value(v, expecting));
      }
      return static_cast<T>(n);
    }
    if (v.is_uint64()) {
      const std::uint64_t n = v.get_uint64();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return base::Err(invalid_value(v, expecting));
      return static_cast<T>(n);
    }
    return base::Err(invalid_type(v, expecting));
  }
  static json::value write(T n) {
    if constexpr (std::is_unsigned_v<T>) return json::value(static_cast<std::uint64_t>(n));
    else return json::value(static_cast<std::int64_t>(n));
  }
};

template <>
struct Codec<double> {
  static ReadResult<double> read(const json::value& v) {
    double d = 0;
    if (v.is_double()) d = v.get_double();
    else if (v.is_int64()) d = static_cast<double>(v.get_int64());
    else if (v.is_uint64()) d = static_cast<double>(v.get_uint64());
    else return base::Err(invalid_type(v, "f64"));
    if (!std::isfinite(d)) return base::Err(invalid_value(v, "a finite f64"));
    return d;
  }
  static json::value write(double d) { return json::value(d); }
};

template <>
struct Codec<float> {
  static ReadResult<float> read(const json::value& v) {
    double d = 0;
    if (v.is_double()) d = v.get_double();
    else if (v.is_int64()) d = static_cast<double>(v.get_int64());
    else if (v.is_uint64()) d = static_cast<double>(v.get_uint64());
    else return base::Err(invalid_type(v, "f32"));
    // Values just above the largest float still round down to it; beyond half an ulp they
    // would become an infinity.
    constexpr double limit = 3.4028235677973366e38;  // FLT_MAX + half an ulp
    if (!std::isfinite(d) || std::fabs(d) >= limit) return base::Err(invalid_value(v, "a finite f32"));
    if (std::fabs(d) > std::numeric_limits<float>::max())
      return std::copysign(std::numeric_limits<float>::max(), static_cast<float>(d > 0 ? 1 : -1));
    return static_cast<float>(d);
  }
  static json::value write(float f) { return json::value(static_cast<double>(f)); }
};

template <class T>
struct Codec<std::optional<T>> {
  static ReadResult<std::optional<T>> read(const json::value& v) {
    if (v.is_null()) return std::optional<T>{};
    WF_TRY(T inner, Codec<T>::read(v));
    return std::optional<T>(std::move(inner));
  }
  static json::value write(const std::optional<T>& o) {
    return o ? Codec<T>::write(*o) : json::value(nullptr);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static ReadResult<std::vector<T>> read(const json::value& v) {
    if (!v.is_array()) return base::Err(invalid_type(v, "a sequence"));
    const auto& array = v.get_array();
    std::vector<T> out;
    out.reserve(capped_reserve<T>(array.size()));
    for (const auto& element : array) {
      WF_TRY(T item, Codec<T>::read(element));
      out.push_back(std::move(item));
    }
    return out;
  }
  static json::value write(const std::vector<T>& list) {
    json::array out;
    out.reserve(list.size());
    for (const auto& item : list) out.push_back(Codec<T>::write(item));
    return out;
  }
};

// How the keys of a map are read from and written to object member names.
template <class K, class Enable = void>
struct KeyCodec;

template <>
struct KeyCodec<std::string> {
  static ReadResult<std::string> read(std::string_view key) { return std::string(key); }
  static std::string write(const std::string& key) { return key; }
};

// Integer keys: the member name must be exactly one JSON number literal, which is then read by
// the integer rule of the key's width ("-1" is out of range for u32, "1.5" is no integer).
ReadResult<json::value> parse_number_key(std::string_view key);

template <class K>
struct KeyCodec<K, std::enable_if_t<std::is_integral_v<K>>> {
  static ReadResult<K> read(std::string_view key) {
    WF_TRY(json::value number, parse_number_key(key));
    return Codec<K>::read(number);
  }
  static std::string write(K key) { return std::to_string(key); }
};

template <class K, class V>
struct Codec<std::map<K, V>> {
  static ReadResult<std::map<K, V>> read(const json::value& v) {
    if (!v.is_object()) return base::Err(invalid_type(v, "a map"));
    std::map<K, V> out;
    for (const auto& entry : v.get_object()) {
      WF_TRY(K key, KeyCodec<K>::read(std::string_view(entry.key().data(), entry.key().size())));
      WF_TRY(V value, Codec<V>::read(entry.value()));
      out.insert_or_assign(std::move(key), std::move(value));
    }
    return out;
  }
  static json::value write(const std::map<K, V>& map) {
    json::object out;
    out.reserve(map.size());
    for (const auto& [key, value] : map) out[KeyCodec<K>::write(key)] = Codec<V>::write(value);
    return out;
  }
};

// A JSON value kept as it is (members whose content a later step interprets).
template <>
struct Codec<json::value> {
  static ReadResult<json::value> read(const json::value& v) { return v; }
  static json::value write(const json::value& v) { return v; }
};

}  // namespace wrenfold::legacy
