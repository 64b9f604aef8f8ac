/*
 * Builds printable debug trees for the tracker's spans. The form of a span nests the form of its
 * chunk and of its diff status, while its own status is written out in place and its origins
 * appear as op ids or as absent.
 */
#include "kelm/container/richtext/tracker/debug_forms.hpp"

#include <string>

namespace kelm {
namespace {

using F = DebugForm;

// The value of start() tells the kinds apart, so the tests run text, unknown, move anchor, and
// what remains is a style anchor.
F chunk_value(const RichtextChunk& chunk) {
  if (chunk.is_text()) return F::tuple("Text", {F::atom(std::to_string(chunk.start()) + ".." + std::to_string(chunk.end()))});
  // For unknown content end() holds the number of units, not a position, so unknown(5) shows 5.
  if (chunk.is_unknown()) return F::tuple("Unknown", {F::unsigned_number(chunk.end())});
  if (chunk.start() == RichtextChunk::kMoveAnchor) return F::atom("MoveAnchor");
  // A style anchor keeps its side in start() and its style in end().
  return F::record("StyleAnchor", {{"id", F::unsigned_number(chunk.end())},
                                   {"anchor_type", F::atom(chunk.start() == RichtextChunk::kStartAnchor ? "Start" : "End")}});
}

F compact_id_form(const CompactId& id) { return F::atom(debug_string(id.to_id())); }

}  // namespace

DebugForm debug_form(const RichtextChunk& chunk) { return F::record("RichtextChunk", {{"value", chunk_value(chunk)}}); }

DebugForm debug_form(const OptionalStatus& status) {
  return F::record("OptionalStatus", {{"has_value", F::boolean(status.has_value)},
                                      {"future", F::boolean(status.future)},
                                      {"delete_times", F::number(status.delete_times)}});
}

DebugForm debug_form(const FugueSpan& span) {
  return F::record("FugueSpan",
                   {{"id", F::atom(debug_string(span.id))},
                    {"origin_left", F::optional(span.origin_left, compact_id_form)},
                    {"origin_right", F::optional(span.origin_right, compact_id_form)},
                    {"content", debug_form(span.content)},
                    {"status", F::record("Status", {{"future", F::boolean(span.status.future)},
                                                    {"delete_times", F::number(span.status.delete_times)}})},
                    {"diff_status", debug_form(span.diff_status)}});
}

}  // namespace kelm
