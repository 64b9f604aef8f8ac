/*
 * Joins touching id spans and finds which atoms of a run a version lacks.
 */
#include "kelm/rle/rle.hpp"

namespace kelm {

base::Result<void, MergeFailed> merge_id_span(IdSpan& a, const IdSpan& b) {
  if (a.peer != b.peer || a.counter.end != b.counter.start) return base::Err(MergeFailed{});
  a.counter.end = b.counter.end;
  return {};
}

std::optional<AtomRange> part_not_in(const VersionVector& vv, PeerID peer, Counter counter, std::uint32_t len) {
  auto end = vv.get(peer);
  if (!end || *end <= counter) return AtomRange{0, len};
  // Summed in 64 bits so a large counter cannot wrap; end 5, counter 3, len 4 leaves {2, 4}.
  if (std::int64_t(*end) >= std::int64_t(counter) + len) return std::nullopt;
  return AtomRange{static_cast<std::uint32_t>(std::int64_t(*end) - counter), len};
}

}  // namespace kelm
