// kelmtool's document commands: snapshot IN.json OUT, import BLOB..., tree BLOB..., export --mode
// MODE IN OUT, diff-updates A B, cursor BLOB CONTAINER POS SIDE and cursor-pos HEX BLOB...
#include <boost/json/parse.hpp>
#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <iostream>

#include "app/files/atomic_file/atomic_file.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/mergeable_child.hpp"
#include "kelm/doc/stable_cursor.hpp"
#include "kelm/doc/deep_value_with_ids.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/json/value_json.hpp"
#include "tools/cli/command_registry.hpp"
#include "tools/kelmtool/input_limits.hpp"

namespace {

using kelm::Handler;
using kelm::KelmError;
using kelm::Transaction;
using VoidResult = base::Result<void, KelmError>;

// The documents these commands build write as peer 1.
constexpr kelm::PeerID kToolPeer = 1;

// Gives an empty handler whose kind matches the JSON value, for insert_container to take. Anything
// but an object yields a list, so callers must rule out plain values first, as put_in_map and
// put_in_list do.
Handler container_for(const boost::json::value& j) {
  if (j.is_object()) return Handler(kelm::MapHandler());
  return Handler(kelm::ListHandler());
}

// Declared ahead because the recursion runs both ways: fill hands members to put_in_map or
// put_in_list, and these call fill again for a nested object or array. The depth follows the
// nesting of the JSON.
VoidResult fill(Transaction& t, const Handler& target, const boost::json::value& j);

// Objects and arrays inside become child maps and lists; everything else a plain value.
VoidResult put_in_map(Transaction& t, kelm::MapHandler map, const std::string& key, const boost::json::value& v) {
  // A nested string stays a plain value; texts are made for strings at the top level alone. So
  // {"a":"x"} gives a text a, while {"a":{"b":"x"}} gives a map a with the plain string x under b.
  if (!v.is_object() && !v.is_array()) return map.insert(&t, key, kelm::from_json_value(v));
  WF_TRY(Handler child, map.insert_container(&t, key, container_for(v)));
  return fill(t, child, v);
}

// Appends: the length is read anew for each element, so [1,[2],3] goes in at 0, 1 and 2, which
// keeps the array's order.
VoidResult put_in_list(Transaction& t, kelm::ListHandler list, const boost::json::value& v) {
  if (!v.is_object() && !v.is_array()) return list.insert(&t, list.len(), kelm::from_json_value(v));
  WF_TRY(Handler child, list.insert_container(&t, list.len(), container_for(v)));
  return fill(t, child, v);
}

// The kind of target must agree with j, since as_object and as_array demand the matching JSON
// kind; container_for and build_document pair them up. An empty object or array adds nothing, and
// the first failed insert ends the walk.
VoidResult fill(Transaction& t, const Handler& target, const boost::json::value& j) {
  if (const auto* map = target.get_if<kelm::MapHandler>()) {
    for (const auto& [key, v] : j.as_object()) WF_TRY_VOID(put_in_map(t, *map, std::string(key), v));
  } else if (const auto* list = target.get_if<kelm::ListHandler>()) {
    for (const auto& v : j.as_array()) WF_TRY_VOID(put_in_list(t, *list, v));
  }
  return {};
}

// The top-level object's members as root containers: objects as maps, arrays as lists, strings as
// texts, numbers as counters.
VoidResult build_document(kelm::KelmDoc& doc, const boost::json::object& root) {
  // All roots are written inside a single edit call. The first error is returned from the
  // callback, and snapshot then stops before exporting, so a bad member leaves OUT unwritten.
  return doc.edit([&](Transaction& t) -> VoidResult {
    for (const auto& [key, v] : root) {
      const std::string name(key);
      // Such a root would stand for a map's child, which the document insists must exist.
      if (kelm::is_mergeable_child_id(kelm::ContainerID::root(name, kelm::ContainerType::map()))) {
        return base::Err(KelmError::arg_err("root \"" + name + "\" is named like a mergeable child container"));
      }
      if (v.is_object()) {
        WF_TRY_VOID(fill(t, Handler(doc.get_map(name)), v));
      } else if (v.is_array()) {
        WF_TRY_VOID(fill(t, Handler(doc.get_list(name)), v));
      } else if (v.is_string()) {
        WF_TRY_VOID(doc.get_text(name).insert(&t, 0, std::string(v.as_string())));
      } else if (v.is_number()) {
        // is_number accepts signed, unsigned and floating JSON numbers, and to_number turns them
        // all into a double. Whole numbers come through exactly up to 2^53.
        WF_TRY_VOID(doc.get_counter(name).increment(&t, v.to_number<double>()));
      } else {
        return base::Err(KelmError::arg_err("root \"" + name + "\" must be an object, array, string or number"));
      }
    }
    return {};
  });
}

// A fresh document holding every blob of the files, imported in order.
base::Result<kelm::KelmDoc, std::string> load_blobs(const std::string& command, const std::vector<std::string>& files,
                                                    int& exit_code) {
  // Failure travels twice: file_error yields exit_code, and the Err tells the caller to stop.
  // Callers therefore return exit_code and report nothing more. On success exit_code is left
  // untouched.
  kelm::KelmDoc doc(kToolPeer);
  for (const std::string& file : files) {
    auto contents = tools::read_input_file(file, kelmtool::kBlobLimit);
    if (!contents) {
      exit_code = tools::file_error(command, file, contents.error());
      return base::Err(contents.error());
    }
    // One document takes all the files, so a later blob is merged onto what the earlier ones
    // brought. A refused blob ends the load, and the partly filled document is dropped.
    auto status = doc.import(kelm::as_bytes_view(*contents));
    if (!status) {
      exit_code = tools::file_error(command, file, status.error().to_string());
      return base::Err(status.error().to_string());
    }
  }
  return doc;
}

int write_blob(const std::string& command, const std::string& path, const kelm::Bytes& blob) {
  auto written = wrenfold::replace_file_contents(
      path, std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
  if (!written) return tools::file_error(command, path, written.error());
  return 0;
}

// OUT is touched last: reading, parsing, building and exporting must all succeed before write_blob
// runs, so a failure up to there leaves an existing OUT as it was.
int snapshot(const std::vector<std::string>& args) {
  if (args.size() != 2) return tools::usage_error("snapshot");
  auto text = tools::read_input_file(args[0]);
  if (!text) return tools::file_error("snapshot", args[0], text.error());
  boost::system::error_code ec;
  // The error_code overload reports bad syntax through ec instead of throwing.
  boost::json::value json = boost::json::parse(*text, ec);
  if (ec) return tools::file_error("snapshot", args[0], "invalid JSON: " + ec.message());
  if (!json.is_object()) return tools::file_error("snapshot", args[0], "the JSON value must be an object");
  kelm::KelmDoc doc(kToolPeer);
  if (auto built = build_document(doc, json.as_object()); !built) {
    return tools::file_error("snapshot", args[0], built.error().to_string());
  }
  auto blob = doc.export_blob(kelm::ExportSnapshot{});
  if (!blob) return tools::command_error("snapshot", blob.error().to_string());
  return write_blob("snapshot", args[1], *blob);
}

int import_blobs(const std::vector<std::string>& args) {
  if (args.empty()) return tools::usage_error("import");
  int exit_code = 0;
  auto doc = load_blobs("import", args, exit_code);
  if (!doc) return exit_code;
  auto deep = doc->get_deep_value();
  // A failure here concerns the merged document and not one of its files, hence command_error
  // without a path.
  if (!deep) return tools::command_error("import", deep.error().to_string());
  std::cout << kelm::to_json_text(*deep) << "\n";
  return 0;
}

int print_tree(const std::vector<std::string>& args) {
  if (args.empty()) return tools::usage_error("tree");
  int exit_code = 0;
  auto doc = load_blobs("tree", args, exit_code);
  if (!doc) return exit_code;
  std::cout << kelm::deep_value_with_ids_json(*doc) << "\n";
  return 0;
}

int export_blob(const std::vector<std::string>& args) {
  if (args.size() != 4 || args[0] != "--mode") return tools::usage_error("export");
  const std::string& mode = args[1];
  // Checked before the blob is loaded, so a mistyped mode costs no reading. The names appear again
  // in the chain below, and one added here but not there would fall through to a plain snapshot.
  if (mode != "snapshot" && mode != "updates" && mode != "snapshot-at-start" && mode != "shallow" && mode != "state-only") {
    return tools::command_error("export", "unknown mode \"" + mode + "\" (snapshot, updates, snapshot-at-start, shallow, state-only)");
  }
  int exit_code = 0;
  auto doc = load_blobs("export", {args[2]}, exit_code);
  if (!doc) return exit_code;
  // The name snapshot has no line of its own below and keeps this default.
  kelm::ExportMode export_mode = kelm::ExportSnapshot{};
  if (mode == "updates") export_mode = kelm::ExportUpdates{};
  if (mode == "snapshot-at-start") export_mode = kelm::ExportSnapshotAt{kelm::Frontiers()};
  // The frontiers come from the loaded document, so this choice has to follow load_blobs.
  if (mode == "shallow") export_mode = kelm::ExportShallowSnapshot{doc->oplog_frontiers()};
  if (mode == "state-only") export_mode = kelm::ExportStateOnly{};
  auto blob = doc->export_blob(export_mode);
  if (!blob) return tools::command_error("export", blob.error().to_string());
  return write_blob("export", args[3], *blob);
}

int diff_updates(const std::vector<std::string>& args) {
  if (args.size() != 2 && args.size() != 3) return tools::usage_error("diff-updates");
  int exit_code = 0;
  // A and B go into separate documents so that their version vectors can be compared; loading both
  // into one would merge the difference away.
  auto a = load_blobs("diff-updates", {args[0]}, exit_code);
  if (!a) return exit_code;
  auto b = load_blobs("diff-updates", {args[1]}, exit_code);
  if (!b) return exit_code;
  const kelm::VersionVector have = a->oplog_vv();
  for (const auto& [peer, end] : b->oplog_vv().sorted_entries()) {
    // A's end for a peer is the first change it lacks, and B's end is exclusive. If A has peer 7
    // up to 3 and B has it up to 10, the line reads 3..10. A peer unknown to A starts at 0, and
    // one where A is level or ahead prints nothing.
    const kelm::Counter start = std::max<kelm::Counter>(have.get_or_zero(peer), 0);
    if (start < end) std::cout << "peer " << peer << ": " << start << ".." << end << "\n";
  }
  if (args.size() == 2) return 0;
  // The vector that gave the listed ranges also bounds the export, so the file and the listing
  // describe the same gap.
  auto blob = b->export_blob(kelm::ExportUpdates{have});
  if (!blob) return tools::command_error("diff-updates", blob.error().to_string());
  return write_blob("diff-updates", args[2], *blob);
}

// A cursor's bytes from hex digits, as `kelm::to_hex` prints them (none for anything but pairs of
// hex digits).
std::optional<kelm::Bytes> from_hex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  kelm::Bytes out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    // from_chars stops quietly at the first character that is no digit, so the end is compared
    // too: "1g" parses as 1 but ends one character early. Two digits make at most 255, so the cast
    // below loses nothing.
    if (ec != std::errc() || end != text.data() + i + 2) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(value));
  }
  return out;
}

