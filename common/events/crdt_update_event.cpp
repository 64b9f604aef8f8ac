/*
 * Maps the CRDT update event to and from JSON. The event and its document kind use tables of
 * names, while the origin is coded by hand because its variants mix two shapes: Backend is a bare
 * string, the others are objects with one key. Reading, direct writing and the generic value share
 * kOriginNames, indexed by the variant's position, so the three agree on the tags.
 */
#include "common/events/crdt_update_event.hpp"

#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<CrdtDocKind> {
  // Looked up by enumerator value: show is 0 and session is 1, so a new kind needs its name at the
  // same position.
  static constexpr std::string_view names[] = {"show", "session"};
};
template <>
struct RecordTraits<CrdtUpdateEvent> {
  static constexpr std::string_view name = "CrdtUpdateEvent";
  static constexpr auto fields = std::make_tuple(
      required("origin", &CrdtUpdateEvent::origin), required("docKind", &CrdtUpdateEvent::docKind),
      required("update", &CrdtUpdateEvent::update), required("vv", &CrdtUpdateEvent::vv),
      required("protocolVersion", &CrdtUpdateEvent::protocolVersion));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_ENUM(CrdtDocKind)
WF_JSON_RECORD(CrdtUpdateEvent)

namespace {

// Variant order is the order of CrdtUpdateOrigin's alternatives.
constexpr std::string_view kOriginNames[] = {"Frontend", "Backend", "External"};
// The position of BackendOrigin in the variant and of its name above. Reordering either one means
// changing this too.
constexpr std::size_t kBackend = 1;

// One body for text and parsed values. The first lambda marks Backend as the variant without a
// payload, and the second builds the alternative.
template <class In>
json::JsonStatus read_origin(In in, CrdtUpdateOrigin& out) {
  return in.read_mixed_variant(
      kOriginNames, [](std::size_t index) { return index == kBackend; },
      [&](std::size_t index, std::optional<In> payload) -> json::JsonStatus {
        if (index == kBackend) {
          out.kind = BackendOrigin{};
        } else if (index == 0) {
          // The payload is read into a local first, so a failed read returns before out.kind is
          // touched.
          FrontendOrigin frontend;
          WF_TRY_VOID(json::read_as(*payload, frontend.window));
          out.kind = std::move(frontend);
        } else {
          ExternalOrigin external;
          WF_TRY_VOID(json::read_as(*payload, external.source));
          out.kind = std::move(external);
        }
        return {};
      });
}

}  // namespace

json::JsonStatus read_json(json::TextIn in, CrdtUpdateOrigin& out) { return read_origin(in, out); }
json::JsonStatus read_json(json::ValueIn in, CrdtUpdateOrigin& out) { return read_origin(in, out); }

// Gives "Backend" as a plain string, or for example {"External":"peer text"}.
void write_json(json::JsonWriter& w, const CrdtUpdateOrigin& v) {
  const std::string_view name = kOriginNames[v.kind.index()];
  if (v.kind.index() == kBackend) {
    w.string(name);
    return;
  }
  w.begin_object();
  w.key(name);
  if (const auto* frontend = std::get_if<FrontendOrigin>(&v.kind)) json::write_as(w, frontend->window);
  else w.string(std::get<ExternalOrigin>(v.kind).source);
  w.end_object();
}

// Has to produce the same shapes as write_json, as both describe one format.
boost::json::value to_json_value(const CrdtUpdateOrigin& v) {
  const std::string_view name = kOriginNames[v.kind.index()];
  if (v.kind.index() == kBackend) return boost::json::value(boost::json::string(name));
  boost::json::object o;
  if (const auto* frontend = std::get_if<FrontendOrigin>(&v.kind)) o.emplace(name, json::value_as(frontend->window));
  else o.emplace(name, json::value_as(std::get<ExternalOrigin>(v.kind).source));
  return boost::json::value(std::move(o));
}

// A negative number keeps its sign: -1 gives "crdt_update_-1".
std::string crdt_update_event_name(std::int32_t document_number) {
  return "crdt_update_" + std::to_string(document_number);
}

// Capitalised, unlike the JSON names "show" and "session", so the two aren't interchangeable.
std::string_view crdt_doc_kind_log_name(CrdtDocKind kind) { return kind == CrdtDocKind::show ? "Show" : "Session"; }

}  // namespace wrenfold
