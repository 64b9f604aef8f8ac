// The body of a text container: an ordered rope of text chunks on the shared B-tree, caching per
// subtree the lengths in Unicode scalar values, bytes, UTF-16 code units and entity units, so
// that a position in any unit is found by one root-to-leaf walk.
//
//   kelm::AppendOnlyBytes buffer;
//   kelm::RichtextRope rope;
//   auto [s, e] = buffer.append("hello");
//   rope.insert(0, kelm::TextChunk::make(buffer, s, e, kelm::IdFull{1, 0, 0}));
//   rope.remove(1, 3);   // "ho"
#pragma once

#include <cstdint>
#include <string>

#include "kelm/btree/btree.hpp"
#include "kelm/container/richtext/text_chunk.hpp"

namespace kelm {

struct PosCache {
  std::uint32_t unicode_len = 0;
  std::uint32_t bytes = 0;
  std::uint32_t utf16_len = 0;
  std::uint32_t entity_len = 0;
  PosCache& operator+=(const PosCache& o) {
    unicode_len += o.unicode_len;
    bytes += o.bytes;
    utf16_len += o.utf16_len;
    entity_len += o.entity_len;
    return *this;
  }
  friend bool operator==(const PosCache& a, const PosCache& b) {
    return a.unicode_len == b.unicode_len && a.bytes == b.bytes && a.utf16_len == b.utf16_len &&
           a.entity_len == b.entity_len;
  }
};

class RichtextRope {
 public:
  struct Traits {
    using Agg = PosCache;
    static Agg measure(const TextChunk& c) { return {c.unicode_len, c.byte_len(), c.utf16_len, c.unicode_len}; }
  };
  using Tree = BTree<TextChunk, Traits>;

  std::uint64_t len(IndexKind kind) const;
  std::uint64_t len_unicode() const { return tree_.total().unicode_len; }
  std::uint64_t len_entity() const { return tree_.total().entity_len; }
  bool empty() const { return tree_.empty(); }
  std::size_t chunk_count() const { return tree_.size(); }

  // Inserts a chunk at a Unicode position (at most the length); typing right after a chunk of the
  // same run extends that chunk instead of adding a leaf.
  void insert(std::uint64_t unicode_pos, const TextChunk& chunk);
  // Removes `count` scalar values from a Unicode position; the range must lie inside the text.
  void remove(std::uint64_t unicode_pos, std::uint64_t count);

  // The position of a Unicode position in another unit.
  std::uint64_t index_of(std::uint64_t unicode_pos, IndexKind kind) const;

  std::string to_string() const;
  const Tree& tree() const { return tree_; }

 private:
  Tree tree_;
};

}  // namespace kelm