int make_cursor(const std::vector<std::string>& args) {
  if (args.size() != 4) return tools::usage_error("cursor");
  // The keys double as the accepted SIDE words: the count check below uses them, which is why the
  // later at() cannot throw.
  static const std::map<std::string, kelm::CursorSide> kSides{
      {"before", kelm::CursorSide::Before}, {"after", kelm::CursorSide::After}, {"end", kelm::CursorSide::End}};
  std::optional<kelm::ContainerID> container = kelm::parse_container_id(args[1]);
  std::uint64_t pos = 0;
  auto [end, ec] = std::from_chars(args[2].data(), args[2].data() + args[2].size(), pos);
  // from_chars reports an empty or overflowing number through ec, and the end comparison catches
  // trailing characters, as in 12x. All of this is settled before the blob is read.
  if (!container || ec != std::errc() || end != args[2].data() + args[2].size() || !kSides.count(args[3]))
    return tools::usage_error("cursor");
  int exit_code = 0;
  auto doc = load_blobs("cursor", {args[0]}, exit_code);
  if (!doc) return exit_code;
  auto cursor = kelm::get_cursor(*doc, *container, pos, kSides.at(args[3]));
  if (!cursor) return tools::command_error("cursor", cursor.error().to_string());
  std::cout << kelm::to_hex(cursor->encode()) << "\n";
  return 0;
}

