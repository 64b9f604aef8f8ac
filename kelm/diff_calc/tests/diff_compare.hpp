// Comparing a calculator's batch with calc_document_diff's: text and list diffs in their normal
// form (neighbouring runs that continue each other joined), every other container by kind, and
// the states both batches give from one start.
#pragma once

#include <algorithm>
#include <string>

#include "diff_peers.hpp"
#include "kelm/diff_calc/diff_calculator.hpp"

namespace kelm::test {

inline std::string id_text(const IdFull& id) {
  return std::to_string(id.counter) + "@" + std::to_string(id.peer) + "L" + std::to_string(id.lamport);
}

inline std::string canonical(const ChunkDelta& delta) {
  std::string out;
  std::string run;
  std::optional<IdFull> next;  // the id the open text run continues with
  auto close = [&] {
    if (!run.empty()) out += "i'" + run + "' ";
    run.clear();
    next.reset();
  };
  for (const auto& item : delta.items()) {
    if (item.is_retain()) {
      close();
      out += "r" + std::to_string(item.len) + " ";
      continue;
    }
    if (item.del > 0) {
      close();
      out += "d" + std::to_string(item.del) + " ";
    }
    if (!item.value.elem) continue;
    const RichtextElement& e = *item.value.elem;
    if (!e.is_text()) {
      close();
      const RichtextStyleOp& op = *e.anchor().style;
      out += std::string(e.anchor().anchor_type == AnchorType::Start ? "s" : "e") + "(" + op.key + "@" +
             std::to_string(op.counter) + "/" + std::to_string(op.peer) + ") ";
      continue;
    }
    const TextChunk& c = e.text();
    if (!next || !(next->peer == c.id.peer && next->counter == c.id.counter && next->lamport == c.id.lamport)) {
      close();
      run = id_text(c.id) + ":";
    }
    run += std::string(c.bytes());
    next = IdFull{c.id.peer, c.id.lamport + c.unicode_len, c.id.counter + static_cast<Counter>(c.unicode_len)};
  }
  close();
  return out;
}

// A list diff's items as they stand, values included.
inline std::string list_items_text(const ListRawDiff& diff) {
  std::string out;
  for (const ListRawItem& item : diff) {
    if (item.kind == ListRawItem::Kind::Retain) {
      out += "r" + std::to_string(item.n) + " ";
    } else if (item.kind == ListRawItem::Kind::Delete) {
      out += "d" + std::to_string(item.n) + " ";
    } else {
      out += "i" + id_text(item.id) + "[";
      for (std::uint32_t i = item.start; i < item.end; ++i) out += debug_string((*item.values)[i]) + ",";
      out += "] ";
    }
  }
  return out;
}

inline std::string canonical(ListRawDiff diff) {
  normalize_list_diff(diff);
  return list_items_text(diff);
}

// One line per container in index order: texts and lists in their normal form, every other
// container as `other` writes it.
template <class Other>
std::string normal_lines(const DocumentDiff& batch, Other other) {
  std::vector<const ContainerDiff*> diffs;
  for (const ContainerDiff& d : batch.diffs) diffs.push_back(&d);
  std::sort(diffs.begin(), diffs.end(),
            [](const ContainerDiff* a, const ContainerDiff* b) { return a->idx.to_u32() < b->idx.to_u32(); });
  std::string out;
  for (const ContainerDiff* d : diffs) {
    out += std::to_string(d->idx.to_u32()) + ": ";
    if (const auto* text = std::get_if<ChunkDelta>(&d->diff)) {
      out += canonical(*text);
    } else if (const auto* list = std::get_if<ListRawDiff>(&d->diff)) {
      out += canonical(*list);
    } else {
      out += other(*d);
    }
    out += "\n";
  }
  return out;
}

// Every container but texts and lists by kind only.
inline std::string canonical(const DocumentDiff& batch) {
  return normal_lines(batch, [](const ContainerDiff& d) { return "kind " + std::to_string(d.diff.index()); });
}

}  // namespace kelm::test
