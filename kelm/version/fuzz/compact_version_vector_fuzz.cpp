// Version-vector bytes turned into compact vectors: the input is decoded as a version vector;
// when it decodes, the rest of the input drives counter updates on its compact form, checked
// against the plain vector, and clones taken before an update must not see it.
#include <cstdlib>

#include "kelm/version/compact_version_vector.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::BytesView input(data, size);
  auto vv = kelm::decode_version_vector(input);
  if (!vv) return 0;
  kelm::CompactVersionVector cvv = kelm::compact_vv_from_vv(*vv);
  kelm::VersionVector model = *vv;
  kelm::Bytes encoded;
  kelm::encode_version_vector(*vv, encoded);
  // The encoding is canonical for one content, so what follows it in the input starts here.
  std::size_t pos = encoded.size() <= size ? encoded.size() : size;
  for (int step = 0; pos + 2 <= size && step < 256; ++step, pos += 2) {
    kelm::PeerID peer = data[pos] % 8;
    kelm::Counter counter = kelm::Counter(std::int8_t(data[pos + 1]));
    // A clone taken before the update must not see it.
    kelm::CompactVersionVector before = cvv;
    kelm::VersionVector before_model = model;
    kelm::vv_set_counter(cvv, peer, counter);
    model.insert(peer, counter);
    if (kelm::compact_vv_get(cvv, peer) != counter) std::abort();
    if (!(kelm::compact_vv_to_vv(before) == before_model)) std::abort();
  }
  if (!(kelm::compact_vv_to_vv(cvv) == model)) std::abort();
  return 0;
}
