// Readers and writers built from a record's field table, for TextIn and ValueIn alike.
//
// In a record's .cpp:
//
//   template <> struct json::RecordTraits<PagePoint> {
//     static constexpr std::string_view name = "PagePoint";
//     static constexpr auto fields = std::make_tuple(
//         json::required("x", &PagePoint::x), json::required("y", &PagePoint::y),
//         json::required("page", &PagePoint::page));
//   };
//   WF_JSON_RECORD(PagePoint)   // defines the four functions WF_JSON_DECLARE declared
//
//   template <> struct json::EnumTraits<TimerCommand> {
//     static constexpr std::string_view names[] = {"start", "pause", "reset", "record"};
//   };
//   WF_JSON_ENUM(TimerCommand)  // enum values 0..N-1 in the order of the names
//
// Field kinds follow the member's type: std::string, bool, the integer types (named u8, u16,
// u32, u64, i32, i64 in errors), float (f32; a value beyond the f32 range is refused, naming the
// field: taken as the infinity it rounds to, the next save would write the largest finite
// float in its place, a different number from the one the file held, without a word), double, Uuid, std::optional<X> (null), std::vector<X>, std::map<K, X> with K a
// string, a Uuid or an enumeration (written in the order of the key texts), and any type with the four functions (records, enumerations, custom
// shapes). A record is pre-filled by its member initialisers, which are the defaults of
// `defaulted` fields. In a generic value a float is held as its double widening, an unsigned
// integer as uint64 and a signed one as uint64 when not negative, as int64 otherwise.
//
// Entry points for callers:
//   read_json_text<T>(text)    -> base::Result<T, std::string>  (the error with its position)
//   read_json_value<T>(value)  -> base::Result<T, std::string>
//   write_json_text(record)    -> std::string (compact)
//   to_json_value(record)      -> boost::json::value (ADL)
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <boost/json/value.hpp>

#include "common/json/codec_fwd.hpp"
#include "common/json/json_writer.hpp"
#include "common/json/text_in.hpp"
#include "common/json/value_in.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold::json {

template <class Owner, class T>
struct Field {
  std::string_view key;
  T Owner::*member;
  Presence presence;
};

template <class Owner, class T>
constexpr Field<Owner, T> required(std::string_view key, T Owner::*member) {
  return {key, member, Presence::required};
}
template <class Owner, class T>
constexpr Field<Owner, T> defaulted(std::string_view key, T Owner::*member) {
  return {key, member, Presence::defaulted};
}
template <class Owner, class T>
constexpr Field<Owner, std::optional<T>> nullable(std::string_view key, std::optional<T> Owner::*member) {
  return {key, member, Presence::nullable};
}

template <class T>
struct RecordTraits;
template <class T>
struct EnumTraits;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};
template <class T>
struct is_map : std::false_type {};
template <class K, class V>
struct is_map<std::map<K, V>> : std::true_type {};

template <class Int>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<Int>) {
    return sizeof(Int) == 1 ? "i8" : sizeof(Int) == 2 ? "i16" : sizeof(Int) == 4 ? "i32" : "i64";
  } else {
    return sizeof(Int) == 1 ? "u8" : sizeof(Int) == 2 ? "u16" : sizeof(Int) == 4 ? "u32" : "u64";
  }
}

template <class Int, class In>
JsonResult<Int> read_integer(In in) {
  constexpr std::string_view name = integer_name<Int>();
  WF_TRY(Number n, in.read_number(name));
  using Limits = std::numeric_limits<Int>;
  switch (n.kind) {
    case Number::Kind::unsigned_integer:
      if (n.u <= static_cast<std::uint64_t>(Limits::max())) return static_cast<Int>(n.u);
      return base::Err(in.fail_here(invalid_value(describe_integer(n.u), name)));
    case Number::Kind::signed_integer:
      if (n.i >= static_cast<std::int64_t>(Limits::min()) &&
          (n.i < 0 || static_cast<std::uint64_t>(n.i) <= static_cast<std::uint64_t>(Limits::max()))) {
        return static_cast<Int>(n.i);
      }
      return base::Err(in.fail_here(invalid_value(describe_integer(n.i), name)));
    case Number::Kind::floating: break;
  }
  return base::Err(in.fail_here(invalid_type(describe_float(n.f), name)));
}

inline double number_as_double(const Number& n) {
  switch (n.kind) {
    case Number::Kind::unsigned_integer: return static_cast<double>(n.u);
    case Number::Kind::signed_integer: return static_cast<double>(n.i);
    case Number::Kind::floating: return n.f;
  }
  return 0;
}

