/*
 * Converts and checks text positions with code points as the common unit, and flattens a rich text
 * into styled insert items. The boundary check is built on the converter: it sends a position
 * there and back and compares. Both item lists come from one walk over the styled chunks, which
 * either joins equal neighbours or keeps each chunk apart.
 */
#include "kelm/handler/text_units.hpp"

#include <utility>

namespace kelm {
std::uint64_t text_len_in(RichtextState& state, PosUnit unit) {
  if (counts_code_points(unit)) return state.len_unicode();
  if (unit == PosUnit::Entity) return state.len_entity();
  return state.rope().len(unit);
}

std::optional<std::uint64_t> convert_text_pos(RichtextState& state, std::uint64_t index, PosUnit from, PosUnit to) {
  if (from == to) return index;
  if (from == PosUnit::Entity || to == PosUnit::Entity) return std::nullopt;
  if (index > text_len_in(state, from)) return std::nullopt;
  std::uint64_t unicode = counts_code_points(from) ? index : state.rope().index_convert(index, from);
  if (counts_code_points(to)) return unicode;
  return state.rope().index_of(unicode, to);
}

base::Result<void, KelmError> check_code_point_boundary(RichtextState& state, std::uint64_t pos, PosUnit unit) {
  if (unit != PosUnit::Bytes && unit != PosUnit::Utf16) return {};
  std::uint64_t len = text_len_in(state, unit);
  // A length equal to the code point count means one unit per code point, so no position can fall
  // inside one and the round trip is spared.
  if (pos > len || len == state.len_unicode()) return {};
  std::optional<std::uint64_t> unicode = convert_text_pos(state, pos, unit, PosUnit::Unicode);
  std::optional<std::uint64_t> back =
      unicode ? convert_text_pos(state, *unicode, PosUnit::Unicode, unit) : std::nullopt;
  // In "a😀", byte 2 gives code point 1 and then byte 1, so it is refused; byte 5 gives 2, then 5
  // again, and passes.
  if (back == pos) return {};
  return base::Err(unit == PosUnit::Bytes ? KelmError::utf8_in_unicode_code_point(pos)
                                          : KelmError::utf16_in_unicode_code_point(pos));
}

namespace {

// Each text chunk with its styles; with `joined`, adjacent chunks of equal styles make one run
// and null-valued styles are left out.
std::vector<TextDeltaItem> text_items(RichtextState& state, bool joined) {
  std::vector<TextDeltaItem> runs;
  RichtextStyledIter it = state.rope().iter_with_styles();
  while (auto item = it.next()) {
    if (!item->elem.is_text() || item->elem.text().byte_len() == 0) continue;
    std::optional<TextAttributes> attributes;
    if (item->styles) {
      for (const auto& [key, set] : *item->styles) {
        if (set.empty() || (joined && set.winner()->value.is_null())) continue;
        // Created at the first style that is kept, so a chunk whose styles are all dropped equals
        // an unstyled one and joins with it.
        if (!attributes) attributes.emplace();
        attributes->emplace(key, set.winner()->value);
      }
    }
    std::string_view text = item->elem.text().bytes();
    if (joined && !runs.empty() && runs.back().attributes == attributes) {
      runs.back().text.append(text);
    } else {
      runs.push_back(TextDeltaItem::insert(std::string(text), std::move(attributes)));
    }
  }
  return runs;
}

}  // namespace

std::vector<TextDeltaItem> richtext_delta_runs(RichtextState& state) { return text_items(state, true); }

std::vector<TextDeltaItem> richtext_chunk_items(RichtextState& state) { return text_items(state, false); }

}  // namespace kelm
