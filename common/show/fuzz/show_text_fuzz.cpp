// A show read straight from any JSON text either fails with a positioned error or gives a
// record that reading the parsed value gives too, and whose written text reads back as the
// same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/json/text_reader.hpp"
#include "common/show/show_file.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wrenfold;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto show = parse_show_file_json(text);
  if (!show) {
    require(show.error().find(" at line ") != std::string::npos);
    return 0;
  }
  auto value = json::parse_json_text(text);
  require(value.ok());
  auto from_value = deserialize_show_file_from_value(*value);
  require(from_value.ok() && *from_value == *show);
  std::string written;
  write_show_file_json(*show, written);
  auto back = parse_show_file_json(written);
  require(back.ok() && *back == *show);
  return 0;
}
