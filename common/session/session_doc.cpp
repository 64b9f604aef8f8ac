/*
 * Binds the session document's types to the JSON codec and reads a SessionDocRoot from text. The
 * enum and the record are described by tables of names, while CueIdText has hand-written functions
 * because its input may be of more than one JSON kind.
 */
#include "common/session/session_doc.hpp"

#include "common/json/record_codec.hpp"
#include "common/show/show_conversions.hpp"

namespace wrenfold::json {
template <>
struct EnumTraits<CueStandbyState> {
  // Listed in the order of the enumerators; keep the two in step.
  static constexpr std::string_view names[] = {"ready", "standby", "complete"};
};
template <>
struct RecordTraits<SessionDocRoot> {
  static constexpr std::string_view name = "SessionDocRoot";
  static constexpr auto fields = std::make_tuple(
      required("selectedCuesEditByUsername", &SessionDocRoot::selectedCuesEditByUsername),
      required("selectedCuesPerformanceByUsername", &SessionDocRoot::selectedCuesPerformanceByUsername),
      defaulted("cueStandbyStates", &SessionDocRoot::cueStandbyStates), defaulted("root", &SessionDocRoot::root));
};
}  // namespace wrenfold::json

namespace wrenfold {

// The trait specialisations stand above, since C++ wants them declared before any use that would
// instantiate them.
WF_JSON_ENUM(CueStandbyState)
WF_JSON_RECORD(SessionDocRoot)

namespace {

// Shared by the text and value readers, so both accept the same ids. out is assigned only on
// success.
template <class In>
json::JsonStatus read_cue_id(In in, CueIdText& out) {
  WF_TRY(boost::json::value v, in.read_value());
  auto id = cue_id_from_json_value(v);
  if (!id) return base::Err(json::JsonError{id.error()});
  out.text = std::move(*id);
  return {};
}

}  // namespace

json::JsonStatus read_json(json::TextIn in, CueIdText& out) { return read_cue_id(in, out); }
json::JsonStatus read_json(json::ValueIn in, CueIdText& out) { return read_cue_id(in, out); }
// Always a string, so an id read from a number is not written back as one.
void write_json(json::JsonWriter& w, const CueIdText& v) { w.string(v.text); }
boost::json::value to_json_value(const CueIdText& v) { return boost::json::value(boost::json::string(v.text)); }

base::Result<SessionDocRoot, std::string> read_session_doc_root(std::string_view text) {
  return json::read_json_text<SessionDocRoot>(text);
}

}  // namespace wrenfold
