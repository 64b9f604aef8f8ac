#include "kelm/container/richtext/richtext_rope.hpp"

#include <algorithm>

#include "kelm/core/panic.hpp"

namespace kelm {
namespace {

std::uint64_t measure_of(const PosCache& c, IndexKind kind) {
  switch (kind) {
    case IndexKind::Bytes: return c.bytes;
    case IndexKind::Utf16: return c.utf16_len;
    case IndexKind::Entity: return c.entity_len;
    case IndexKind::Unicode:
    case IndexKind::Event: return c.unicode_len;
  }
  return c.unicode_len;
}

auto unicode_measure = [](const PosCache& c) { return std::uint64_t{c.unicode_len}; };

}  // namespace

std::uint64_t RichtextRope::len(IndexKind kind) const { return measure_of(tree_.total(), kind); }

void RichtextRope::insert(std::uint64_t unicode_pos, const TextChunk& chunk) {
  if (chunk.unicode_len == 0) return;
  if (unicode_pos > len_unicode()) panic("assertion failed: pos <= self.len_unicode()");
  auto found = tree_.find(unicode_pos, unicode_measure, Bias::Right);
  if (!found) {
    tree_.push_back(chunk);
    return;
  }
  const TextChunk& here = *tree_.get(found->leaf);
  auto offset = static_cast<std::uint32_t>(found->offset);
  if (offset == here.unicode_len && here.can_merge(chunk)) {
    tree_.update(found->leaf, [&](TextChunk& c) { c.merge_right(chunk); });
    return;
  }
  if (offset == 0 && chunk.can_merge(here)) {
    tree_.update(found->leaf, [&](TextChunk& c) { c.merge_left(chunk); });
    return;
  }
  if (offset == 0) {
    tree_.insert_before(found->leaf, chunk);
  } else if (offset == here.unicode_len) {
    Leaf placed = tree_.insert_after(found->leaf, chunk);
    // The chunk after may continue the new one (text typed in front of a split run).
    if (auto next = tree_.next(placed); next && tree_.get(placed)->can_merge(*tree_.get(*next))) {
      TextChunk following = *tree_.get(*next);
      tree_.remove(*next);
      tree_.update(placed, [&](TextChunk& c) { c.merge_right(following); });
    }
  } else {
    TextChunk tail;
    tree_.update(found->leaf, [&](TextChunk& c) { tail = c.split(offset); });
    Leaf tail_leaf = tree_.insert_after(found->leaf, std::move(tail));
    tree_.insert_before(tail_leaf, chunk);
  }
}

void RichtextRope::remove(std::uint64_t unicode_pos, std::uint64_t count) {
  if (unicode_pos + count > len_unicode()) panic("assertion failed: end <= self.len_unicode()");
  while (count > 0) {
    auto found = tree_.find(unicode_pos, unicode_measure, Bias::Left);
    Leaf leaf = found->leaf;
    const TextChunk& here = *tree_.get(leaf);
    auto offset = static_cast<std::uint32_t>(found->offset);
    auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, here.unicode_len - offset));
    if (offset == 0 && take == here.unicode_len) {
      tree_.remove(leaf);
    } else if (offset == 0) {
      tree_.update(leaf, [&](TextChunk& c) { c = c.slice(take, c.unicode_len); });
    } else if (offset + take == here.unicode_len) {
      tree_.update(leaf, [&](TextChunk& c) { c.split(offset); });
    } else {
      TextChunk tail;
      tree_.update(leaf, [&](TextChunk& c) {
        tail = c.split(offset);
        tail = tail.slice(take, tail.unicode_len);
      });
      tree_.insert_after(leaf, std::move(tail));
    }
    count -= take;
  }
}

std::uint64_t RichtextRope::index_of(std::uint64_t unicode_pos, IndexKind kind) const {
  auto found = tree_.find(unicode_pos, unicode_measure, Bias::Right);
  if (!found) return 0;
  const TextChunk& c = *tree_.get(found->leaf);
  auto offset = static_cast<std::uint32_t>(found->offset);
  std::uint64_t before = tree_.prefix(found->leaf, [&](const PosCache& p) { return measure_of(p, kind); });
  if (offset == 0) return before;
  if (kind == IndexKind::Bytes || kind == IndexKind::Utf16) {
    PosCache head = Traits::measure(offset == c.unicode_len ? c : c.slice(0, offset));
    return before + measure_of(head, kind);
  }
  return before + offset;
}

std::string RichtextRope::to_string() const {
  std::string out;
  out.reserve(tree_.total().bytes);
  tree_.for_each([&](Leaf, const TextChunk& c) { out.append(c.bytes()); });
  return out;
}

}  // namespace kelm
