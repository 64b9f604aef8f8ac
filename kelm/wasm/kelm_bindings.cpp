// The engine's document interface for the web interface's window replicas, through embind.
// Every call answers a plain object {ok, value} or {ok: false, error}; kelm_api.cjs turns the
// failures into thrown errors, so no C++ frame is ever unwound by a JavaScript throw.
// Three free functions of the engine's web interface are not exported: `redactJsonUpdates`,
// `callPendingEvents` and `run` are named in its list but nothing says what they take, do or
// answer, and no page calls them; a guess would be an interface no caller can rely on.
// Built by Emscripten alone: for any other compiler that meets it in the tree this file is empty.
#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <limits>
#include <set>
#include <vector>

#include "kelm/core/diagnostics.hpp"
#include "kelm/core/random_peer.hpp"
#include "kelm/doc/blob_meta.hpp"
#include "kelm/doc/stable_cursor.hpp"
#include "kelm/doc/deep_value_with_ids.hpp"
#include "kelm/doc/kelm_doc.hpp"
#include "kelm/handler/tree_handler.hpp"
#include "kelm/undo/undo_manager.hpp"
#include "kelm/version/frontiers.hpp"
#include "kelm/json/value_json.hpp"
#include "kelm/wasm/js_bytes.hpp"
#include "kelm/wasm/memory_budget.hpp"