int cursor_pos(const std::vector<std::string>& args) {
  if (args.size() < 2) return tools::usage_error("cursor-pos");
  std::optional<kelm::Bytes> bytes = from_hex(args[0]);
  if (!bytes) return tools::command_error("cursor-pos", "the cursor must be hex digits");
  // The cursor is decoded before the blobs are loaded, so a malformed one fails early.
  auto cursor = kelm::StableCursor::decode(*bytes);
  if (!cursor) return tools::command_error("cursor-pos", cursor.error().to_string());
  int exit_code = 0;
  // Everything after HEX is a blob. Giving the blob the cursor was made from and then later
  // updates shows where the position stands after them.
  auto doc = load_blobs("cursor-pos", {args.begin() + 1, args.end()}, exit_code);
  if (!doc) return exit_code;
  auto at = kelm::get_cursor_pos(*doc, *cursor);
  if (!at) return tools::command_error("cursor-pos", at.error().to_string());
  std::cout << "{\"pos\":" << at->pos << ",\"deleted\":" << (at->deleted ? "true" : "false") << "}\n";
  return 0;
}

// The functions above are handed over through these objects, which are built during static
// initialization.
tools::Subcommand snapshot_cmd{{"snapshot", "IN.json OUT", "write a snapshot of a document built from a JSON object",
                                "Objects become maps, arrays lists; at the top level strings become texts and "
                                "numbers counters.",
                                snapshot}};
