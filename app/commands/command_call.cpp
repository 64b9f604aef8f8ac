/*
 * Turns single JSON argument values into typed ones, each reader giving either the value or a
 * reason text. Args calls them with the value found under a key and wraps a reason with the key
 * and command name, so the texts here hold the mismatch alone. A wrong JSON type and a right type
 * with an unfit value get different reasons. The readers keep no state.
 */
#include "app/commands/command_call.hpp"

#include <boost/asio/ip/address_v4.hpp>

#include "common/json/messages.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::app {

namespace json = boost::json;
using wrenfold::json::describe;
using wrenfold::json::invalid_type;
using wrenfold::json::invalid_value;

ArgResult<std::string> decode_text(const json::value& v) {
  if (!v.is_string()) return base::Err(invalid_type(describe(v), "a string"));
  return std::string(v.get_string());
}

ArgResult<bool> decode_bool(const json::value& v) {
  if (!v.is_bool()) return base::Err(invalid_type(describe(v), "a boolean"));
  return v.get_bool();
}

// Boost.JSON parses an integer that fits as int64 and uses uint64 only above that, so both kinds
// must be accepted. A negative number is an invalid value; 5.0 is a double and so an invalid type.
ArgResult<std::uint64_t> decode_u64(const json::value& v) {
  if (v.is_uint64()) return v.get_uint64();
  if (v.is_int64()) {
    if (v.get_int64() < 0) return base::Err(invalid_value(describe(v), "u64"));
    return static_cast<std::uint64_t>(v.get_int64());
  }
  return base::Err(invalid_type(describe(v), "u64"));
}

ArgResult<std::uint16_t> decode_u16(const json::value& v) {
  auto wide = decode_u64(v);
  if (!wide) {
    std::string reason = wide.error();
    // The last "u64" is the expected type; an earlier one may belong to the quoted input, as when
    // the argument is the string "u64".
    if (auto at = reason.rfind("u64"); at != std::string::npos) reason.replace(at, 3, "u16");
    return base::Err(std::move(reason));
  }
  // 70000 passes as u64 and is refused here, before the cast could wrap it to 4464.
  if (*wide > 65535) return base::Err(invalid_value(describe(v), "u16"));
  return static_cast<std::uint16_t>(*wide);
}

ArgResult<std::string> decode_bytes(const json::value& v) {
  if (!v.is_array()) return base::Err(invalid_type(describe(v), "a sequence"));
  const auto& items = v.get_array();
  std::string bytes;
  bytes.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    // Large unsigned items become 256, so the one range check below refuses them without a
    // wrapping cast.
    std::int64_t n = -1;
    if (item.is_int64()) n = item.get_int64();
    else if (item.is_uint64()) n = item.get_uint64() > 255 ? 256 : static_cast<std::int64_t>(item.get_uint64());
    else return base::Err(invalid_type(describe(item), "u8"));
    if (n < 0 || n > 255) return base::Err(invalid_value(describe(item), "u8"));
    bytes[i] = static_cast<char>(static_cast<unsigned char>(n));
  }
  return bytes;
}

// The parse only validates; the text is passed on as the page wrote it.
ArgResult<Ipv4Text> decode_ipv4(const json::value& v) {
  if (!v.is_string()) return base::Err(invalid_type(describe(v), "IPv4 address"));
  std::string text(v.get_string());
  boost::system::error_code ec;
  (void)boost::asio::ip::make_address_v4(text, ec);
  if (ec) return base::Err(std::string("invalid IPv4 address syntax"));
  return Ipv4Text{text};
}

ArgResult<ShowFile> decode_show_file(const json::value& v) {
  auto show = deserialize_show_file_from_value(v);
  if (!show) return base::Err(std::move(show).error());
  return std::move(show).value();
}

ArgResult<DocumentWindowState> decode_window_state(const json::value& v) {
  return wrenfold::json::read_json_value<DocumentWindowState>(v);
}
ArgResult<DocumentWindowType> decode_window_type(const json::value& v) {
  return wrenfold::json::read_json_value<DocumentWindowType>(v);
}
ArgResult<UserThemePreference> decode_theme(const json::value& v) {
  return wrenfold::json::read_json_value<UserThemePreference>(v);
}
ArgResult<PdfContentThemePreference> decode_pdf_theme(const json::value& v) {
  return wrenfold::json::read_json_value<PdfContentThemePreference>(v);
}
ArgResult<DocumentationWindowPages> decode_documentation_page(const json::value& v) {
  return wrenfold::json::read_json_value<DocumentationWindowPages>(v);
}

// Matches exactly, so "Show" is refused.
ArgResult<CrdtDocKind> decode_doc_kind(const json::value& v) {
  if (!v.is_string()) return base::Err(invalid_type(describe(v), "enum CrdtDocKind"));
  std::string_view text(v.get_string());
  if (text == "show") return CrdtDocKind::Show;
  if (text == "session") return CrdtDocKind::Session;
  // Used only for the error's list of choices; keep it in step with the comparisons above.
  static constexpr std::string_view names[] = {"show", "session"};
  return base::Err(wrenfold::json::unknown_variant(text, names));
}

}  // namespace wrenfold::app
