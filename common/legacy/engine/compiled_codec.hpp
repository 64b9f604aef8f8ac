// Codecs compiled once. A record or tagged union read from many units (a generation's show
// document, its cues, its cue extensions) is expanded in one source of its generation's library
// rather than again in every reader, migration and test that names it: expanding one show
// document's table of codecs costs seconds of compile time. The generation's records.hpp lists
// those types once, as `#define WF_LEGACY_V0_X_Y_COMPILED_CODECS(X) X(v0_x_y::A) X(v0_x_y::B)`
// after their tables, declares them with `WF_LEGACY_V0_X_Y_COMPILED_CODECS(WF_LEGACY_COMPILED_CODEC)`,
// and its compiled_codecs.cpp compiles them with the same list and WF_LEGACY_DEFINE_COMPILED_CODEC.
#pragma once

#include <type_traits>

#include "common/legacy/engine/enumeration.hpp"
#include "common/legacy/engine/record.hpp"

namespace wrenfold::legacy {

template <class T>
struct CompiledCodec {
  using Generic = std::conditional_t<detail::is_record<T>::value, RecordCodec<T>, TaggedUnionCodec<T>>;
  static ReadResult<T> read(const json::value& v);
  static json::value write(const T& value);
};

template <class T>
ReadResult<T> CompiledCodec<T>::read(const json::value& v) {
  return Generic::read(v);
}
template <class T>
json::value CompiledCodec<T>::write(const T& value) {
  return Generic::write(value);
}

// Declares T's codec compiled elsewhere (the type may hold commas, hence the list).
#define WF_LEGACY_COMPILED_CODEC(...)                              \
  template <>                                                     \
  struct Codec<__VA_ARGS__> : CompiledCodec<__VA_ARGS__> {};      \
  extern template struct CompiledCodec<__VA_ARGS__>;

// Compiles T's codec: the one definition the declaration above refers to.
#define WF_LEGACY_DEFINE_COMPILED_CODEC(...) template struct CompiledCodec<__VA_ARGS__>;

}  // namespace wrenfold::legacy