namespace kelm {
namespace {

using emscripten::val;

val ok(val value) {
  val out = val::object();
  out.set("ok", true);
  out.set("value", value);
  return out;
}

val failed(const std::string& text) {
  val out = val::object();
  out.set("ok", false);
  out.set("error", text);
  return out;
}

// JavaScript numbers are doubles: every number is stored as one.
KelmValue from_json(const boost::json::value& j) {
  switch (j.kind()) {
    case boost::json::kind::null: return KelmValue();
    case boost::json::kind::bool_: return KelmValue(j.get_bool());
    // A number the page wrote without a fraction stays an integer: the core reads counts and
    // page numbers as integers and refuses 1.0 where it expects 1.
    case boost::json::kind::int64: return KelmValue(j.get_int64());
    case boost::json::kind::uint64:
      if (j.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return KelmValue(static_cast<std::int64_t>(j.get_uint64()));
      return KelmValue(static_cast<double>(j.get_uint64()));
    case boost::json::kind::double_: return KelmValue(j.get_double());
    case boost::json::kind::string: return KelmValue::string(std::string(j.get_string()));
    case boost::json::kind::array: {
      KelmList list;
      for (const auto& item : j.get_array()) list.push_back(from_json(item));
      return KelmValue::list(std::move(list));
    }
    case boost::json::kind::object: {
      KelmMap map;
      for (const auto& [k, v] : j.get_object()) map.emplace(std::string(k), from_json(v));
      return KelmValue::map(std::move(map));
    }
  }
  return KelmValue();
}

base::Result<VersionVector, std::string> decode_vv(const val& bytes) {
  const Bytes raw = from_js_bytes(bytes);
  auto vv = VersionVector::decode(raw);
  // Trailing bytes are as malformed as missing ones.
  if (!vv || vv->encode().size() != raw.size()) return base::Err(std::string("Decode version vector error"));
  return std::move(*vv);
}

// JavaScript numbers hold integers exactly up to 2^53 - 1.
PeerID random_peer() { return random_peer_id(1, (std::uint64_t{1} << 53) - 1); }

// What a pre-commit subscriber may change of the coming change.
class WasmChangeModifier {
 public:
  explicit WasmChangeModifier(std::shared_ptr<CommitModifier> modifier) : modifier_(std::move(modifier)) {}
  void set_message(const std::string& message) { modifier_->set_message(message); }
  // Seconds since the Unix epoch.
  void set_timestamp(double seconds) { modifier_->set_timestamp(static_cast<std::int64_t>(seconds)); }

 private:
  std::shared_ptr<CommitModifier> modifier_;
};

class WasmDoc {
 public:
  WasmDoc() : doc_(random_peer()) {}

  val import_blob(const val& bytes) {
    commit_pending({});
    auto status = doc_.import(from_js_bytes(bytes));
    if (!status) return failed(status.error().to_string());
    val out = val::object();
    out.set("pending", !status->pending.empty());
    return ok(out);
  }

  val export_updates(const val& from) {
    commit_pending({});
    VersionVector vv;
    if (!from.isUndefined() && !from.isNull()) {
      auto decoded = decode_vv(from);
      if (!decoded) return failed(decoded.error());
      vv = std::move(*decoded);
    }
    auto blob = doc_.export_blob(ExportUpdates{vv});
    if (!blob) return failed(blob.error().to_string());
    // Nothing new: an empty answer rather than a header-only blob.
    if (blob->size() == kEmptyBlobSize) return ok(to_js_bytes({}));
    return ok(to_js_bytes(*blob));
  }

  val export_snapshot() {
    commit_pending({});
    auto blob = doc_.export_blob(ExportSnapshot{});
    if (!blob) return failed(blob.error().to_string());
    return ok(to_js_bytes(*blob));
  }

  void commit(const std::string& origin) { commit_pending(origin); }

  val version() const { return to_js_bytes(doc_.oplog_vv().encode()); }

  // Root name -> the root container's identifier, for every root the state holds.
  val shallow_value_json() const {
    KelmMap roots;
    for (const ContainerID& id : visible_roots()) roots.emplace(id.name().str(), KelmValue::string(to_string(id)));
    return ok(val(to_json_text(KelmValue::map(std::move(roots)))));
  }

  val deep_value_json() const {
    auto deep = doc_.get_deep_value();
    if (!deep) return failed(deep.error().to_string());
    KelmMap kept;
    for (const auto& [name, value] : deep->as_map()) {
      if (!hidden_.count(name)) kept.emplace(name, value);
    }
    return ok(val(to_json_text(KelmValue::map(std::move(kept)))));
  }

  // Clears a root container by ordinary deletions (so peers clear it too) and hides it here.
  val delete_root_container(const std::string& id_text) {
    auto id = parse_container_id(id_text);
    if (!id || !id->is_root()) return failed("Invalid container id: " + id_text);
    Handler h = handler_for(doc_.core(), *id);
    base::Result<void, KelmError> cleared = std::visit(
        [&](auto handler) -> base::Result<void, KelmError> {
          using H = std::decay_t<decltype(handler)>;
          if constexpr (std::is_same_v<H, MapHandler>) {
            const KelmValue entries = handler.get_value();
            for (const auto& [key, value] : entries.as_map()) WF_TRY_VOID(handler.remove(nullptr, key));
            return {};
          } else if constexpr (std::is_same_v<H, ListHandler>) {
            return handler.delete_range(nullptr, 0, handler.len());
          } else if constexpr (std::is_same_v<H, TextHandler>) {
            return handler.delete_range(nullptr, 0, handler.len_unicode());
          } else {
            return {};
          }
        },
        h.variant());
    if (!cleared) return failed(cleared.error().to_string());
    hidden_.insert(id->name().str());
    return ok(val::undefined());
  }

  int subscribe_local_updates(val callback) {
    const int key = next_key_++;
    callbacks_.emplace(key, callback);
    ids_.emplace(key, doc_.subscribe_local_update([this, key](const Bytes& blob) {
      auto it = callbacks_.find(key);
      if (it != callbacks_.end()) it->second(to_js_bytes(blob));
    }));
    return key;
  }

  // callback({changeMeta, origin, modifier}) before each commit of a change; the modifier (a
  // ChangeModifier) may set the change's message and timestamp.
  int subscribe_pre_commit(val callback) {
    const int key = next_key_++;
    callbacks_.emplace(key, callback);
    ids_.emplace(key, doc_.core()->subscribe_pre_commit([this, key](const PreCommitNotice& notice) {
      auto it = callbacks_.find(key);
      if (it == callbacks_.end()) return;
      val meta = val::object();
      meta.set("peer", std::to_string(notice.meta.id.peer));
      meta.set("counter", static_cast<double>(notice.meta.id.counter));
      meta.set("timestamp", static_cast<double>(notice.meta.timestamp));
      meta.set("message", notice.meta.commit_msg ? val(*notice.meta.commit_msg) : val::null());
      meta.set("length", static_cast<double>(notice.meta.len));
      meta.set("lamport", static_cast<double>(notice.meta.lamport));
      val out = val::object();
      out.set("changeMeta", meta);
      out.set("origin", notice.origin);
      out.set("modifier", WasmChangeModifier(notice.modifier));
      it->second(out);
    }));
    return key;
  }

  void unsubscribe(int key) {
    auto it = ids_.find(key);
    if (it == ids_.end()) return;
    doc_.unsubscribe(it->second);
    ids_.erase(it);
    callbacks_.erase(key);
  }

  const KelmDoc& doc() const { return doc_; }

  // Nested containers, addressed by their identifier text (rootId gives a root's).
  // kind: "map", "list", "text", "counter", "movableList" or "tree".
  static val root_id(const std::string& name, const std::string& kind) {
    if (!is_valid_root_name(name)) return failed("Invalid root name: " + name);
    auto type = parse_container_type(kind);
    if (!type) return failed("Invalid container kind: " + kind);
    return ok(val(to_string(ContainerID::root(name, *type))));
  }

  // Text containers, positions in Unicode code points.
  val text_insert(const std::string& id_text, double pos, const std::string& text) {
    return edit_as<TextHandler>(id_text, [&](TextHandler& h) { return h.insert(nullptr, index_of(pos), text); });
  }
  val text_delete(const std::string& id_text, double pos, double length) {
    return edit_as<TextHandler>(id_text, [&](TextHandler& h) { return h.delete_range(nullptr, index_of(pos), index_of(length)); });
  }
  val text_to_string(const std::string& id_text) const {
    return read_as<TextHandler>(id_text, [](const TextHandler& h) { return val(h.to_string()); });
  }
  val text_length(const std::string& id_text) const {
    return read_as<TextHandler>(id_text, [](const TextHandler& h) { return val(static_cast<double>(h.len_unicode())); });
  }

  val counter_increment(const std::string& id_text, double delta) {
    return edit_as<CounterHandler>(id_text, [&](CounterHandler& h) { return h.increment(nullptr, delta); });
  }
  val counter_value(const std::string& id_text) const {
    return read_as<CounterHandler>(id_text, [](const CounterHandler& h) { return val(h.value()); });
  }

  // Movable lists: plain values as JSON text, as the map and list operations take them.
  val movable_list_insert(const std::string& id_text, double pos, const std::string& value_json) {
    auto value = parse_value(value_json);
    if (!value) return failed(value.error());
    return edit_as<MovableListHandler>(id_text, [&](MovableListHandler& h) { return h.insert(nullptr, index_of(pos), *value); });
  }
  val movable_list_set(const std::string& id_text, double pos, const std::string& value_json) {
    auto value = parse_value(value_json);
    if (!value) return failed(value.error());
    return edit_as<MovableListHandler>(id_text, [&](MovableListHandler& h) { return h.set(nullptr, index_of(pos), *value); });
  }
  val movable_list_move(const std::string& id_text, double from, double to) {
    return edit_as<MovableListHandler>(id_text, [&](MovableListHandler& h) { return h.mov(nullptr, index_of(from), index_of(to)); });
  }
  val movable_list_delete(const std::string& id_text, double pos, double length) {
    return edit_as<MovableListHandler>(id_text, [&](MovableListHandler& h) { return h.delete_range(nullptr, index_of(pos), index_of(length)); });
  }
  val movable_list_json(const std::string& id_text) const {
    return read_as<MovableListHandler>(id_text, [](const MovableListHandler& h) { return val(to_json_text(h.get_deep_value())); });
  }

  // Trees: nodes by their id text ("3@12"); an empty parent text is the tree's root.
  val tree_create(const std::string& id_text, const std::string& parent_text, double index) {
    auto parent = tree_parent_of(parent_text);
    if (!parent) return failed(parent.error());
    std::string node;
    val done = edit_as<TreeHandler>(id_text, [&](TreeHandler& h) -> base::Result<void, KelmError> {
      WF_TRY(TreeID created, h.create(nullptr, *parent, index_of(index)));
      node = to_string(created);
      return {};
    });
    if (!done["ok"].as<bool>()) return done;
    return ok(val(node));
  }
  val tree_move(const std::string& id_text, const std::string& target_text, const std::string& parent_text, double index) {
    auto target = tree_node_of(target_text);
    if (!target) return failed(target.error());
    auto parent = tree_parent_of(parent_text);
    if (!parent) return failed(parent.error());
    return edit_as<TreeHandler>(id_text, [&](TreeHandler& h) { return h.move_to(nullptr, *target, *parent, index_of(index)); });
  }
  val tree_delete(const std::string& id_text, const std::string& target_text) {
    auto target = tree_node_of(target_text);
    if (!target) return failed(target.error());
    return edit_as<TreeHandler>(id_text, [&](TreeHandler& h) { return h.delete_node(nullptr, *target); });
  }
  // The live children of a node (of the root for an empty text), in order.
  val tree_children(const std::string& id_text, const std::string& parent_text) const {
    auto parent = tree_parent_of(parent_text);
    if (!parent) return failed(parent.error());
    return read_as<TreeHandler>(id_text, [&](const TreeHandler& h) {
      val out = val::array();
      for (TreeID child : h.children(*parent)) out.call<void>("push", val(to_string(child)));
      return out;
    });
  }
  // A node's parent: its id text, "" for the root, null for a deleted or unknown node.
  val tree_parent(const std::string& id_text, const std::string& target_text) const {
    auto target = tree_node_of(target_text);
    if (!target) return failed(target.error());
    return read_as<TreeHandler>(id_text, [&](const TreeHandler& h) {
      std::optional<TreeParentId> parent = h.node_parent(*target);
      if (!parent || (!parent->is_node() && parent->kind() != TreeParentId::Kind::Root)) return val::null();
      return val(parent->is_node() ? to_string(parent->id()) : std::string());
    });
  }
  // The identifier of a node's data map, which the map operations edit.
  val tree_meta_id(const std::string& id_text, const std::string& target_text) const {
    auto target = tree_node_of(target_text);
    if (!target) return failed(target.error());
    auto id = parse_container_id(id_text);
    if (!id) return failed("Invalid container id: " + id_text);
    Handler h = handler_for(doc_.core(), *id);
    const auto* tree = std::get_if<TreeHandler>(&h.variant());
    if (!tree) return failed(KelmError::arg_err("Not a container of this kind: " + id_text).to_string());
    auto meta = tree->get_meta(*target);
    if (!meta) return failed(meta.error().to_string());
    return ok(val(to_string(handler_container_id(Handler(*meta)))));
  }
  val tree_json(const std::string& id_text) const {
    return read_as<TreeHandler>(id_text, [](const TreeHandler& h) { return val(to_json_text(h.get_deep_value())); });
  }

  // Cursors (kelm/doc/stable_cursor.hpp): the bytes of one made at a position of a text, list or
  // movable list (side 0 before, 1 after, 2 the end), and {pos, deleted} for a cursor's bytes.
  val cursor_at(const std::string& id_text, double pos, double side) const {
    auto id = parse_container_id(id_text);
    if (!id) return failed("Invalid container id: " + id_text);
    if (side != 0 && side != 1 && side != 2) return failed("Invalid cursor side");
    auto cursor = get_cursor(doc_, *id, index_of(pos), static_cast<CursorSide>(side));
    if (!cursor) return failed(cursor.error().to_string());
    return ok(to_js_bytes(cursor->encode()));
  }
  val cursor_pos(const val& bytes) const {
    auto cursor = StableCursor::decode(from_js_bytes(bytes));
    if (!cursor) return failed(cursor.error().to_string());
    auto at = get_cursor_pos(doc_, *cursor);
    if (!at) return failed(at.error().to_string());
    val out = val::object();
    out.set("pos", static_cast<double>(at->pos));
    out.set("deleted", at->deleted);
    return ok(out);
  }

  static bool is_valid_container_id(const std::string& id_text) { return parse_container_id(id_text).has_value(); }

  val container_set(const std::string& id_text, const val& key, const std::string& value_json) {
    auto value = parse_value(value_json);
    if (!value) return failed(value.error());
    return edit_container(id_text, [&](auto& handler) -> base::Result<void, KelmError> {
      using H = std::decay_t<decltype(handler)>;
      if constexpr (std::is_same_v<H, MapHandler>) return handler.insert(nullptr, key.as<std::string>(), *value);
      else return handler.insert(nullptr, static_cast<std::uint64_t>(key.as<double>()), *value);
    });
  }

  // A new empty child map or list at key (map) or index (list); answers the child's id.
  val container_set_container(const std::string& id_text, const val& key, const std::string& kind) {
    std::string child_id;
    val done = edit_container(id_text, [&](auto& handler) -> base::Result<void, KelmError> {
      using H = std::decay_t<decltype(handler)>;
      Handler child = kind == "list" ? Handler(ListHandler()) : Handler(MapHandler());
      base::Result<Handler, KelmError> inserted = [&]() -> base::Result<Handler, KelmError> {
        if constexpr (std::is_same_v<H, MapHandler>) return handler.insert_container(nullptr, key.as<std::string>(), child);
        else return handler.insert_container(nullptr, static_cast<std::uint64_t>(key.as<double>()), child);
      }();
      if (!inserted) return base::Err(inserted.error());
      child_id = to_string(handler_container_id(*inserted));
      return {};
    });
    if (!done["ok"].as<bool>()) return done;
    return ok(val(child_id));
  }

  val container_delete(const std::string& id_text, const val& key, double length) {
    return edit_container(id_text, [&](auto& handler) -> base::Result<void, KelmError> {
      using H = std::decay_t<decltype(handler)>;
      if constexpr (std::is_same_v<H, MapHandler>) return handler.remove(nullptr, key.as<std::string>());
      else return handler.delete_range(nullptr, static_cast<std::uint64_t>(key.as<double>()),
                                       static_cast<std::uint64_t>(length >= 0 ? length : 0));
    });
  }

  // The value at key (map) or index (list): a plain value, or {container: id} for a child.
  val container_get_json(const std::string& id_text, const val& key) const {
    auto id = parse_container_id(id_text);
    if (!id) return failed("Invalid container id: " + id_text);
    const KelmValue shallow = handler_kind_dispatch(handler_for(doc_.core(), *id));
    const KelmValue* found = nullptr;
    if (shallow.is_map()) {
      auto it = shallow.as_map().find(key.as<std::string>());
      if (it != shallow.as_map().end()) found = &it->second;
    } else if (shallow.is_list() && key.isNumber()) {
      const double index = key.as<double>();
      if (index >= 0 && index < static_cast<double>(shallow.as_list().size())) found = &shallow.as_list()[static_cast<std::size_t>(index)];
    }
    if (!found) return ok(val("null"));
    if (found->is_container()) {
      KelmMap marker;
      marker.emplace("container", KelmValue::string(to_string(found->as_container())));
      return ok(val(to_json_text(KelmValue::map(std::move(marker)))));
    }
    return ok(val(to_json_text(*found)));
  }

  // The visible roots with every map and list marked by its identifier (deep_value_with_ids.hpp
  // gives the form).
  val deep_value_with_ids_json() const { return ok(val(kelm::deep_value_with_ids_json(doc_, hidden_))); }

  // Told after every commit, import and checkout that changed the state: {by, origin}.
  int subscribe_events(val callback) {
    const int key = next_key_++;
    callbacks_.emplace(key, callback);
    ids_.emplace(key, doc_.subscribe([this, key](const DocEvent& event) {
      auto it = callbacks_.find(key);
      if (it == callbacks_.end()) return;
      val info = val::object();
      info.set("by", event.by == TriggerKind::Local ? "local" : event.by == TriggerKind::Import ? "import" : "checkout");
      info.set("origin", event.origin);
      it->second(info);
    }));
    return key;
  }

 private:
  static constexpr std::size_t kEmptyBlobSize = 22;

  // The root containers the state holds, but those deleted here.
  std::vector<ContainerID> visible_roots() const {
    std::vector<ContainerID> roots;
    const DocCoreRef& core = doc_.core();
    std::lock_guard lock(core->state_lock());
    const DocumentState& state = core->doc_state_locked();
    for (ContainerIdx idx : core->arena().root_containers()) {
      std::optional<ContainerID> id = core->id_of(idx);
      if (id && state.has_container(idx) && !hidden_.count(id->name().str())) roots.push_back(*id);
    }
    return roots;
  }

  static base::Result<KelmValue, std::string> parse_value(const std::string& value_json) {
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(value_json, ec);
    if (ec) return base::Err("Invalid value: " + ec.message());
    return from_json(parsed);
  }

  // Runs edit on the map or list handler of the container named by id_text; its ops join the
  // document's pending transaction.
  template <class Edit>
  val edit_container(const std::string& id_text, Edit edit) {
    auto id = parse_container_id(id_text);
    if (!id) return failed("Invalid container id: " + id_text);
    Handler h = handler_for(doc_.core(), *id);
    base::Result<void, KelmError> done = std::visit(
        [&](auto handler) -> base::Result<void, KelmError> {
          using H = std::decay_t<decltype(handler)>;
          if constexpr (std::is_same_v<H, MapHandler> || std::is_same_v<H, ListHandler>) return edit(handler);
          else return base::Err(KelmError::arg_err("Not a map or list: " + id_text));
        },
        h.variant());
    if (!done) return failed(done.error().to_string());
    return ok(val::undefined());
  }

  static base::Result<TreeID, std::string> tree_node_of(const std::string& text) {
    auto id = parse_id_text(text);
    if (!id) return base::Err("Invalid tree node id: " + text);
    return TreeID{id->peer, id->counter};
  }
  static base::Result<TreeParentId, std::string> tree_parent_of(const std::string& text) {
    if (text.empty()) return TreeParentId::root();
    WF_TRY(TreeID node, tree_node_of(text));
    return TreeParentId::node(node);
  }

  // A position or length from JavaScript: negative ones count as 0.
  static std::uint64_t index_of(double n) { return n > 0 ? static_cast<std::uint64_t>(n) : 0; }

  // Runs edit on the handler of type H of the container named by id_text (refused for another
  // kind); its ops join the document's pending transaction.
  template <class H, class Edit>
  val edit_as(const std::string& id_text, Edit edit) {
    auto id = parse_container_id(id_text);
    if (!id) return failed("Invalid container id: " + id_text);
    Handler h = handler_for(doc_.core(), *id);
    const auto* found = std::get_if<H>(&h.variant());
    if (!found) return failed(KelmError::arg_err("Not a container of this kind: " + id_text).to_string());
    H handler = *found;
    base::Result<void, KelmError> done = edit(handler);
    if (!done) return failed(done.error().to_string());
    return ok(val::undefined());
  }
  template <class H, class Read>
  val read_as(const std::string& id_text, Read read) const {
    auto id = parse_container_id(id_text);
    if (!id) return failed("Invalid container id: " + id_text);
    Handler h = handler_for(doc_.core(), *id);
    const auto* handler = std::get_if<H>(&h.variant());
    if (!handler) return failed(KelmError::arg_err("Not a container of this kind: " + id_text).to_string());
    return ok(read(*handler));
  }

  // The edits since the last commit wait in the document's pending transaction.
  void commit_pending(const std::string& origin) {
    CommitOptions options;
    if (!origin.empty()) options.origin = origin;
    doc_.commit(options);
  }

  KelmDoc doc_;
  // Listed under the module's memory budget while the replica lives.
  RegisteredDoc registered_{DocMemoryRegistry::global(), doc_};
  std::set<std::string> hidden_;
  int next_key_ = 1;
  std::map<int, val> callbacks_;
  std::map<int, DocCore::SubscriptionId> ids_;
};

// The undo manager of one replica. The values kept with its steps stay on the JavaScript side:
// the native steps hold the keys `on_push` hands out.
class WasmUndo {
 public:
  WasmUndo(const WasmDoc& doc, double max_steps, double merge_ms, val prefixes, val on_push, val on_pop) {
    UndoOptions options;
    options.max_undo_steps = max_steps >= 1 ? static_cast<std::size_t>(max_steps) : 1;
    options.merge_interval = std::chrono::milliseconds(merge_ms > 0 ? static_cast<std::int64_t>(merge_ms) : 0);
    const unsigned count = prefixes["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) options.exclude_origin_prefixes.push_back(prefixes[i].as<std::string>());
    options.on_push = [on_push](bool is_undo) { return KelmValue(static_cast<std::int64_t>(on_push(is_undo).as<double>())); };
    options.on_pop = [on_pop](bool is_undo, const KelmValue& key) {
      on_pop(is_undo, key.is_i64() ? static_cast<double>(key.as_i64()) : 0.0);
    };
    manager_.emplace(doc.doc(), std::move(options));
  }

  val undo() { return done(manager_->undo()); }
  val redo() { return done(manager_->redo()); }
  bool can_undo() const { return manager_->can_undo(); }
  bool can_redo() const { return manager_->can_redo(); }
  void close_step() { manager_->close_step(); }
  // The key of the next undo step's value, or null.
  val top_undo_key() const {
    auto key = manager_->top_undo_value();
    if (!key || !key->is_i64()) return val::null();
    return val(static_cast<double>(key->as_i64()));
  }

 private:
  static val done(const base::Result<bool, KelmError>& result) {
    if (!result) return failed(result.error().to_string());
    return ok(val(*result));
  }
  std::optional<UndoManager> manager_;
};

val vv_normalise(const val& bytes) {
  auto vv = decode_vv(bytes);
  if (!vv) return failed(vv.error());
  return ok(to_js_bytes(vv->encode()));
}

// -1, 0, 1, or null when the versions are concurrent.
val vv_compare(const val& a, const val& b) {
  auto left = decode_vv(a);
  auto right = decode_vv(b);
  if (!left || !right) return failed("Decode version vector error");
  std::optional<VersionOrder> order = left->partial_cmp(*right);
  if (!order) return ok(val::null());
  return ok(val(*order == VersionOrder::Less ? -1 : *order == VersionOrder::Equal ? 0 : 1));
}

// Frontiers as JSON text [{"peer": "12", "counter": 3}, ...] (peers as decimal text: they pass
// 2^53) to and from the engine's bytes.
val encode_frontiers(const std::string& json) {
  boost::system::error_code ec;
  const boost::json::value parsed = boost::json::parse(json, ec);
  if (ec || !parsed.is_array()) return failed("Frontiers must be a list of {peer, counter}");
  std::vector<ID> ids;
  for (const auto& item : parsed.get_array()) {
    const auto* object = item.if_object();
    const auto* peer = object ? object->if_contains("peer") : nullptr;
    const auto* counter = object ? object->if_contains("counter") : nullptr;
    if (!peer || !peer->is_string() || !counter || !counter->is_number()) return failed("Frontiers must be a list of {peer, counter}");
    std::uint64_t peer_id = 0;
    const std::string text(peer->get_string());
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), peer_id);
    if (error != std::errc() || end != text.data() + text.size()) return failed("Invalid peer id: " + text);
    ids.push_back(ID{peer_id, static_cast<Counter>(counter->to_number<double>())});
  }
  return ok(to_js_bytes(Frontiers::from_ids(ids).encode()));
}

// The container a cursor's bytes name, as its id text; refused for malformed bytes.
val cursor_container_id(const val& bytes) {
  auto cursor = StableCursor::decode(from_js_bytes(bytes));
  if (!cursor) return failed(cursor.error().to_string());
  return ok(val(to_string(cursor->container)));
}

// Frontiers as the JSON text encode_frontiers takes, in the engine's order of ids.
std::string frontiers_json(const Frontiers& frontiers) {
  boost::json::array out;
  for (ID id : frontiers.to_sorted_ids()) out.push_back(boost::json::object{{"peer", std::to_string(id.peer)}, {"counter", id.counter}});
  return boost::json::serialize(out);
}

val decode_frontiers(const val& bytes) {
  auto frontiers = Frontiers::decode(from_js_bytes(bytes));
  if (!frontiers) return failed(frontiers.error().to_string());
  return ok(val(frontiers_json(*frontiers)));
}

// What a blob holds, read without importing it (blob_meta.hpp): {mode, partialStartVersionVector,
// partialEndVersionVector (the engine's bytes), startFrontiers (JSON text as decodeFrontiers
// gives), changeNum, startTimestamp, endTimestamp}.
val decode_import_blob_meta(const val& bytes) {
  auto meta = decode_blob_meta(from_js_bytes(bytes));
  if (!meta) return failed(meta.error().to_string());
  val out = val::object();
  out.set("mode", std::string(blob_kind_name(meta->kind)));
  out.set("partialStartVersionVector", to_js_bytes(meta->partial_start_vv.encode()));
  out.set("partialEndVersionVector", to_js_bytes(meta->partial_end_vv.encode()));
  out.set("startFrontiers", frontiers_json(meta->start_frontiers));
  out.set("changeNum", static_cast<double>(meta->change_count));
  out.set("startTimestamp", static_cast<double>(meta->start_timestamp));
  out.set("endTimestamp", static_cast<double>(meta->end_timestamp));
  return ok(out);
}

// The module's decoded-state budget (memory_budget.hpp): bytes, 0 for none.
double get_global_memory_budget() { return static_cast<double>(DocMemoryRegistry::global().budget()); }
val set_global_memory_budget(double bytes) {
  if (!(bytes >= 0) || bytes > 9007199254740991.0) return failed("Invalid memory budget");
  DocMemoryRegistry::global().set_budget(static_cast<std::uint64_t>(bytes));
  return ok(val::undefined());
}
// {budget, documents, stateBytes, documentBytes: [per document, in creation order]}.
val global_memory_stats() {
  const DocMemoryStats stats = DocMemoryRegistry::global().stats();
  val out = val::object();
  val bytes = val::array();
  for (std::uint64_t b : stats.document_bytes) bytes.call<void>("push", static_cast<double>(b));
  out.set("budget", static_cast<double>(stats.budget));
  out.set("documents", static_cast<double>(stats.document_bytes.size()));
  out.set("stateBytes", static_cast<double>(stats.state_bytes));
  out.set("documentBytes", bytes);
  return out;
}
double reclaim_global_memory() { return static_cast<double>(DocMemoryRegistry::global().reclaim()); }
bool try_reclaim_global_to_budget() { return DocMemoryRegistry::global().try_reclaim_to_budget(); }

// The engine's diagnostics on the page's console while on ("target: message key=value ..."):
// errors through console.error, warnings console.warn, the rest console.info; off drops them.
void set_debug(bool on) {
  if (!on) {
    set_diagnostic_sink({});
    return;
  }
  set_diagnostic_sink([](const DiagnosticEvent& event) {
    std::string text = std::string(event.target) + ": " + event.message;
    for (const auto& [key, value] : event.fields) text.append(" ").append(key).append("=").append(value);
    const char* method = event.level == DiagnosticLevel::Error     ? "error"
                         : event.level == DiagnosticLevel::Warning ? "warn"
                                                                   : "info";
    val::global("console").call<void>(method, text);
  });
}

}  // namespace
}  // namespace kelm

