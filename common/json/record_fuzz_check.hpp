// The property every fuzz target of a record reader checks, for any input text: reading a T
// straight from the text gives the record or an error with its position; a record that reads
// reads the same from the parsed value and from its own written text. A broken property aborts,
// which is how a fuzzer reports it.
//
//   extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//     json::check_record_text<ShowFile>({reinterpret_cast<const char*>(data), size});
//     return 0;
//   }
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json/record_codec.hpp"

namespace wrenfold::json {

inline void require_for_fuzzing(bool condition) {
  if (!condition) std::abort();
}

template <class T>
void check_record_text(std::string_view text) {
  auto record = read_json_text<T>(text);
  if (!record) {
    require_for_fuzzing(record.error().find(" at line ") != std::string::npos);
    return;
  }
  auto value = parse_json_text(text);
  require_for_fuzzing(value.ok());
  auto from_value = read_json_value<T>(*value);
  require_for_fuzzing(from_value.ok() && *from_value == *record);
  auto again = read_json_text<T>(write_json_text(*record));
  require_for_fuzzing(again.ok() && *again == *record);
}

}  // namespace wrenfold::json
