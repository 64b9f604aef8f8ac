// The legacy reading engine: one set of reading rules for every older show-file generation.
//
// Each record type of a generation is declared once, as a table that reads like its field
// table: key, member, and what an absent key means. The engine reads the record from a JSON
// object (by key: any order, unknown keys skipped, a key given twice refused, absent keys
// settled in declaration order) or from a JSON array (by position), writes it back as an
// object with every member in declaration order, and produces the exact error texts of the
// legacy rules ("missing field `cues`", "invalid length 4, expected struct ShowFile with 5
// elements", "unknown variant `x`, expected `left` or `right`", ...).
//
// Usage, for a generation module `v0_x_y` (types are plain structs, default constructible):
//
//   namespace wrenfold::legacy::v0_x_y {
//   struct PagePoint { float x{}; float y{}; std::uint32_t page{}; };
//   enum class HorizontalAnchor { left, right };            // values in declaration order
//   struct Flag { bool flagged{}; std::optional<std::string> note; };
//   struct Clock : UnitVariant {};                          // an alternative without data
//   struct Extension { std::variant<Flag, Clock> value; };  // externally tagged union
//   }
//
//   namespace wrenfold::legacy {
//   template <> struct Record<v0_x_y::PagePoint> {
//     static constexpr std::string_view name = "PagePoint";   // "struct PagePoint"
//     static auto fields() {
//       using T = v0_x_y::PagePoint;
//       return field_table(required("x", &T::x), required("y", &T::y),
//                          required("page", &T::page));
//     }
//   };
//   template <> struct EnumNames<v0_x_y::HorizontalAnchor> {
//     static constexpr std::array<std::string_view, 2> names{"left", "right"};
//   };
//   template <> struct TaggedUnion<v0_x_y::Extension> {
//     static constexpr std::array<std::string_view, 2> names{"flag", "clock"};
//   };
//   }
//
// Field kinds:
//   required("key", &T::m)                  absent key: missing field; missing element: invalid length
//   optional("key", &T::m)                  std::optional member; absent key: none; missing
//                                           element: invalid length; null: none
//   defaulted("key", &T::m)                 absent key or missing element: T{} for the member
//   defaulted("key", &T::m, &make_default)  ... or what the function returns
//   any of them .read_with(&fn)             a hand-written value rule for that one member
//   any of them .write_with(&fn)            a hand-written writer for that one member
// A record that extends another's table returns `join_field_tables(Record<Base>::fields(),
// field_table(...))`.
//
// Member types the engine knows: bool, std::string, float ("f32"), double ("f64"), the fixed
// integer widths ("u16", "u32", "i32", "i64", ...), std::optional, std::vector (a sequence),
// std::map keyed by std::string, by an integer (a number in quotes) or by a unit enumeration
// (its names), boost::json::value (kept as is), records, unit enumerations and tagged unions.
// Reading is `read_value<T>(json)` -> ReadResult<T>; writing is `write_value(t)` -> json value.
// Where a type's reading is real logic (a tolerant reader, a fallback), write `Codec<T>` by hand with
// `static ReadResult<T> read(const json::value&)` and `static json::value write(const T&)`;
// `read_untagged` tries alternatives in order and `read_record_object<T>` reads a record from
// an object only, as an untagged alternative does.
//
// Numbers are refused when they are not finite (or would not be finite as a 32-bit float), so
// a value that reads can always be written back as a number (codec.hpp says why).
#pragma once

#include "common/legacy/engine/codec.hpp"
#include "common/legacy/engine/compiled_codec.hpp"
#include "common/legacy/engine/enumeration.hpp"
#include "common/legacy/engine/read_error.hpp"
#include "common/legacy/engine/record.hpp"