EMSCRIPTEN_BINDINGS(kelm_wasm) {
  using kelm::WasmDoc;
  emscripten::class_<WasmDoc>("RawKelmDoc")
      .constructor<>()
      .function("importBlob", &WasmDoc::import_blob)
      .function("exportUpdates", &WasmDoc::export_updates)
      .function("exportSnapshot", &WasmDoc::export_snapshot)
      .function("commit", &WasmDoc::commit)
      .function("version", &WasmDoc::version)
      .function("shallowValueJson", &WasmDoc::shallow_value_json)
      .function("deepValueJson", &WasmDoc::deep_value_json)
      .function("deleteRootContainer", &WasmDoc::delete_root_container)
      .function("subscribeLocalUpdates", &WasmDoc::subscribe_local_updates)
      .function("subscribePreCommit", &WasmDoc::subscribe_pre_commit)
      .function("unsubscribe", &WasmDoc::unsubscribe)
      .class_function("rootId", &WasmDoc::root_id)
      .function("containerSet", &WasmDoc::container_set)
      .function("containerSetContainer", &WasmDoc::container_set_container)
      .function("containerDelete", &WasmDoc::container_delete)
      .function("containerGetJson", &WasmDoc::container_get_json)
      .function("deepValueWithIdsJson", &WasmDoc::deep_value_with_ids_json)
      .function("subscribeEvents", &WasmDoc::subscribe_events)
      .function("textInsert", &WasmDoc::text_insert)
      .function("textDelete", &WasmDoc::text_delete)
      .function("textToString", &WasmDoc::text_to_string)
      .function("textLength", &WasmDoc::text_length)
      .function("counterIncrement", &WasmDoc::counter_increment)
      .function("counterValue", &WasmDoc::counter_value)
      .function("movableListInsert", &WasmDoc::movable_list_insert)
      .function("movableListSet", &WasmDoc::movable_list_set)
      .function("movableListMove", &WasmDoc::movable_list_move)
      .function("movableListDelete", &WasmDoc::movable_list_delete)
      .function("movableListJson", &WasmDoc::movable_list_json)
      .function("treeCreate", &WasmDoc::tree_create)
      .function("treeMove", &WasmDoc::tree_move)
      .function("treeDelete", &WasmDoc::tree_delete)
      .function("treeChildren", &WasmDoc::tree_children)
      .function("treeParent", &WasmDoc::tree_parent)
      .function("treeMetaId", &WasmDoc::tree_meta_id)
      .function("treeJson", &WasmDoc::tree_json)
      .function("cursorAt", &WasmDoc::cursor_at)
      .function("cursorPos", &WasmDoc::cursor_pos)
      .class_function("isValidContainerId", &WasmDoc::is_valid_container_id);
  // The engine is built and versioned with the program.
  emscripten::function("KELM_VERSION", +[]() { return std::string(KELM_VERSION_TEXT); });
  emscripten::function("encodeFrontiers", &kelm::encode_frontiers);
  emscripten::function("decodeFrontiers", &kelm::decode_frontiers);
  emscripten::function("decodeImportBlobMeta", &kelm::decode_import_blob_meta);
  emscripten::function("setDebug", &kelm::set_debug);
  emscripten::function("cursorContainerId", &kelm::cursor_container_id);
  emscripten::function("getGlobalMemoryBudget", &kelm::get_global_memory_budget);
  emscripten::function("setGlobalMemoryBudget", &kelm::set_global_memory_budget);
  emscripten::function("globalMemoryStats", &kelm::global_memory_stats);
  emscripten::function("reclaimGlobalMemory", &kelm::reclaim_global_memory);
  emscripten::function("tryReclaimGlobalToBudget", &kelm::try_reclaim_global_to_budget);
  emscripten::class_<kelm::WasmChangeModifier>("ChangeModifier")
      .function("setMessage", &kelm::WasmChangeModifier::set_message)
      .function("setTimestamp", &kelm::WasmChangeModifier::set_timestamp);
  emscripten::class_<kelm::WasmUndo>("RawUndoManager")
      .constructor<const WasmDoc&, double, double, emscripten::val, emscripten::val, emscripten::val>()
      .function("undo", &kelm::WasmUndo::undo)
      .function("redo", &kelm::WasmUndo::redo)
      .function("canUndo", &kelm::WasmUndo::can_undo)
      .function("canRedo", &kelm::WasmUndo::can_redo)
      .function("closeStep", &kelm::WasmUndo::close_step)
      .function("topUndoKey", &kelm::WasmUndo::top_undo_key);
  emscripten::function("vvNormalise", &kelm::vv_normalise);
  emscripten::function("vvCompare", &kelm::vv_compare);
}

#endif  // __EMSCRIPTEN__
