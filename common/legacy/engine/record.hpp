// Records: a structure declared once as a table of fields, read and written by the engine.
//
// A record is read from a JSON object by key (any order, unknown keys skipped, a repeated key
// refused, absent keys settled in declaration order) or from a JSON array by position; any
// other JSON value fails with "invalid type: ..., expected struct Name". See engine.hpp for how
// a record is declared.
#pragma once

#include <array>
#include <string_view>
#include <tuple>
#include <utility>

#include "common/legacy/engine/codec.hpp"

namespace wrenfold::legacy {

// Specialise for each record type: a `name` and a `fields()` tuple (see engine.hpp).
template <class T>
struct Record;

enum class Presence {
  Required,   // absent key: "missing field"; missing element: "invalid length"
  Optional,   // absent key: none; missing element: "invalid length" (member is std::optional)
  Defaulted,  // absent key or missing element: the declared default
};

template <class Owner, class M>
struct Field {
  using owner_type = Owner;
  using member_type = M;

  std::string_view key;
  M Owner::*member;
  Presence presence;
  M (*make_default)();
  ReadResult<M> (*read)(const json::value&);
  json::value (*write)(const M&);

  // Replaces the value reader (a hand-written rule for this one member).
  constexpr Field read_with(ReadResult<M> (*reader)(const json::value&)) const {
    Field copy = *this;
    copy.read = reader;
    return copy;
  }
  constexpr Field write_with(json::value (*writer)(const M&)) const {
    Field copy = *this;
    copy.write = writer;
    return copy;
  }
};

template <class M>
M value_initialised() {
  return M{};
}
template <class M>
ReadResult<M> codec_read(const json::value& v) {
  return Codec<M>::read(v);
}
template <class M>
json::value codec_write(const M& m) {
  return Codec<M>::write(m);
}

template <class Owner, class M>
constexpr Field<Owner, M> required(std::string_view key, M Owner::*member) {
  return {key, member, Presence::Required, &value_initialised<M>, &codec_read<M>, &codec_write<M>};
}
template <class Owner, class M>
constexpr Field<Owner, M> optional(std::string_view key, M Owner::*member) {
  return {key, member, Presence::Optional, &value_initialised<M>, &codec_read<M>, &codec_write<M>};
}
// Absent: `M{}` (false, 0, empty, none), or what `make_default` builds.
template <class Owner, class M>
constexpr Field<Owner, M> defaulted(std::string_view key, M Owner::*member,
                                    M (*make_default)() = &value_initialised<M>) {
  return {key, member, Presence::Defaulted, make_default, &codec_read<M>, &codec_write<M>};
}

namespace detail {

template <class T>
struct RecordReader {
  static auto fields() { return Record<T>::fields(); }
  static constexpr std::size_t field_count = std::tuple_size_v<decltype(Record<T>::fields())>;

  using Table = decltype(Record<T>::fields());
  using Indices = std::make_index_sequence<field_count>;

  static ReadResult<T> read_object(const json::object& object) {
    const Table table = fields();
    T out{};
    std::array<bool, field_count> seen{};
    ReadError error;
    for (const auto& entry : object) {
      const std::string_view key(entry.key().data(), entry.key().size());
      if (read_entry(out, table, key, entry.value(), seen, error, Indices{})) return base::Err(std::move(error));
    }
    if (settle_all(out, table, seen, error, Indices{})) return base::Err(std::move(error));
    return out;
  }

  static ReadResult<T> read_array(const json::array& array) {
    const Table table = fields();
    T out{};
    ReadError error;
    if (read_positions(out, table, array, error, Indices{})) return base::Err(std::move(error));
    if (array.size() > field_count) return base::Err(invalid_length(array.size(), "fewer elements in array"));
    return out;
  }

  // Each returns true when the read failed, with the message in `error`.
  template <std::size_t... I>
  static bool read_entry(T& out, const Table& table, std::string_view key, const json::value& value,
                         std::array<bool, field_count>& seen, ReadError& error, std::index_sequence<I...>) {
    bool failed = false;
    (void)((std::get<I>(table).key == key
                ? (read_member(out, std::get<I>(table), value, seen[I], error, failed), true)
                : false) ||
           ...);
    return failed;
  }
  template <std::size_t... I>
  static bool settle_all(T& out, const Table& table, const std::array<bool, field_count>& seen, ReadError& error,
                         std::index_sequence<I...>) {
    bool failed = false;
    (void)((settle_absent(out, std::get<I>(table), seen[I], error, failed), failed) || ...);
    return failed;
  }
  template <std::size_t... I>
  static bool read_positions(T& out, const Table& table, const json::array& array, ReadError& error,
                             std::index_sequence<I...>) {
    bool failed = false;
    (void)((read_position(out, std::get<I>(table), array, I, error, failed), failed) || ...);
    return failed;
  }

  template <class F>
  static void read_member(T& out, const F& field, const json::value& value, bool& seen, ReadError& error,
                          bool& failed) {
    if (seen) {
      error = duplicate_field(field.key);
      failed = true;
      return;
    }
    seen = true;
    auto result = field.read(value);
    if (!result) {
      error = std::move(result).error();
      failed = true;
      return;
    }
    out.*(field.member) = std::move(result).value();
  }

  template <class F>
  static void settle_absent(T& out, const F& field, bool seen, ReadError& error, bool& failed) {
    if (seen) return;
    switch (field.presence) {
      case Presence::Required:
        error = missing_field(field.key);
        failed = true;
        return;
      case Presence::Optional:
        out.*(field.member) = typename F::member_type{};
        return;
      case Presence::Defaulted:
        out.*(field.member) = field.make_default();
        return;
    }
  }

  template <class F>
  static void read_position(T& out, const F& field, const json::array& array, std::size_t index, ReadError& error,
                            bool& failed) {
    if (index >= array.size()) {
      if (field.presence == Presence::Defaulted) {
        out.*(field.member) = field.make_default();
        return;
      }
      error = invalid_length(index, struct_expecting_with_length(Record<T>::name, field_count));
      failed = true;
      return;
    }
    auto result = field.read(array[index]);
    if (!result) {
      error = std::move(result).error();
      failed = true;
      return;
    }
    out.*(field.member) = std::move(result).value();
  }
};

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(Record<T>::name)>> : std::true_type {};

}  // namespace detail

// Reads a record from an object only: the form a record takes as one alternative of an
// untagged union, where an array does not match.
template <class T>
ReadResult<T> read_record_object(const json::value& v) {
  if (!v.is_object()) return base::Err(invalid_type(v, struct_expecting(Record<T>::name)));
  return detail::RecordReader<T>::read_object(v.get_object());
}

// Writes every member in declaration order, an absent optional as null.
template <class T>
json::object write_record(const T& value) {
  json::object out;
  std::apply([&](const auto&... field) { ((out[field.key] = field.write(value.*(field.member))), ...); },
             Record<T>::fields());
  return out;
}

template <class T>
struct RecordCodec {
  static ReadResult<T> read(const json::value& v) {
    if (v.is_object()) return detail::RecordReader<T>::read_object(v.get_object());
    if (v.is_array()) return detail::RecordReader<T>::read_array(v.get_array());
    return base::Err(invalid_type(v, struct_expecting(Record<T>::name)));
  }
  static json::value write(const T& value) { return write_record(value); }
};

template <class T>
struct Codec<T, std::enable_if_t<detail::is_record<T>::value>> : RecordCodec<T> {};

}  // namespace wrenfold::legacy
