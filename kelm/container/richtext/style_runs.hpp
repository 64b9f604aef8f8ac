// The style runs of a range of text as records with absolute positions: the style range map
// walks the range and calls collect_style_run once per run of uniform styles.
//
//   std::uint64_t pos = range_start;
//   std::vector<kelm::StyleRun> runs;
//   for (auto& [styles, len] : map.segments_in_range(start, end)) kelm::collect_style_run(pos, runs, styles, len);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kelm/container/richtext/style_range_map.hpp"

namespace kelm {

// The winning style of one key over a run.
struct StyleMetaItem {
  Lamport lamport = 0;
  PeerID peer = 0;
  KelmValue value;
  friend bool operator==(const StyleMetaItem&, const StyleMetaItem&) = default;
};
using StyleMeta = std::map<std::string, StyleMetaItem>;

// Per key with at least one style op, the item of its last (winning) op.
StyleMeta to_style_meta(const Styles& styles);

struct StyleRun {
  StyleMeta styles;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const StyleRun&, const StyleRun&) = default;
};

// Appends the run [pos, pos + len) and moves pos to its end.
void collect_style_run(std::uint64_t& pos, std::vector<StyleRun>& runs, const Styles& styles, std::uint64_t len);

}  // namespace kelm
