// The body of a text container's state inside a snapshot: the plain text, a peer table, then
// three field sections - the span table (one row per chunk: peer index, counter, lamport minus
// counter, length; 0 marks a style start, -1 a style end), the style keys and the marks.
//
//   kelm::Bytes body;
//   kelm::encode_richtext_body(state, body);             // either form, without loading
//   WF_TRY(auto back, kelm::decode_richtext_body(body));   // a state in the source form
//   WF_TRY(auto redacted, kelm::redact_dead_style_values(body, std::nullopt));
//
// Every reader failure is a DecodeError; a state that reads back always writes the same bytes.
// Beyond the layout's own refusals the reader refuses, each to keep the rebuilt rope sound:
// - a second end of one style (": unmatched style end", as an end without a start): two end
//   anchors of one style would leave the style range map with a range ended twice;
// - a text span whose last counter or lamport passes 2^31 - 1, and a style start at counter or
//   lamport 2^31 - 1 whose end anchor would take the next one (": counter overflow",
//   ": lamport overflow"): the ids of the chunk or of the end anchor could not be stored.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "base/result.hpp"
#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/core/kelm_value.hpp"

namespace kelm {

void encode_richtext_body(const RichtextState& state, Bytes& out);

// The text as the state's value (a string value), then the rest of the body. A text that does
// not read is "Decode list value failed".
base::Result<RichtextState, KelmError> decode_richtext_body(BytesView body);
// The reader proper, given the text value and the bytes after it.
base::Result<RichtextState, KelmError> decode_richtext_state(const KelmValue& text, BytesView rest);

struct RedactedBody {
  Bytes body;
  std::vector<ID> redacted;  // (peer, start counter) of each mark whose value became null
};
// Sets to null the values of marks that enclose no text and do not expand at both edges (all of
// them, or those in `only` when it is given and not empty). Nothing when nothing changed.
base::Result<std::optional<RedactedBody>, KelmError> redact_dead_style_values(BytesView body,
                                                                              const std::optional<std::set<ID>>& only);

}  // namespace kelm
