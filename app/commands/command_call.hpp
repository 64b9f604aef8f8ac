// One command call from a page, its keyed arguments and their decoding.
//
// Arguments are read by key from the call's JSON object, in the order the command declares
// them; the first that fails rejects the call with
//   invalid args `KEY` for command `NAME`: REASON
// where the reason is "command NAME missing required key KEY" for an absent required key, or the
// JSON reader's description of the mismatch ("invalid type: string \"5\", expected u64").
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "app/shell/command_responder.hpp"
#include "app/state/app_handle.hpp"
#include "app/state/crdt_documents.hpp"
#include "common/preferences/documentation_pages.hpp"
#include "common/preferences/theme_preference.hpp"
#include "common/show/show_file.hpp"
#include "common/views/view_settings.hpp"
#include "base/result.hpp"

namespace wrenfold::app {

using shell::CommandResult;

struct CommandCall {
  std::shared_ptr<App> app;
  std::string window_label;
  std::string command;
  boost::json::object args;
  bool bytes_payload = false;  // the call carried raw bytes instead of a JSON object
};

template <class T>
using ArgResult = base::Result<T, std::string>;

struct Ipv4Text {
  std::string text;
};

// Readers of one argument value (never null here); the reason text on a mismatch.
ArgResult<std::string> decode_text(const boost::json::value& v);
ArgResult<bool> decode_bool(const boost::json::value& v);
ArgResult<std::uint64_t> decode_u64(const boost::json::value& v);
ArgResult<std::uint16_t> decode_u16(const boost::json::value& v);
ArgResult<std::string> decode_bytes(const boost::json::value& v);  // array of 0..255 as raw bytes
ArgResult<Ipv4Text> decode_ipv4(const boost::json::value& v);
ArgResult<ShowFile> decode_show_file(const boost::json::value& v);
ArgResult<DocumentWindowState> decode_window_state(const boost::json::value& v);
ArgResult<DocumentWindowType> decode_window_type(const boost::json::value& v);
ArgResult<CrdtDocKind> decode_doc_kind(const boost::json::value& v);
ArgResult<UserThemePreference> decode_theme(const boost::json::value& v);
ArgResult<PdfContentThemePreference> decode_pdf_theme(const boost::json::value& v);
ArgResult<DocumentationWindowPages> decode_documentation_page(const boost::json::value& v);

class Args {
 public:
  explicit Args(const CommandCall& call) : call_(call) {}

  // A required argument read by `decode`.
  template <class T, class Decode>
  ArgResult<T> required(std::string_view key, Decode decode) const {
    if (call_.bytes_payload) return base::Err(fail(key, bytes_payload_reason(key)));
    auto it = call_.args.find(key);
    if (it == call_.args.end())
      return base::Err(fail(key, "command " + call_.command + " missing required key " + std::string(key)));
    ArgResult<T> value = decode(it->value());
    if (!value) return base::Err(fail(key, value.error()));
    return value;
  }
  // Whether the call holds `key` with exactly `value`: a key outside a command's table, which
  // asks for a cheaper form of the answer; any other value of it, like its absence, changes nothing.
  bool asks(std::string_view key, const boost::json::value& value) const {
    const auto* found = call_.bytes_payload ? nullptr : call_.args.if_contains(key);
    return found && *found == value;
  }
  // Null and an absent key give nothing.
  template <class T, class Decode>
  ArgResult<std::optional<T>> optional(std::string_view key, Decode decode) const {
    if (call_.bytes_payload) return base::Err(fail(key, bytes_payload_reason(key)));
    auto it = call_.args.find(key);
    if (it == call_.args.end() || it->value().is_null()) return std::optional<T>();
    ArgResult<T> value = decode(it->value());
    if (!value) return base::Err(fail(key, value.error()));
    return std::optional<T>(std::move(value).value());
  }

 private:
  std::string fail(std::string_view key, const std::string& reason) const {
    return "invalid args `" + std::string(key) + "` for command `" + call_.command + "`: " + reason;
  }
  std::string bytes_payload_reason(std::string_view key) const {
    return "command " + call_.command + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
  }

  const CommandCall& call_;
};

}  // namespace wrenfold::app
