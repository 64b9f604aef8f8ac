/*
 * Turns `id` values from JSON into canonical UUID text and makes fresh ids for list items. The
 * readers check the JSON type first and then pass the string through one normalizing function, so
 * two spellings of the same id come out as equal strings. Failures come back as a Result that
 * names the field; the parser's more detailed reason is dropped.
 */
#include "common/transforms/uuid_fields.hpp"

#include <algorithm>
#include <random>

#include "common/transforms/object_helpers.hpp"
#include "common/uuid/uuid.hpp"

namespace wrenfold::transforms {

namespace {

std::string random_v4_text() {
  static std::random_device device;
  Uuid id;
  for (std::size_t i = 0; i < id.bytes.size(); i += 4) {
    const auto word = static_cast<std::uint32_t>(device());
    // The lowest byte goes first: the word 0x11223344 is stored as 44 33 22 11.
    for (std::size_t j = 0; j < 4; ++j) id.bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  // The high half becomes 4 and the low half stays random: 0xA7 turns into 0x47.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
  // Only the top two bits are fixed, so 0xFF turns into 0xBF and this text group starts with 8, 9,
  // a or b.
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return id.to_string();
}

}  // namespace

base::Result<std::string, std::string> normalize_uuid_field(std::string_view text, std::string_view field) {
  auto id = Uuid::parse(text);
  if (!id) return fail(std::string(field) + " must be a valid UUID string");
  return id->to_string();
}

std::string new_unique_item_id(const boost::json::array& items) {
  StringList taken;
  for (const auto& item : items) {
    const auto* id = helpers::obj_get(item, "id");
    if (id && id->is_string()) taken.emplace_back(id->get_string());
  }
  for (;;) {
    auto id = random_v4_text();
    if (std::find(taken.begin(), taken.end(), id) == taken.end()) return id;
  }
}

base::Result<StringList, std::string> collect_uuid_list(const boost::json::array& items) {
  StringList ids;
  // Order and duplicates are kept, and the first bad element ends the whole read.
  for (const auto& item : items) {
    if (!item.is_string()) return fail("cueIds must be a list of UUID strings");
    WF_TRY(auto id, normalize_uuid_field(item.get_string(), "cueIds"));
    ids.push_back(std::move(id));
  }
  return ids;
}

base::Result<std::string, std::string> read_required_id(const boost::json::object& payload) {
  const auto* id = payload.if_contains("id");
  if (id == nullptr || !id->is_string()) return fail("id must be a string");
  return normalize_uuid_field(id->get_string(), "id");
}

base::Result<std::optional<std::string>, std::string> read_optional_id(const boost::json::object& payload) {
  const auto* id = payload.if_contains("id");
  // A missing key and a null both succeed with an empty optional; a non-string or an invalid text
  // still fails.
  if (id == nullptr || id->is_null()) return std::optional<std::string>();
  if (!id->is_string()) return fail("id must be a string");
  WF_TRY(auto canonical, normalize_uuid_field(id->get_string(), "id"));
  return std::optional<std::string>(std::move(canonical));
}

}  // namespace wrenfold::transforms
