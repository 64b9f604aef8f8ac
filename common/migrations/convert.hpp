// Small helpers the migration steps build their conversions from: a list or map moved through a
// per-element conversion, a union converted alternative by alternative, and the widening of a
// widget-kind union into a later generation's (whose kinds are the older ones plus appended ones).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/migrations/show_conversion.hpp"

namespace wrenfold::migrations {

// Overload set from lambdas: `Overloaded{[](A a) {...}, [](B b) {...}}`.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

template <class To, class From, class Convert>
std::vector<To> convert_list(std::vector<From> list, Convert&& convert) {
  std::vector<To> out;
  out.reserve(list.size());
  for (auto& item : list) out.push_back(convert(std::move(item)));
  return out;
}

template <class To, class From, class Convert>
std::map<std::string, To> convert_values(std::map<std::string, From> map, Convert&& convert) {
  std::map<std::string, To> out;
  for (auto& [key, value] : map) out.emplace(key, convert(std::move(value)));
  return out;
}

// A union of one generation (a struct holding `std::variant<...> value`) to the union of the
// next whose alternatives stand at the same positions; `convert` maps each alternative.
template <class To, class From, class Convert>
To convert_alternatives(From from, Convert&& convert) {
  return std::visit(
      [&](auto&& alternative) {
        To to;
        to.value.template emplace<decltype(convert(std::move(alternative)))>(convert(std::move(alternative)));
        return to;
      },
      std::move(from.value));
}

// A cue's extension map into the next generation's: `convert` maps the kinds whose record
// changes, every other kind moves over unchanged, and the keys stay.
template <class To, class From, class Convert>
std::map<std::string, To> convert_extension_map(std::map<std::string, From> extensions, Convert convert) {
  return convert_values<To>(std::move(extensions), [&](From extension) {
    return convert_alternatives<To>(std::move(extension), Overloaded{convert, Unchanged{}});
  });
}

// A widget kind into a later generation's union, which holds the same kind types.
template <class To, class From>
To widen_kind(From from) {
  return convert_alternatives<To>(std::move(from), Unchanged{});
}

}  // namespace wrenfold::migrations
