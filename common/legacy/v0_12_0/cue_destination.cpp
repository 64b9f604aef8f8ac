/*
 * Reads a cue destination by trying its two object forms in turn, and writes back the alternative
 * it holds without a tag. The order of the readers matters: an object with the keys of both forms
 * becomes a page position.
 */
#include "common/legacy/v0_12_0/records.hpp"

namespace wrenfold::legacy {

namespace {

// Wraps the alternative in a CueDestination, so that the readers of both forms have one signature
// and fit in one list.
template <class Alternative>
ReadResult<v0_12_0::CueDestination> read_as(const json::value& v) {
  WF_TRY(Alternative alternative, read_record_object<Alternative>(v));
  v0_12_0::CueDestination destination;
  destination.value = std::move(alternative);
  return destination;
}

}  // namespace

ReadResult<v0_12_0::CueDestination> Codec<v0_12_0::CueDestination>::read(const json::value& v) {
  return read_untagged<v0_12_0::CueDestination>(
      v, "CueDestination", {&read_as<v0_12_0::PagePositionDestination>, &read_as<v0_12_0::CueIdDestination>});
}

json::value Codec<v0_12_0::CueDestination>::write(const v0_12_0::CueDestination& destination) {
  return std::visit([](const auto& alternative) -> json::value { return write_record(alternative); },
                    destination.value);
}

}  // namespace wrenfold::legacy

namespace wrenfold::legacy::v0_12_0 {
std::vector<CsvColumn> all_csv_columns() {
  return {CsvColumn::cueNumber, CsvColumn::category, CsvColumn::notes, CsvColumn::description, CsvColumn::pageNumber};
}
}  // namespace wrenfold::legacy::v0_12_0