inline std::string not_finite(const Number& n, std::string_view kind, std::string_view key) {
  std::string expected = "a finite " + std::string(kind);
  if (!key.empty()) expected += " for field `" + std::string(key) + "`";
  return invalid_value(n.describe(), expected);
}

// Any number, as the nearest f32; one beyond the f32 range is refused.
template <class In>
JsonResult<float> read_f32(In in, std::string_view key) {
  WF_TRY(Number n, in.read_number("f32"));
  if (n.kind != Number::Kind::floating) return static_cast<float>(number_as_double(n));
  const double d = n.f;
  constexpr double kMax = std::numeric_limits<float>::max();
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (!std::isfinite(d) || std::fabs(d) >= kOverflow) return base::Err(in.fail_here(not_finite(n, "f32", key)));
  if (std::fabs(d) > kMax) return static_cast<float>(d < 0 ? -kMax : kMax);
  return static_cast<float>(d);
}

template <class In>
JsonResult<double> read_f64(In in, std::string_view key) {
  WF_TRY(Number n, in.read_number("f64"));
  const double d = number_as_double(n);
  if (!std::isfinite(d)) return base::Err(in.fail_here(not_finite(n, "f64", key)));
  return d;
}

template <class In>
JsonResult<Uuid> read_uuid(In in) {
  WF_TRY(std::string text, in.read_string("a formatted UUID string"));
  auto id = Uuid::parse(text);
  if (!id) return base::Err(in.fail_here("UUID parsing failed: " + id.error()));
  return *id;
}

// A map key: text as it is, a Uuid parsed, an enumeration by its names.
template <class In, class K>
JsonStatus read_map_key(In in, std::string text, K& out) {
  if constexpr (std::is_same_v<K, std::string>) {
    out = std::move(text);
  } else if constexpr (std::is_same_v<K, Uuid>) {
    auto id = Uuid::parse(text);
    if (!id) return base::Err(in.fail_here("UUID parsing failed: " + id.error()));
    out = *id;
  } else {
    const boost::json::value name(boost::json::string(text.data(), text.size()));
    if (auto s = read_json(ValueIn(name), out); !s) return base::Err(in.fail_here(s.error().message));
  }
  return {};
}

template <class T>
boost::json::value value_as(const T& v);

template <class K>
std::string map_key_text(const K& k) {
  if constexpr (std::is_same_v<K, std::string>) {
    return k;
  } else if constexpr (std::is_same_v<K, Uuid>) {
    return k.to_string();
  } else {
    const auto v = value_as(k);
    return std::string(v.get_string().data(), v.get_string().size());
  }
}

// A map's entries in the order of their key texts, so that equal maps give equal bytes.
template <class M>
std::vector<std::pair<std::string, const typename M::mapped_type*>> sorted_entries(const M& m) {
  std::vector<std::pair<std::string, const typename M::mapped_type*>> entries;
  entries.reserve(m.size());
  for (const auto& [k, v] : m) entries.emplace_back(map_key_text(k), &v);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return entries;
}

// Reads one value of kind T into `out`; `key` names the field for errors that name it.
template <class In, class T>
JsonStatus read_as(In in, T& out, std::string_view key = {}) {
  if constexpr (std::is_same_v<T, std::string>) {
    WF_TRY(out, in.read_string());
  } else if constexpr (std::is_same_v<T, bool>) {
    WF_TRY(out, in.read_bool());
  } else if constexpr (std::is_integral_v<T>) {
    WF_TRY(out, read_integer<T>(in));
  } else if constexpr (std::is_same_v<T, float>) {
    WF_TRY(out, read_f32(in, key));
  } else if constexpr (std::is_same_v<T, double>) {
    WF_TRY(out, read_f64(in, key));
  } else if constexpr (std::is_same_v<T, Uuid>) {
    WF_TRY(out, read_uuid(in));
  } else if constexpr (is_optional<T>::value) {
    WF_TRY(bool is_null, in.read_null());
    if (is_null) {
      out.reset();
    } else {
      typename T::value_type inner{};
      WF_TRY_VOID(read_as(in, inner, key));
      out = std::move(inner);
    }
  } else if constexpr (is_vector<T>::value) {
    out.clear();
    return in.read_seq([&](In element) -> JsonStatus {
      typename T::value_type item{};
      WF_TRY_VOID(read_as(element, item, key));
      out.push_back(std::move(item));
      return {};
    });
  } else if constexpr (is_map<T>::value) {
    out.clear();
    typename T::key_type pending{};
    return in.read_map([&](std::string name) { return read_map_key(in, std::move(name), pending); },
                       [&](In element) -> JsonStatus {
                         // Read in place: a repeated key starts again from a fresh value, so the
                         // last one counts. (Moving a whole record in from a temporary also made
                         // GCC warn about the moved-from maps inside it.)
                         out.erase(pending);
                         return read_as(element, out[std::move(pending)], key);
                       });
  } else {
    return read_json(in, out);
  }
  return {};
}

