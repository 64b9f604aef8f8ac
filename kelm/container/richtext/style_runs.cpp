/*
 * Reduces each key's op set to its winning op and stamps runs with absolute positions, carried
 * from call to call in pos.
 */
#include "kelm/container/richtext/style_runs.hpp"

namespace kelm {

StyleMeta to_style_meta(const Styles& styles) {
  StyleMeta meta;
  for (const auto& [key, set] : styles) {
    if (set.empty()) continue;
    const RichtextStyleOp& op = *set.winner();
    // A winning null value is kept, so an unmark still shows up as an item.
    meta.emplace(key, StyleMetaItem{op.lamport, op.peer, op.value});
  }
  return meta;
}

void collect_style_run(std::uint64_t& pos, std::vector<StyleRun>& runs, const Styles& styles, std::uint64_t len) {
  const std::uint64_t start = pos;
  pos = start + len;
  runs.push_back(StyleRun{to_style_meta(styles), start, pos});
}

}  // namespace kelm