// kBlobLimit is a compile-time constant, so its value is ready whatever order the files' objects
// are initialized in, and the help quotes the same limit that load_blobs passes on.
tools::Subcommand import_cmd{{"import", "BLOB...", "import the blobs in order and print the deep value as JSON",
                              "Each BLOB is read up to " + tools::size_text(kelmtool::kBlobLimit) + ".",
                              import_blobs}};
tools::Subcommand tree_cmd{{"tree", "BLOB...", "import the blobs in order and print the tree a window draws from",
                            "Every map and list with its id, maps by key and roots by name, as the core hands it to a "
                            "window with its snapshot.",
                            print_tree}};
tools::Subcommand export_cmd{{"export", "--mode MODE IN OUT", "import IN and export it again by MODE",
                              "MODE: snapshot, updates (every change), snapshot-at-start (the empty version), shallow (the "
                              "history from the latest version on) or state-only (the latest state alone).",
                              export_blob}};
tools::Subcommand diff_cmd{{"diff-updates", "A B [OUT]", "list the changes of B that A lacks, per peer",
                            "With OUT, also write them there as one update blob.", diff_updates}};
tools::Subcommand cursor_cmd{{"cursor", "BLOB CONTAINER POS SIDE", "print, as hex, a cursor at a text or list position",
                              "CONTAINER is a container id (cid:root-notes:Text); SIDE is before, after or end.",
                              make_cursor}};
tools::Subcommand cursor_pos_cmd{{"cursor-pos", "HEX BLOB...", "import the blobs in order and print where a cursor stands",
                                  "As JSON {\"pos\": N, \"deleted\": whether its element is gone}.", cursor_pos}};

}  // namespace
