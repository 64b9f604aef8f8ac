// Text positions in the units callers count in, and a text state's content as styled runs.
//
//   kelm::text_len_in(state, kelm::PosUnit::Utf16);                            // "a😀" -> 3
//   kelm::convert_text_pos(state, 3, kelm::PosUnit::Bytes, kelm::PosUnit::Unicode);
//   WF_TRY_VOID(kelm::check_code_point_boundary(state, 2, kelm::PosUnit::Bytes));  // inside 😀: UTF8InUnicodeCodePoint
//   std::vector<kelm::TextDeltaItem> runs = kelm::richtext_delta_runs(state);   // [{insert "a😀"}]
//
// Event positions are Unicode positions in this engine. Entity positions count the anchors of
// marks too; they are the state's own and are not converted to or from.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "kelm/container/richtext/state/richtext_state.hpp"
#include "kelm/core/kelm_error.hpp"
#include "kelm/handler/text_delta_item.hpp"

namespace kelm {

// Bytes (UTF-8), Unicode (code points), Utf16 (code units), Event (= Unicode), Entity.
using PosUnit = IndexKind;
inline bool counts_code_points(PosUnit unit) { return unit == PosUnit::Unicode || unit == PosUnit::Event; }

std::uint64_t text_len_in(RichtextState& state, PosUnit unit);

// The index in `to` of the position `index` in `from`: the index itself when the units are the
// same (unchecked); none when either is Entity or the position lies beyond the text. A Bytes or
// Utf16 position inside a code point stands for that code point's start.
std::optional<std::uint64_t> convert_text_pos(RichtextState& state, std::uint64_t index, PosUnit from, PosUnit to);

// A Bytes or Utf16 position within the text must fall between code points: UTF8InUnicodeCodePoint
// or UTF16InUnicodeCodePoint otherwise. Other units and positions past the end pass (the
// bounds checks report those).
base::Result<void, KelmError> check_code_point_boundary(RichtextState& state, std::uint64_t pos, PosUnit unit);

// The whole text as insert runs, adjacent runs with equal styles joined. Styles whose value is
// null are left out; unstyled text has no attributes.
std::vector<TextDeltaItem> richtext_delta_runs(RichtextState& state);
// Every text chunk as its own insert item, with every style on it, null-valued ones included:
// what a detached text hands the container it is copied into.
std::vector<TextDeltaItem> richtext_chunk_items(RichtextState& state);

}  // namespace kelm
