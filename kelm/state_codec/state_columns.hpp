// The column layer of encoded container states: tables of length-prefixed columns holding
// bool run-length, value run-length and delta run-length columns, read row by row, and the
// writers of the same forms. Faults are texts ("`Invalid count` during rle decoding", …) that
// the state decoders put behind their own messages.
//
//   kelm::CompactReader in(bytes);
//   WF_TRY(auto columns, kelm::read_column_table(in, 3));       // at least three columns
//   kelm::DeltaColumn<std::uint64_t> peers(columns[0]);
//   WF_TRY(std::optional<std::uint64_t> p, peers.next());       // none once the column ends
//
//   kelm::Bytes out;  kelm::write_column_table(out, {enc_a.finish(), enc_b.finish()});
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "kelm/columnar/columns.hpp"
#include "kelm/core/bytes.hpp"
#include "kelm/state_codec/compact_format.hpp"

namespace kelm {

using ColumnResult = std::string;  // the error text of the column layer

std::string column_byte_error(CompactError error);  // a byte-level fault of a column
std::string column_rle_error(const std::string& message);
std::string column_metadata_error();  // a table or record shorter than its reader needs

// A LEB128 column count (at least min_columns), then the columns, each a LEB128 byte length and
// its bytes. Columns past min_columns are skipped.
base::Result<std::vector<BytesView>, std::string> read_column_table(CompactReader& in, std::size_t min_columns);
// The same, reading only the first `columns` columns: the bytes of any further column are not
// read (a record of one field, whose reader stops there).
base::Result<std::vector<BytesView>, std::string> read_leading_columns(CompactReader& in, std::size_t columns);
// A record's LEB128 field count, which must be at least min_fields.
base::Result<void, std::string> read_field_count(CompactReader& in, std::uint64_t min_fields);
void write_column_table(Bytes& out, std::initializer_list<Bytes> columns);

class BoolColumn {
 public:
  explicit BoolColumn(BytesView bytes) : in_(bytes) {}
  base::Result<std::optional<bool>, std::string> next();

 private:
  CompactReader in_;
  bool value_ = true;  // flipped before the first run, which is a run of false
  std::uint64_t left_ = 0;
};

// Runs of a signed zigzag count: n > 0 one value for n rows, n < 0 -n values.
template <class V>
class ValueRunColumn {
 public:
  explicit ValueRunColumn(BytesView bytes) : in_(bytes) {}
  base::Result<std::optional<V>, std::string> next();
  // The rest of the current run at once: a value and how many rows hold it (1 for a literal);
  // none once the column ends.
  base::Result<std::optional<std::pair<V, std::uint64_t>>, std::string> next_run();
  // The values up to the first run header that cannot be read, and at most max_values of them.
  std::vector<V> read_up_to(std::size_t max_values);

 private:
  base::Result<V, CompactError> read_value();
  CompactReader in_;
  std::int64_t run_left_ = 0, literal_left_ = 0;
  V run_value_{};
};

// What the rest of a column held: the rows read before it ended, and the fault that ended it.
struct ColumnRest {
  std::uint64_t rows = 0;
  std::optional<std::string> fault;
};

// A value run-length column of differences; rows are the running sums, which must fit T.
template <class T>
class DeltaColumn {
 public:
  explicit DeltaColumn(BytesView bytes) : runs_(bytes) {}
  base::Result<std::optional<T>, std::string> next();
  // Reads the rest of the column a run at a time, as many next() calls would, without the
  // cost of a row per call.
  ColumnRest skip_rest();

 private:
  ValueRunColumn<i128> runs_;
  i128 sum_ = 0;
};

// A plain column of unsigned numbers: a LEB128 count, then each value as LEB128.
base::Result<std::vector<std::uint64_t>, std::string> read_plain_u64_column(BytesView bytes);
Bytes write_plain_u64_column(const std::vector<std::uint64_t>& values);

// Delta run-length bytes of a sequence of integers.
template <class It>
Bytes encode_delta_column(It begin, It end) {
  DeltaRleEncoder enc;
  for (; begin != end; ++begin) enc.append(static_cast<i128>(*begin));
  return enc.finish();
}

}  // namespace kelm
