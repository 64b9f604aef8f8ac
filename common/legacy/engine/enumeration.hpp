// Enumerations, externally tagged unions and untagged unions.
//
// A unit enumeration is a C++ enum whose values are 0, 1, 2 ... in declaration order; it is
// declared by its names. It reads from a JSON string naming a variant, or from an object with
// that single key holding null. A tagged union holds one of several alternatives, each written
// {"name": data}; an alternative that carries no data is a type derived from `UnitVariant` and
// is written as its plain name. Untagged unions try their alternatives in order.
#pragma once

#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "common/legacy/engine/codec.hpp"

namespace wrenfold::legacy {

// Specialise: `static constexpr std::array<std::string_view, N> names{...};`, the variant
// names in declaration order.
template <class E>
struct EnumNames;

// Specialise for a struct holding `std::variant<...> value`: `names`, one per alternative.
template <class U>
struct TaggedUnion;

struct UnitVariant {
  bool operator==(const UnitVariant&) const { return true; }
};

namespace detail {

template <class E, class = void>
struct has_enum_names : std::false_type {};
template <class E>
struct has_enum_names<E, std::void_t<decltype(EnumNames<E>::names)>> : std::true_type {};

template <class U, class = void>
struct is_tagged_union : std::false_type {};
template <class U>
struct is_tagged_union<U, std::void_t<decltype(TaggedUnion<U>::names)>> : std::true_type {};

template <std::size_t N>
std::vector<std::string_view> name_list(const std::array<std::string_view, N>& names) {
  return std::vector<std::string_view>(names.begin(), names.end());
}

template <std::size_t N>
int find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

inline std::string_view key_of(const json::key_value_pair& entry) {
  return std::string_view(entry.key().data(), entry.key().size());
}
inline std::string_view text_of(const json::value& v) {
  return std::string_view(v.get_string().data(), v.get_string().size());
}

}  // namespace detail

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E> && detail::has_enum_names<E>::value>> {
  static constexpr const auto& names = EnumNames<E>::names;

  static ReadResult<E> read(const json::value& v) {
    if (v.is_string()) return by_name(detail::text_of(v));
    if (v.is_object()) {
      const auto& object = v.get_object();
      if (object.size() != 1) return base::Err(invalid_value_described("map", "map with a single key"));
      const auto& entry = *object.begin();
      WF_TRY(E value, by_name(detail::key_of(entry)));
      if (!entry.value().is_null()) return base::Err(invalid_type(entry.value(), "unit"));
      return value;
    }
    return base::Err(invalid_type(v, "string or map"));
  }
  static ReadResult<E> by_name(std::string_view name) {
    const int index = detail::find_name(names, name);
    if (index < 0) return base::Err(unknown_variant(name, detail::name_list(names)));
    return static_cast<E>(index);
  }
  static std::string_view name_of(E value) { return names[static_cast<std::size_t>(value)]; }
  static json::value write(E value) { return json::value(json::string_view(name_of(value))); }
};

// Enumeration names as map keys (window states by window kind).
template <class E>
struct KeyCodec<E, std::enable_if_t<std::is_enum_v<E> && detail::has_enum_names<E>::value>> {
  static ReadResult<E> read(std::string_view key) { return Codec<E>::by_name(key); }
  static std::string write(E key) { return std::string(Codec<E>::name_of(key)); }
};

template <class U>
struct TaggedUnionCodec {
  using Variant = decltype(U::value);
  static constexpr const auto& names = TaggedUnion<U>::names;
  static constexpr std::size_t count = std::variant_size_v<Variant>;
  static_assert(std::tuple_size_v<std::remove_cv_t<std::remove_reference_t<decltype(names)>>> == count,
                "one name per alternative");

  static ReadResult<U> read(const json::value& v) {
    if (v.is_string()) {
      const std::string_view name = detail::text_of(v);
      const int index = detail::find_name(names, name);
      if (index < 0) return base::Err(unknown_variant(name, detail::name_list(names)));
      return read_alternative(static_cast<std::size_t>(index), nullptr, std::make_index_sequence<count>{});
    }
    if (v.is_object()) {
      const auto& object = v.get_object();
      if (object.size() != 1) return base::Err(invalid_value_described("map", "map with a single key"));
      const auto& entry = *object.begin();
      const int index = detail::find_name(names, detail::key_of(entry));
      if (index < 0) return base::Err(unknown_variant(detail::key_of(entry), detail::name_list(names)));
      return read_alternative(static_cast<std::size_t>(index), &entry.value(), std::make_index_sequence<count>{});
    }
    return base::Err(invalid_type(v, "string or map"));
  }

  static json::value write(const U& u) {
    return std::visit(
        [](const auto& alternative) -> json::value {
          using A = std::decay_t<decltype(alternative)>;
          const std::string_view name = names[index_of<A>()];
          if constexpr (std::is_base_of_v<UnitVariant, A>) {
            return json::value(json::string_view(name));
          } else {
            json::object out;
            out[name] = Codec<A>::write(alternative);
            return out;
          }
        },
        u.value);
  }

 private:
  template <class A, std::size_t I = 0>
  static constexpr std::size_t index_of() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, A>) return I;
    else return index_of<A, I + 1>();
  }

  // `data` is null when the variant was named by a plain string.
  template <std::size_t... I>
  static ReadResult<U> read_alternative(std::size_t index, const json::value* data, std::index_sequence<I...>) {
    ReadResult<U> result = base::Err(ReadError{});
    (void)((index == I ? (result = read_one<I>(data), true) : false) || ...);
    return result;
  }
  template <std::size_t I>
  static ReadResult<U> read_one(const json::value* data) {
    using A = std::variant_alternative_t<I, Variant>;
    if constexpr (std::is_base_of_v<UnitVariant, A>) {
      if (data != nullptr && !data->is_null()) return base::Err(invalid_type(*data, "unit"));
      U out{};
      out.value.template emplace<I>();
      return out;
    } else {
      if (data == nullptr) return base::Err(invalid_type_described("unit variant", "newtype variant"));
      WF_TRY(A inner, Codec<A>::read(*data));
      U out{};
      out.value.template emplace<I>(std::move(inner));
      return out;
    }
  }
};

template <class U>
struct Codec<U, std::enable_if_t<detail::is_tagged_union<U>::value>> : TaggedUnionCodec<U> {};

// Tries each reader in order; the first that reads gives the value, the others' errors are
// dropped. With none: "data did not match any variant of untagged enum Name".
template <class T>
ReadResult<T> read_untagged(const json::value& v, std::string_view type_name,
                            std::initializer_list<ReadResult<T> (*)(const json::value&)> alternatives) {
  for (auto alternative : alternatives) {
    auto result = alternative(v);
    if (result) return result;
  }
  return base::Err(untagged_mismatch(type_name));
}

}  // namespace wrenfold::legacy
