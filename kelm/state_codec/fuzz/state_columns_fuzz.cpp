// Hostile column tables of container states: every column reader refuses bad bytes without
// aborting, and what the delta reader accepts is written back to bytes that read the same rows.
// A run header can stand for a billion rows, so each column is read to a bounded row count, as
// the decoders bound it by their tables' row counts.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kelm/state_codec/state_columns.hpp"

namespace {

constexpr std::size_t kMaxRows = 1 << 16;

template <class Column, class T>
bool read_rows(Column column, std::vector<T>& rows) {
  while (rows.size() < kMaxRows) {
    auto row = column.next();
    if (!row) return false;
    if (!*row) return true;
    rows.push_back(**row);
  }
  return false;
}

template <class T>
void delta_round_trip(kelm::BytesView bytes) {
  std::vector<T> rows;
  if (!read_rows(kelm::DeltaColumn<T>(bytes), rows)) return;
  kelm::Bytes again = kelm::encode_delta_column(rows.begin(), rows.end());
  std::vector<T> back;
  if (!read_rows(kelm::DeltaColumn<T>(again), back) || back != rows) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelm::CompactReader in(kelm::BytesView(data, size));
  auto columns = kelm::read_column_table(in, 0);
  if (!columns) return 0;
  for (kelm::BytesView column : *columns) {
    std::vector<bool> flags;
    (void)read_rows(kelm::BoolColumn(column), flags);
    std::vector<std::uint64_t> values;
    (void)read_rows(kelm::ValueRunColumn<std::uint64_t>(column), values);
    (void)kelm::ValueRunColumn<std::uint64_t>(column).read_up_to(kMaxRows);
    (void)kelm::read_plain_u64_column(column);
    delta_round_trip<std::uint64_t>(column);
    delta_round_trip<std::uint32_t>(column);
    delta_round_trip<std::int32_t>(column);
  }
  return 0;
}
