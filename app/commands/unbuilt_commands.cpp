// Commands of parts of the application that are not built yet. Each decodes its declared
// arguments like any command, then answers an error naming what is missing; none pretends to
// have done its work.
#include <functional>
#include <vector>

#include "app/commands/command_table.hpp"

namespace wrenfold::app {

namespace json = boost::json;

namespace {

// One declared argument with its type hidden behind the check, so that arguments of different
// types fit in one list. A check yields true or an error; the decoded value is dropped.
struct ArgSpec {
  const char* key;
  std::function<ArgResult<bool>(const Args&, std::string_view)> check;
};

template <class T, class Decode>
ArgSpec required(const char* key, Decode decode) {
  // The decoder is captured by value because the check is kept in the command table and runs long
  // after this function has returned.
  return {key, [decode](const Args& a, std::string_view k) -> ArgResult<bool> {
            auto v = a.required<T>(k, decode);
            if (!v) return base::Err(v.error());
            return true;
          }};
}
// Differs from required in going through Args::optional; an error from there still refuses the
// call.
template <class T, class Decode>
ArgSpec optional(const char* key, Decode decode) {
  return {key, [decode](const Args& a, std::string_view k) -> ArgResult<bool> {
            auto v = a.optional<T>(k, decode);
            if (!v) return base::Err(v.error());
            return true;
          }};
}

void add(CommandTable& t, const char* name, std::vector<ArgSpec> specs, std::string missing) {
  t[name] = SyncBody([specs = std::move(specs), missing = std::move(missing)](CommandCall& call) -> CommandResult {
    Args args(call);
    // Checks run in the order listed and the first error is the answer. With both "update" and
    // "generation" malformed, the caller hears about "update"; the missing part is named once the
    // whole list has passed.
    for (const auto& spec : specs) {
      auto checked = spec.check(args, spec.key);
      if (!checked) return failed(checked.error());
    }
    return failed(missing);
  });
}

const std::string kSync = "Window synchronisation is not built yet: it needs the CRDT engine's documents";

}  // namespace

void add_unbuilt_commands(CommandTable& t) {
  auto bytes = [](const char* k) { return required<std::string>(k, decode_bytes); };
  auto opt_bytes = [](const char* k) { return optional<std::string>(k, decode_bytes); };
  auto u64 = [](const char* k) { return required<std::uint64_t>(k, decode_u64); };
  // Built once and copied into each command's list, so the three commands decode docKind alike.
  auto kind = required<CrdtDocKind>("docKind", decode_doc_kind);

  add(t, "get_crdt_snapshot_command", {kind}, kSync);
  add(t, "process_internal_crdt_event_command", {kind, bytes("update"), opt_bytes("vv"), u64("generation")}, kSync);
  add(t, "sync_crdt_vv_command", {kind, bytes("vv"), u64("generation")}, kSync);
}

}  // namespace wrenfold::app
