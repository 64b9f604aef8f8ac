// Commands of parts of the application that are not built yet. Each decodes its declared
// arguments like any command, then answers an error naming what is missing; none pretends to
// have done its work.
#include <functional>
#include <vector>

#include "app/commands/command_table.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

struct ArgSpec {
  const char* key;
  std::function<ArgResult<bool>(const Args&, std::string_view)> check;
};

template <class T, class Decode>
ArgSpec required(const char* key, Decode decode) {
  return {key, [decode](const Args& a, std::string_view k) -> ArgResult<bool> {
            auto v = a.required<T>(k, decode);
            if (!v) return base::Err(v.error());
            return true;
          }};
}
template <class T, class Decode>
ArgSpec optional(const char* key, Decode decode) {
  return {key, [decode](const Args& a, std::string_view k) -> ArgResult<bool> {
            auto v = a.optional<T>(k, decode);
            if (!v) return base::Err(v.error());
            return true;
          }};
}

ArgResult<json::value> any_record(const json::value& v) {
  if (!v.is_object()) return base::Err("invalid type: " + std::string(v.is_array() ? "sequence" : "a value") + ", expected a map");
  return v;
}

void add(CommandTable& t, const char* name, std::vector<ArgSpec> specs, std::string missing) {
  t[name] = SyncBody([specs = std::move(specs), missing = std::move(missing)](CommandCall& call) -> CommandResult {
    Args args(call);
    for (const auto& spec : specs) {
      auto checked = spec.check(args, spec.key);
      if (!checked) return failed(checked.error());
    }
    return failed(missing);
  });
}

const std::string kPdf = "PDF import, optimisation and cue migration are not built yet";
const std::string kOsc = "The OSC control interface is not built yet";
const std::string kCollab = "Live collaboration is not built yet";
const std::string kSync = "Window synchronisation is not built yet: it needs the CRDT engine's documents";

}  // namespace

void add_unbuilt_commands(CommandTable& t) {
  auto text = [](const char* k) { return required<std::string>(k, decode_text); };
  auto opt_text = [](const char* k) { return optional<std::string>(k, decode_text); };
  auto bytes = [](const char* k) { return required<std::string>(k, decode_bytes); };
  auto opt_bytes = [](const char* k) { return optional<std::string>(k, decode_bytes); };
  auto u64 = [](const char* k) { return required<std::uint64_t>(k, decode_u64); };
  auto u16 = [](const char* k) { return required<std::uint16_t>(k, decode_u16); };
  auto kind = required<CrdtDocKind>("docKind", decode_doc_kind);

  add(t, "get_crdt_snapshot_command", {kind}, kSync);
  add(t, "process_internal_crdt_event_command", {kind, bytes("update"), opt_bytes("vv"), u64("generation")}, kSync);
  add(t, "sync_crdt_vv_command", {kind, bytes("vv"), u64("generation")}, kSync);

  add(t, "pick_pdf_import_file", {}, kPdf);
  add(t, "load_pdf_import_file", {text("path")}, kPdf);
  add(t, "take_pending_pdf_import_command", {}, kPdf);
  add(t, "get_pdf_import_bytes", {text("importJobId")}, kPdf);
  add(t, "clear_pdf_import_job", {text("importJobId")}, kPdf);
  add(t, "optimize_pdf_for_import", {text("importJobId"), text("fileName")}, kPdf);
  add(t, "check_pdf_optimization", {text("importJobId"), opt_text("jobId")}, kPdf);
  add(t, "cancel_pdf_optimization_command", {text("jobId")}, kPdf);
  add(t, "scan_pdf_text_content", {opt_bytes("pdfData"), opt_text("importJobId"), opt_text("jobId")}, kPdf);
  add(t, "cancel_pdf_inspection_command", {text("jobId")}, kPdf);
  add(t, "migrate_cue_positions_from_pdfs",
      {bytes("oldPdfData"), opt_bytes("newPdfData"), opt_text("newPdfJobId"), text("cuesJson"), opt_text("jobId")}, kPdf);
  add(t, "migrate_cue_positions", {text("oldDocJson"), text("newDocJson"), text("cuesJson")}, kPdf);

  add(t, "get_server_status", {}, kOsc);
  add(t, "get_osc_server_enabled", {}, kOsc);
  add(t, "set_osc_server_enabled", {text("enabled")}, kOsc);
  add(t, "get_osc_network_settings", {}, kOsc);
  add(t, "set_osc_network_settings", {u16("port"), required<json::value>("interface", any_record)}, kOsc);
  add(t, "send_osc_command", {required<json::value>("args", any_record)}, kOsc);
  add(t, "get_osc_message_log_command", {}, kOsc);
  add(t, "clear_osc_message_log_command", {}, kOsc);
  add(t, "get_osc_send_log_command", {}, kOsc);
  add(t, "clear_osc_send_log_command", {}, kOsc);

  add(t, "start_collaboration_server_command", {}, kCollab);
  add(t, "save_and_start_collaboration_server_command",
      {required<ShowFile>("showFile", decode_show_file), bytes("pdfData")}, kCollab);
  add(t, "stop_collaboration_server_command", {}, kCollab);
  add(t, "find_mdns_servers_command", {}, kCollab);
  add(t, "join_collaboration_server_command", {required<Ipv4Text>("address", decode_ipv4), u16("port")}, kCollab);
  add(t, "get_collaboration_role_command", {}, kCollab);
  add(t, "get_collaboration_client_count_command", {}, kCollab);
  add(t, "get_active_collaboration_usernames_command", {}, kCollab);
  add(t, "get_effective_username_command", {}, kCollab);
  add(t, "get_collab_server_socket_address_command", {}, kCollab);
}

}  // namespace wrenfold::app
