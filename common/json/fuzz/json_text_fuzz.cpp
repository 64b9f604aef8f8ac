// Any bytes given to the JSON text reader give a value or an error, never a crash, and:
// - the compact text of a value reads back to the same compact text;
// - skipping a value refuses exactly what reading it refuses, except nesting deeper than the
//   reader's limit, which only reading counts;
// - every error carries a position;
// - deferring a top-level string member (as the show-file reader does with "pdf") changes
//   nothing but that member, which the view then holds, and refuses exactly the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <optional>
#include <string_view>

#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include "common/json/json_writer.hpp"
#include "common/json/text_reader.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wrenfold::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto value = parse_json_text(text);

  TextReader skipper(text);
  auto skipped = skipper.skip_value();
  if (skipped) skipped = skipper.end();

  if (value) {
    require(skipped.ok());
    const std::string compact = to_compact_text(*value);
    auto again = parse_json_text(compact);
    require(again.ok());
    require(to_compact_text(*again) == compact);
  } else {
    require(value.error().has_position());
    if (skipped) require(value.error().message == "recursion limit exceeded");
  }
  if (!skipped) require(skipped.error().has_position());

  std::optional<std::string_view> raw;
  auto deferred = parse_json_text(text, "pdf", raw);
  require(deferred.ok() == value.ok());
  if (!value) {
    require(deferred.error().text() == value.error().text());
  } else if (raw) {
    auto& member = deferred->as_object()["pdf"];
    require(member.is_string() && member.get_string().empty());
    member = boost::json::string(*raw);
    require(to_compact_text(*deferred) == to_compact_text(*value));
  } else {
    require(to_compact_text(*deferred) == to_compact_text(*value));
  }
  return 0;
}
