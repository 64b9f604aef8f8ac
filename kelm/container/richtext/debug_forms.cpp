/*
 * Builds printable trees for style ops, text chunks, rope elements and length caches, with an
 * element nesting the form of whichever alternative it holds.
 */
#include "kelm/container/richtext/debug_forms.hpp"

namespace kelm {

DebugForm debug_form(const RichtextStyleOp& op) {
  return DebugForm::record("StyleOp", {{"lamport", DebugForm::unsigned_number(op.lamport)},
                                       {"peer", DebugForm::unsigned_number(op.peer)},
                                       {"cnt", DebugForm::number(op.counter)},
                                       {"key", DebugForm::quoted(op.key)},
                                       {"value", DebugForm::atom(debug_string(op.value))},
                                       {"info", DebugForm::unsigned_number(op.info)}});
}

DebugForm debug_form(const TextChunk& chunk) {
  return DebugForm::record("TextChunk", {{"text", DebugForm::quoted(chunk.bytes())},
                                         {"unicode_len", DebugForm::unsigned_number(chunk.unicode_len)},
                                         {"utf16_len", DebugForm::unsigned_number(chunk.utf16_len)},
                                         {"id", DebugForm::atom(debug_string(chunk.id))}});
}

DebugForm debug_form(const RichtextElement& element) {
  // The alternative is tested first because anchor() on a text element throws
  // std::bad_variant_access.
  if (element.is_text()) return DebugForm::tuple("Text", {debug_form(element.text())});
  const StyleAnchor& anchor = element.anchor();
  // The style pointer is followed without a test, so an anchor must hold a style before it is
  // printed.
  return DebugForm::record("Style", {{"style", debug_form(*anchor.style)},
                                     {"anchor_type", DebugForm::atom(anchor.anchor_type == AnchorType::Start ? "Start" : "End")}});
}

DebugForm debug_form(const PosCache& cache) {
  return DebugForm::record("PosCache", {{"unicode_len", DebugForm::unsigned_number(cache.unicode_len)},
                                        {"bytes", DebugForm::unsigned_number(cache.bytes)},
                                        {"utf16_len", DebugForm::unsigned_number(cache.utf16_len)},
                                        {"entity_len", DebugForm::unsigned_number(cache.entity_len)}});
}

}  // namespace kelm
