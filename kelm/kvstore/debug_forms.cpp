#include "kelm/kvstore/debug_forms.hpp"

namespace kelm {
namespace {

using F = DebugForm;

F bytes_form(const Bytes& bytes) {
  std::vector<F> items;
  for (std::uint8_t b : bytes) items.push_back(F::unsigned_number(b));
  return F::list(std::move(items));
}

}  // namespace

DebugForm debug_form(CompressionType type) { return F::atom(type == CompressionType::LZ4 ? "LZ4" : "None"); }

DebugForm debug_form(const BlockMeta& meta) {
  return F::record("BlockMeta", {{"offset", F::unsigned_number(meta.offset)},
                                 {"is_large", F::boolean(meta.is_large)},
                                 {"compression_type", debug_form(meta.compression)},
                                 {"first_key", bytes_form(meta.first_key)},
                                 {"last_key", F::optional(meta.last_key, bytes_form)}});
}

DebugForm debug_form(const BloomFilter& filter) {
  std::vector<F> words;
  for (std::uint64_t w : filter.bits()) words.push_back(F::unsigned_number(w));
  return F::record("BloomFilter", {{"bits", F::list(std::move(words))}, {"bit_len", F::unsigned_number(filter.bit_len())}});
}

}  // namespace kelm