template <class T>
void write_as(JsonWriter& w, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    w.string(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.boolean(v);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.i64(v);
  } else if constexpr (std::is_integral_v<T>) {
    w.u64(v);
  } else if constexpr (std::is_same_v<T, float>) {
    w.f32(v);
  } else if constexpr (std::is_same_v<T, double>) {
    w.f64(v);
  } else if constexpr (std::is_same_v<T, Uuid>) {
    w.string(v.to_string());
  } else if constexpr (is_optional<T>::value) {
    if (v) write_as(w, *v);
    else w.null();
  } else if constexpr (is_vector<T>::value) {
    w.begin_array();
    for (const auto& item : v) write_as(w, item);
    w.end_array();
  } else if constexpr (is_map<T>::value) {
    w.begin_object();
    for (const auto& [name, item] : sorted_entries(v)) {
      w.key(name);
      write_as(w, *item);
    }
    w.end_object();
  } else {
    write_json(w, v);
  }
}

template <class T>
boost::json::value value_as(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return boost::json::value(boost::json::string(v));
  } else if constexpr (std::is_same_v<T, bool>) {
    return boost::json::value(v);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    if (v >= 0) return boost::json::value(static_cast<std::uint64_t>(v));
    return boost::json::value(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return boost::json::value(static_cast<std::uint64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return boost::json::value(static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, Uuid>) {
    return boost::json::value(boost::json::string(v.to_string()));
  } else if constexpr (is_optional<T>::value) {
    return v ? value_as(*v) : boost::json::value(nullptr);
  } else if constexpr (is_vector<T>::value) {
    boost::json::array items;
    items.reserve(v.size());
    for (const auto& item : v) items.push_back(value_as(item));
    return boost::json::value(std::move(items));
  } else if constexpr (is_map<T>::value) {
    boost::json::object members;
    for (const auto& [name, item] : sorted_entries(v)) members.emplace(name, value_as(*item));
    return boost::json::value(std::move(members));
  } else {
    return to_json_value(v);
  }
}

// --- Records from their field tables ---

template <class T>
constexpr auto field_decls() {
  return std::apply([](auto... f) { return std::array<FieldDecl, sizeof...(f)>{FieldDecl{f.key, f.presence}...}; },
                    RecordTraits<T>::fields);
}

template <class T>
constexpr bool record_object_only() {
  if constexpr (requires { RecordTraits<T>::object_only; }) return RecordTraits<T>::object_only;
  else return false;
}

template <class T, class In, std::size_t... I>
JsonStatus read_field_at(T& out, std::size_t index, In in, std::index_sequence<I...>) {
  JsonStatus status;
  const auto& fields = RecordTraits<T>::fields;
  (void)((index == I ? (status = read_as(in, out.*(std::get<I>(fields).member), std::get<I>(fields).key), true)
                      : false) ||
         ...);
  return status;
}

template <class T, class In>
JsonStatus read_record_fields(In in, T& out) {
  static constexpr auto decls = field_decls<T>();
  constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(RecordTraits<T>::fields)>>;
  const RecordDecl decl{RecordTraits<T>::name, decls, record_object_only<T>()};
  return in.read_record(decl, [&](std::size_t i, In field) {
    return read_field_at(out, i, field, std::make_index_sequence<count>{});
  });
}

template <class T>
void write_record_fields(JsonWriter& w, const T& v) {
  w.begin_object();
  std::apply(
      [&](const auto&... f) {
        ((w.key(f.key), write_as(w, v.*(f.member))), ...);
      },
      RecordTraits<T>::fields);
  w.end_object();
}

template <class T>
boost::json::value record_fields_value(const T& v) {
  boost::json::object members;
  std::apply([&](const auto&... f) { (members.emplace(f.key, value_as(v.*(f.member))), ...); },
             RecordTraits<T>::fields);
  return boost::json::value(std::move(members));
}

// --- Enumerations without payload ---

template <class E, class In>
JsonStatus read_enum(In in, E& out) {
  WF_TRY(std::size_t index, in.read_unit_variant(EnumTraits<E>::names));
  out = static_cast<E>(index);
  return {};
}

template <class E>
std::string_view enum_name(E v) {
  return EnumTraits<E>::names[static_cast<std::size_t>(v)];
}

// --- Externally tagged unions whose every alternative wraps a record: {"tag": record} ---
// The tags name the std::variant's alternatives in order.

template <class V, std::size_t... I>
void emplace_alternative(V& out, std::size_t index, std::index_sequence<I...>) {
  (void)((index == I ? (out.template emplace<I>(), true) : false) || ...);
}

template <class V, class In>
JsonStatus read_tagged_union(In in, VariantNames tags, V& out) {
  return in.read_newtype_variant(tags, [&](std::size_t index, In payload) -> JsonStatus {
    emplace_alternative(out, index, std::make_index_sequence<std::variant_size_v<V>>{});
    return std::visit([&](auto& record) { return read_as(payload, record); }, out);
  });
}

template <class V>
void write_tagged_union(JsonWriter& w, VariantNames tags, const V& v) {
  w.begin_object();
  w.key(tags[v.index()]);
  std::visit([&](const auto& record) { write_as(w, record); }, v);
  w.end_object();
}

template <class V>
boost::json::value tagged_union_value(VariantNames tags, const V& v) {
  boost::json::object o;
  o.emplace(tags[v.index()], std::visit([](const auto& record) { return value_as(record); }, v));
  return boost::json::value(std::move(o));
}

// --- Whole texts and values ---

template <class T>
base::Result<T, std::string> read_json_text(std::string_view text) {
  TextReader reader(text);
  T out{};
  // An error raised outside any container (a bare top-level value) still gets its position.
  if (auto s = read_as(TextIn(reader), out); !s) return base::Err(reader.fix_position(s.error()).text());
  if (auto s = reader.end(); !s) return base::Err(s.error().text());
  return out;
}

template <class T>
base::Result<T, std::string> read_json_value(const boost::json::value& value) {
  T out{};
  if (auto s = read_as(ValueIn(value), out); !s) return base::Err(s.error().text());
  return out;
}

// The check the show-state edits run on a changed item: nothing when `value` reads as a T, else
// "{kind} with id {id} is invalid: {error}". The value is only looked at.
template <class T>
base::Result<void, std::string> check_json_value(std::string_view kind, std::string_view id,
                                                 const boost::json::value& value) {
  auto read = read_json_value<T>(value);
  if (read) return {};
  return base::Err(std::string(kind) + " with id " + std::string(id) + " is invalid: " + read.error());
}

template <class T>
std::string write_json_text(const T& v) {
  std::string out;
  JsonWriter w(out);
  write_as(w, v);
  return out;
}

}  // namespace wrenfold::json

#define WF_JSON_RECORD(Type)                                                                          \
  ::wrenfold::json::JsonStatus read_json(::wrenfold::json::TextIn in, Type& out) {                    \
    return ::wrenfold::json::read_record_fields(in, out);                                             \
  }                                                                                                   \
  ::wrenfold::json::JsonStatus read_json(::wrenfold::json::ValueIn in, Type& out) {                   \
    return ::wrenfold::json::read_record_fields(in, out);                                             \
  }                                                                                                   \
  void write_json(::wrenfold::json::JsonWriter& w, const Type& v) { ::wrenfold::json::write_record_fields(w, v); } \
  ::boost::json::value to_json_value(const Type& v) { return ::wrenfold::json::record_fields_value(v); }

#define WF_JSON_ENUM(Type)                                                                            \
  ::wrenfold::json::JsonStatus read_json(::wrenfold::json::TextIn in, Type& out) {                    \
    return ::wrenfold::json::read_enum(in, out);                                                      \
  }                                                                                                   \
  ::wrenfold::json::JsonStatus read_json(::wrenfold::json::ValueIn in, Type& out) {                   \
    return ::wrenfold::json::read_enum(in, out);                                                      \
  }                                                                                                   \
  void write_json(::wrenfold::json::JsonWriter& w, const Type& v) { w.string(::wrenfold::json::enum_name(v)); } \
  ::boost::json::value to_json_value(const Type& v) {                                                 \
    return ::boost::json::value(::boost::json::string(::wrenfold::json::enum_name(v)));               \
  }
