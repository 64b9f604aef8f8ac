/*
 * Reads and writes the column tables of container states and decodes their columns row by row. A
 * table reader first splits the input into borrowed byte views; each column reader then walks one
 * view and keeps the state of its current run between calls. DeltaColumn sits on a ValueRunColumn
 * of i128 and adds up what it yields. The row readers return an empty optional at the end of a
 * column and an error for bad data, and a header cut off by the end of input counts as the end.
 */
#include "kelm/state_codec/state_columns.hpp"

#include <algorithm>
#include <limits>

#include "kelm/columnar/column_error.hpp"

namespace kelm {

namespace {

constexpr i128 kI128Max = static_cast<i128>(~u128(0) >> 1);
constexpr i128 kI128Min = -kI128Max - 1;

// Tests against the limit minus b, because signed overflow in a + b would be undefined. Clamping
// still leaves a sum outside the range of every T used here, so the range check catches it.
i128 i128_saturating_add(i128 a, i128 b) {
  if (b > 0 && a > kI128Max - b) return kI128Max;
  if (b < 0 && a < kI128Min - b) return kI128Min;
  return a + b;
}

}  // namespace

std::string column_byte_error(CompactError error) {
  return "Column reader failed: " + std::string(compact_error_text(error));
}
std::string column_rle_error(const std::string& message) {
  return column_error_text(ColumnErrorKind::RleDecode, message);
}
std::string column_metadata_error() { return column_byte_error(CompactError::Custom); }

namespace {

// Both table readers share this loop. With skip_further the columns past min_columns are read and
// discarded, so the cursor ends after the whole table and a truncated extra column is an error.
// Without it the cursor stops right after the wanted columns.
base::Result<std::vector<BytesView>, std::string> read_columns(CompactReader& in, std::size_t min_columns,
                                                               bool skip_further) {
  auto count = in.read_u64();
  if (!count) return base::Err(column_byte_error(count.error()));
  if (*count < min_columns) return base::Err(column_metadata_error());
  std::vector<BytesView> columns;
  // Reserves for the caller's number, not the stored count, which the input controls.
  columns.reserve(min_columns);
  const std::uint64_t read = skip_further ? *count : min_columns;
  for (std::uint64_t i = 0; i < read; ++i) {
    auto column = in.read_bytes();
    if (!column) return base::Err(column_byte_error(column.error()));
    if (i < min_columns) columns.push_back(*column);
  }
  return columns;
}

}  // namespace

base::Result<std::vector<BytesView>, std::string> read_column_table(CompactReader& in, std::size_t min_columns) {
  return read_columns(in, min_columns, true);
}

base::Result<std::vector<BytesView>, std::string> read_leading_columns(CompactReader& in, std::size_t columns) {
  return read_columns(in, columns, false);
}

// More fields than min_fields are accepted, and the reader is left at the first of them.
base::Result<void, std::string> read_field_count(CompactReader& in, std::uint64_t min_fields) {
  auto count = in.read_u64();
  if (!count) return base::Err(column_byte_error(count.error()));
  if (*count < min_fields) return base::Err(column_metadata_error());
  return {};
}

void write_column_table(Bytes& out, std::initializer_list<Bytes> columns) {
  write_uleb128(out, columns.size());
  for (const Bytes& column : columns) write_leb128_prefixed_bytes(out, BytesView(column));
}

base::Result<std::optional<bool>, std::string> BoolColumn::next() {
  // Runs alternate between the two values, so each length flips value_. A zero length only flips,
  // hence the loop: lengths 2, 0, 3 yield five equal rows.
  while (left_ == 0) {
    if (in_.empty()) return std::optional<bool>();
    auto len = in_.read_u64();
    if (!len) {
      if (len.error() == CompactError::UnexpectedEnd) return std::optional<bool>();
      return base::Err(column_byte_error(len.error()));
    }
    if (*len > std::uint64_t(kMaxRleCount)) {
      return base::Err(column_rle_error(" decode Rle count is too large : " + std::to_string(*len)));
    }
    value_ = !value_;
    left_ = *len;
  }
  --left_;
  return std::optional<bool>(value_);
}

template <>
base::Result<std::uint64_t, CompactError> ValueRunColumn<std::uint64_t>::read_value() {
  return in_.read_u64();
}
template <>
base::Result<i128, CompactError> ValueRunColumn<i128>::read_value() {
  return in_.read_i128();
}

template <class V>
base::Result<std::optional<V>, std::string> ValueRunColumn<V>::next() {
  // A positive header is a run and a negative one a literal group: 3 then 7 yields 7, 7, 7, while
  // -2 then 4, 9 yields 4, 9. A new header is read only when both counters are zero.
  if (run_left_ == 0 && literal_left_ == 0) {
    if (in_.empty()) return std::optional<V>();
    auto header = in_.read_i64();
    if (!header) {
      if (header.error() == CompactError::UnexpectedEnd) return std::optional<V>();
      return base::Err(column_byte_error(header.error()));
    }
    std::int64_t n = *header;
    if (n == 0) return base::Err(column_rle_error("Invalid count"));
    // Negated as unsigned, since negating the smallest int64 would overflow.
    std::uint64_t magnitude = n < 0 ? std::uint64_t(0) - std::uint64_t(n) : std::uint64_t(n);
    if (magnitude > std::uint64_t(kMaxRleCount)) {
      return base::Err(column_rle_error(" decode Rle count is too large : " + std::to_string(magnitude)));
    }
    if (n > 0) {
      auto v = read_value();
      if (!v) return base::Err(column_byte_error(v.error()));
      run_value_ = *v;
      run_left_ = n;
    } else {
      literal_left_ = -n;
    }
  }
  if (run_left_ > 0) {
    --run_left_;
    return std::optional<V>(run_value_);
  }
  // Inside a literal group a missing value is an error, unlike a missing header, because the group
  // has promised more rows.
  auto v = read_value();
  if (!v) return base::Err(column_byte_error(v.error()));
  --literal_left_;
  return std::optional<V>(*v);
}

// Takes the next row through next() and then claims whatever is left of its run. A run of five 7s
// gives (7, 5), or (7, 3) once two rows have been read; literals come out one at a time as runs of
// 1.
template <class V>
base::Result<std::optional<std::pair<V, std::uint64_t>>, std::string> ValueRunColumn<V>::next_run() {
  WF_TRY(std::optional<V> first, next());
  if (!first) return std::optional<std::pair<V, std::uint64_t>>();
  std::uint64_t rows = 1;
  if (run_left_ > 0) {
    rows += static_cast<std::uint64_t>(run_left_);
    run_left_ = 0;
  }
  return std::optional<std::pair<V, std::uint64_t>>(std::pair<V, std::uint64_t>(*first, rows));
}

template <class V>
std::vector<V> ValueRunColumn<V>::read_up_to(std::size_t max_values) {
  std::vector<V> out;
  while (out.size() < max_values) {
    auto v = next();
    // The end of the column and a fault both stop the loop, so the caller gets the good values but
    // cannot tell which happened.
    if (!v || !*v) break;
    out.push_back(**v);
  }
  return out;
}

// The member templates are defined in this source file, so a new value type needs its own
// instantiation here as well as a read_value specialization.
template class ValueRunColumn<std::uint64_t>;
template class ValueRunColumn<i128>;

template <class T>
base::Result<std::optional<T>, std::string> DeltaColumn<T>::next() {
  WF_TRY(std::optional<i128> delta, runs_.next());
  if (!delta) return std::optional<T>();
  // The sum is kept in i128 and checked on each row, so a value that leaves T's range is reported
  // even if a later delta would bring it back.
  sum_ = i128_saturating_add(sum_, *delta);
  if (sum_ < static_cast<i128>(std::numeric_limits<T>::min()) ||
      sum_ > static_cast<i128>(std::numeric_limits<T>::max())) {
    return base::Err(column_rle_error(i128_to_string(sum_) + " cannot be safely converted from the i128 sum"));
  }
  return std::optional<T>(static_cast<T>(sum_));
}

// Counts the remaining rows run by run instead of calling next() for each, so the cost follows the
// stored runs and not the rows they stand for. The division relies on sum_ being within T's range
// on entry.
template <class T>
ColumnRest DeltaColumn<T>::skip_rest() {
  constexpr i128 kMin = static_cast<i128>(std::numeric_limits<T>::min());
  constexpr i128 kMax = static_cast<i128>(std::numeric_limits<T>::max());
  ColumnRest rest;
  while (true) {
    auto run = runs_.next_run();
    if (!run) {
      rest.fault = run.error();
      return rest;
    }
    if (!*run) return rest;
    const auto [delta, rows] = **run;
    // The sum moves one way along a run, so only its last row can be the first out of range:
    // find the first row past the bound, as next() would meet it.
    std::uint64_t good = rows;
    if (delta > 0) {
      // Whole steps that still fit: for uint32 with sum 4294967290 and five rows of delta 2,
      // (4294967295 - 4294967290) / 2 = 2 rows are good.
      good = static_cast<std::uint64_t>(std::min<i128>(rows, (kMax - sum_) / delta));
    } else if (delta < 0) {
      // The smallest i128 has no positive counterpart to divide by. Its step is far larger than
      // the range of T, so no row can fit.
      good = delta == kI128Min ? 0 : static_cast<std::uint64_t>(std::min<i128>(rows, (sum_ - kMin) / -delta));
    }
    sum_ += static_cast<i128>(good) * delta;
    rest.rows += good;
    if (good < rows) {
      // Takes the one failing step, so the message shows the same sum next() would; in the uint32
      // example, 4294967296.
      sum_ = i128_saturating_add(sum_, delta);
      rest.fault = column_rle_error(i128_to_string(sum_) + " cannot be safely converted from the i128 sum");
      return rest;
    }
  }
}

template class DeltaColumn<std::uint64_t>;
template class DeltaColumn<std::uint32_t>;
template class DeltaColumn<std::int32_t>;

// The stored count decides how many values are read; bytes after them are ignored, and too few are
// an error.
base::Result<std::vector<std::uint64_t>, std::string> read_plain_u64_column(BytesView bytes) {
  CompactReader in(bytes);
  auto count = in.read_u64();
  if (!count) return base::Err(column_byte_error(count.error()));
  std::vector<std::uint64_t> values;
  // Every value takes at least one byte, so the remaining bytes bound the reservation.
  values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*count, in.remaining())));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto v = in.read_u64();
    if (!v) return base::Err(column_byte_error(v.error()));
    values.push_back(*v);
  }
  return values;
}

Bytes write_plain_u64_column(const std::vector<std::uint64_t>& values) {
  Bytes out;
  write_uleb128(out, values.size());
  for (std::uint64_t v : values) write_uleb128(out, v);
  return out;
}

}  // namespace kelm
