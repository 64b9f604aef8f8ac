// Op values from change blocks: decoding never aborts and stays within the element budget;
// decoded values re-encode and decode to an equal value.
#include <cstdlib>
#include <vector>

#include "kelm/encoding/value_codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<kelm::InternalString> keys{kelm::InternalString("a"), kelm::InternalString("b"),
                                                      kelm::InternalString("a longer key")};
  kelm::BytesView bytes(data, size);
  kelm::ValueReader reader(bytes, size);
  auto value = kelm::value_decode_top(reader, keys, 7, 3);
  if (!value) return 0;
  kelm::Bytes again;
  std::vector<kelm::InternalString> table;
  kelm::value_encode(again, *value, [&](const kelm::InternalString& k) {
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i] == k) return std::uint64_t(i);
    }
    table.push_back(k);
    return std::uint64_t(table.size() - 1);
  });
  kelm::ValueReader second(again, again.size());
  auto back = kelm::value_decode_top(second, table, 7, 3);
  if (!back || !kelm::value_eq(*back, *value)) std::abort();
  return 0;
}
