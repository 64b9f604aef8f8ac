// Records: a structure declared once as a table of fields, read and written by the engine.
//
// A record is read from a JSON object by key (any order, unknown keys skipped, a repeated key
// refused, absent keys settled in declaration order) or from a JSON array by position; any
// other JSON value fails with "invalid type: ..., expected struct Name". See engine.hpp for how
// a record is declared.
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "common/legacy/engine/codec.hpp"

namespace wrenfold::legacy {

// Specialise for each record type: a `name` and a `fields()` table (see engine.hpp).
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

  // A null default, reader or writer stands for `M{}` and the codec of `M`. The codec is named
  // only where a record's reader or writer is instantiated: a table that took the codec's address
  // would make every unit that sees the table (every later generation, every reader and test)
  // instantiate the codecs of every record it declares, used or not.
  std::string_view key;
  M Owner::*member;
  Presence presence;
  M (*make_default)() = nullptr;
  ReadResult<M> (*read)(const json::value&) = nullptr;
  json::value (*write)(const M&) = nullptr;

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

  ReadResult<M> read_value(const json::value& v) const { return read != nullptr ? read(v) : Codec<M>::read(v); }
  json::value write_value(const M& m) const { return write != nullptr ? write(m) : Codec<M>::write(m); }
  M default_value() const { return make_default != nullptr ? make_default() : M{}; }
};

template <class M>
M value_initialised() {
  return M{};
}

template <class Owner, class M>
constexpr Field<Owner, M> required(std::string_view key, M Owner::*member) {
  return {key, member, Presence::Required};
}
template <class Owner, class M>
constexpr Field<Owner, M> optional(std::string_view key, M Owner::*member) {
  return {key, member, Presence::Optional};
}
// Absent: `M{}` (false, 0, empty, none), or what `make_default` builds.
template <class Owner, class M>
constexpr Field<Owner, M> defaulted(std::string_view key, M Owner::*member, M (*make_default)() = nullptr) {
  return {key, member, Presence::Defaulted, make_default};
}

// A record's fields in declaration order. Every unit that includes a generation's headers
// builds the tables of all its records (and of every earlier generation's), so the table is a
// plain aggregate rather than a std::tuple, whose constructors cost far more to instantiate.
template <std::size_t I, class F>
struct FieldSlot {
  F field;
};
template <class Indices, class... F>
struct FieldList;
template <std::size_t... I, class... F>
struct FieldList<std::index_sequence<I...>, F...> : FieldSlot<I, F>... {
  static constexpr std::size_t size = sizeof...(F);
};
template <class... F>
using FieldTable = FieldList<std::index_sequence_for<F...>, F...>;

template <std::size_t I, class F>
constexpr const F& field_at(const FieldSlot<I, F>& slot) {
  return slot.field;
}

namespace detail {
template <std::size_t... I, class... F>
constexpr FieldTable<F...> make_field_table(std::index_sequence<I...>, const F&... fields) {
  return {FieldSlot<I, F>{fields}...};
}
template <class A, class B, std::size_t... I, std::size_t... J>
constexpr auto join_field_tables(const A& a, const B& b, std::index_sequence<I...>, std::index_sequence<J...>) {
  return make_field_table(std::make_index_sequence<sizeof...(I) + sizeof...(J)>{}, field_at<I>(a)...,
                          field_at<J>(b)...);
}
}  // namespace detail

template <class... F>
constexpr FieldTable<F...> field_table(const F&... fields) {
  return detail::make_field_table(std::index_sequence_for<F...>{}, fields...);
}
// The fields of `a`, then those of `b` (a record that extends another's table).
template <class A, class B>
constexpr auto join_field_tables(const A& a, const B& b) {
  return detail::join_field_tables(a, b, std::make_index_sequence<A::size>{}, std::make_index_sequence<B::size>{});
}

namespace detail {

// One field of a record with its types erased. A record is read by one loop over these, compiled
// once in record.cpp; only the reading and settling of each member is compiled per member, so
// a record's reader is no longer a fold of every member's inlined value reader.
struct FieldEntry {
  std::string_view key;
  Presence presence;
  const void* field;  // the Field<Owner, M>
  // Reads the member from `value`; false with the message in `error` when it does not read.
  bool (*read)(const void* field, void* record, const json::value& value, ReadError& error);
  // Gives an absent member its value: none for an optional, the default for a defaulted one.
  void (*settle)(const void* field, void* record);
};

struct RecordShape {
  std::string_view name;
  const FieldEntry* fields;
  std::size_t count;
};

// Each returns false when the read failed, with the message in `error`.
bool read_object_fields(const RecordShape& shape, void* record, const json::object& object, ReadError& error);
bool read_array_fields(const RecordShape& shape, void* record, const json::array& array, ReadError& error);

template <class T, class F>
bool read_field_into(const void* field, void* record, const json::value& value, ReadError& error) {
  const F& f = *static_cast<const F*>(field);
  auto result = f.read_value(value);
  if (!result) {
    error = std::move(result).error();
    return false;
  }
  static_cast<T*>(record)->*(f.member) = std::move(result).value();
  return true;
}

template <class T, class F>
void settle_field(const void* field, void* record) {
  const F& f = *static_cast<const F*>(field);
  if (f.presence == Presence::Optional) {
    static_cast<T*>(record)->*(f.member) = typename F::member_type{};
  } else {
    static_cast<T*>(record)->*(f.member) = f.default_value();
  }
}

template <class T>
struct RecordReader {
  using Table = decltype(Record<T>::fields());
  static constexpr std::size_t field_count = Table::size;
  using Entries = std::array<FieldEntry, field_count>;

  template <std::size_t... I>
  static Entries entries(const Table& table, std::index_sequence<I...>) {
    return {FieldEntry{field_at<I>(table).key, field_at<I>(table).presence, &field_at<I>(table),
                       &read_field_into<T, std::decay_t<decltype(field_at<I>(table))>>,
                       &settle_field<T, std::decay_t<decltype(field_at<I>(table))>>}...};
  }

  template <class Input>
  static ReadResult<T> read(const Input& input,
                            bool (*read_fields)(const RecordShape&, void*, const Input&, ReadError&)) {
    const Table table = Record<T>::fields();
    const Entries fields = entries(table, std::make_index_sequence<field_count>{});
    T out{};
    ReadError error;
    if (!read_fields(RecordShape{Record<T>::name, fields.data(), field_count}, &out, input, error))
      return base::Err(std::move(error));
    return out;
  }

  static ReadResult<T> read_object(const json::object& object) { return read(object, &read_object_fields); }
  static ReadResult<T> read_array(const json::array& array) { return read(array, &read_array_fields); }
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
namespace detail {
template <class T, class Table, std::size_t... I>
json::object write_fields(const T& value, const Table& table, std::index_sequence<I...>) {
  json::object out;
  ((out[field_at<I>(table).key] = field_at<I>(table).write_value(value.*(field_at<I>(table).member))), ...);
  return out;
}
}  // namespace detail

template <class T>
json::object write_record(const T& value) {
  using Table = decltype(Record<T>::fields());
  return detail::write_fields(value, Record<T>::fields(), std::make_index_sequence<Table::size>{});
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
