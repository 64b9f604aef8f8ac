// Column bytes of change blocks from peers: every reader form refuses bad input without aborting,
// and what the strict delta-of-delta reader accepts re-encodes to the same values.
#include <cstdlib>

#include "kelm/columnar/columns.hpp"

// A run of a few bytes may rightly claim millions of values; filling the whole-column limit under
// the sanitizers takes seconds per input, so whole-column reads here stop far below it.
constexpr std::size_t kFuzzColumnValues = std::size_t(1) << 16;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t n = data[0];
  kelm::BytesView bytes(data + 1, size - 1);
  (void)kelm::RleDecoder<std::uint8_t>(bytes).take(n);
  (void)kelm::RleDecoder<std::uint32_t>(bytes).read_all(kFuzzColumnValues);
  (void)kelm::RleDecoder<std::uint64_t>(bytes).take(n);
  kelm::RleDecoder<std::uint32_t> one(bytes);
  for (std::size_t i = 0; i < n; ++i) {
    auto v = one.next();
    if (!v || !*v) break;
  }
  (void)kelm::DeltaRleDecoder<std::uint32_t>(bytes).read_all(kFuzzColumnValues);
  (void)kelm::DeltaRleDecoder<std::int64_t>(bytes).take(n);
  (void)kelm::BoolRleDecoder(bytes).take(n);
  (void)kelm::DeltaOfDeltaDecoder(bytes).take(n);
  (void)kelm::decode_delta_of_delta_u32(bytes, n);
  (void)kelm::read_column_set(bytes);
  auto strict = kelm::decode_delta_of_delta_i64(bytes, n);
  if (strict) {
    kelm::DeltaOfDeltaEncoder enc;
    for (auto v : strict->values) {
      if (!enc.append(v)) return 0;  // values can differ by more than 64 bits allow
    }
    auto again = kelm::decode_delta_of_delta_i64(enc.finish(), n);
    if (!again || again->values != strict->values) std::abort();
  }
  return 0;
}
