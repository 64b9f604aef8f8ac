/*
 * Renders an export mode as diagnostic text and translates engine errors into export errors. The
 * text comes from a visitor with one overload per variant alternative, so a mode added to the
 * variant does not compile until it has a form here.
 */
#include "kelm/doc/export_mode.hpp"

namespace kelm {

std::string debug_string(const ExportMode& mode) {
  struct Form {
    std::string operator()(const ExportSnapshot&) const { return "Snapshot"; }
    std::string operator()(const ExportUpdates& m) const { return "Updates { from: " + debug_string(m.from) + " }"; }
    std::string operator()(const ExportUpdatesInRange& m) const {
      std::string spans;
      // The separator is chosen by whether any text was written yet: spans a and b give "a, b",
      // and no spans leave the brackets empty.
      for (const IdSpan& span : m.spans) spans += (spans.empty() ? "" : ", ") + debug_string(span);
      return "UpdatesInRange { spans: [" + spans + "] }";
    }
    std::string operator()(const ExportShallowSnapshot& m) const {
      return "ShallowSnapshot(" + debug_string(m.frontiers) + ")";
    }
    std::string operator()(const ExportStateOnly& m) const {
      return m.frontiers ? "StateOnly(Some(" + debug_string(*m.frontiers) + "))" : "StateOnly(None)";
    }
    std::string operator()(const ExportSnapshotAt& m) const {
      return "SnapshotAt { version: " + debug_string(m.version) + " }";
    }
  };
  return std::visit(Form{}, mode);
}

KelmEncodeError encode_error_from_engine_error(const KelmError& error) {
  switch (error.kind()) {
    case KelmErrorKind::DecodeError: return KelmEncodeError::decode_error(error.text());
    case KelmErrorKind::NotFoundError: return KelmEncodeError::frontiers_not_found(error.text());
    case KelmErrorKind::Unknown: return KelmEncodeError::internal_error(error.text());
    // This kind carries an id, not a text, so the printed id becomes the message.
    case KelmErrorKind::FrontiersNotFound: return KelmEncodeError::frontiers_not_found(to_string(error.id()));
    // Other kinds have no export counterpart; the full rendering goes into the message because the
    // kind itself is lost.
    default: return KelmEncodeError::internal_error(error.to_string());
  }
}

}  // namespace kelm
