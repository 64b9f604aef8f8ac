// The exact form of a batch, for calculations that must agree bit for bit: every container's
// diff in batch order, each item as the diff holds it (no joining), counters to the last bit.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

#include "diff_compare.hpp"
#include "kelm/container/movable_list/debug_forms.hpp"
#include "kelm/container/tree/debug_forms.hpp"

namespace kelm::test {

inline std::string exact(const ChunkDelta& delta) {
  std::string out;
  for (const auto& item : delta.items()) {
    if (item.is_retain()) {
      out += "r" + std::to_string(item.len) + " ";
      continue;
    }
    if (item.del > 0) out += "d" + std::to_string(item.del) + " ";
    if (!item.value.elem) continue;
    const RichtextElement& e = *item.value.elem;
    if (e.is_text()) {
      out += "i" + id_text(e.text().id) + "'" + std::string(e.text().bytes()) + "' ";
    } else {
      const RichtextStyleOp& op = *e.anchor().style;
      out += std::string(e.anchor().anchor_type == AnchorType::Start ? "s" : "e") + "(" + op.key + "@" +
             std::to_string(op.counter) + "/" + std::to_string(op.peer) + "=" + debug_string(op.value) + ") ";
    }
  }
  return out;
}

inline std::string exact(const ListRawDiff& diff) { return list_items_text(diff); }

inline std::string exact(const MapDelta& delta) {
  std::vector<std::string> keys;
  for (const auto& [key, _] : delta) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  std::string out;
  for (const std::string& key : keys) {
    const auto& v = delta.at(key);
    out += key + "=";
    if (!v) {
      out += "gone ";
      continue;
    }
    out += (v->value ? debug_string(*v->value) : std::string("deleted")) + "@L" + std::to_string(v->lamp) + "/" +
           std::to_string(v->peer) + " ";
  }
  return out;
}

inline std::string exact(const CounterDiff& d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", d.delta);
  return buf;
}
inline std::string exact(const MovableListInnerDelta& d) { return debug_form(d).plain(); }
inline std::string exact(const TreeDelta& d) { return tree_delta_debug_string(d); }
inline std::string exact(const UnknownDiff&) { return "unknown"; }

inline std::string exact(const DocumentDiff& batch) {
  std::string out;
  for (const ContainerDiff& d : batch.diffs) {
    out += std::to_string(d.idx.to_u32()) + ": " + std::visit([](const auto& x) { return exact(x); }, d.diff) + "\n";
  }
  return out;
}

// Texts and lists in their normal form (a kept tracker cuts its spans differently), the rest
// exactly, one line per container in index order.
inline std::string normal_else_exact(const DocumentDiff& batch) {
  return normal_lines(batch, [](const ContainerDiff& d) { return std::visit([](const auto& x) { return exact(x); }, d.diff); });
}

}  // namespace kelm::test
