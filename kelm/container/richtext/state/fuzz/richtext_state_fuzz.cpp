// Rich-text state bodies from snapshots: reading never aborts; a body that reads writes bytes
// that read back to the same state and write the same bytes; the state then loads and takes
// edits; redaction of dead style values never aborts and its output reads.
#include <cstdlib>

#include "kelm/container/richtext/state/richtext_encoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::BytesView body(data, size);
  auto redacted = kelm::redact_dead_style_values(body, std::nullopt);
  auto state = kelm::decode_richtext_body(body);
  if (!state) return 0;
  if (redacted && *redacted && !kelm::decode_richtext_body((*redacted)->body)) std::abort();
  kelm::Bytes again;
  kelm::encode_richtext_body(*state, again);
  auto back = kelm::decode_richtext_body(again);
  if (!back) std::abort();
  kelm::Bytes third;
  kelm::encode_richtext_body(*back, third);
  if (third != again) std::abort();
  back->load();
  std::uint64_t len = back->len_entity();
  kelm::ListDelete del;
  del.span.pos = 0;
  del.span.signed_len = static_cast<std::int32_t>(len / 2);
  if (len > 0 && len < 0x7FFFFFFF) back->apply_local_op(kelm::IdFull{1, 1, 1}, del);
  kelm::Bytes after;
  kelm::encode_richtext_body(*back, after);
  return 0;
}
