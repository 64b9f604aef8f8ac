// Reading the envelope of a file's declared version and carrying its show to the current schema.
//
// The migration chain. Every generation's show is its own type (`v0_10_2::ShowFile`, ...). A
// step takes the show of one generation by value and returns the next generation's show; it has
// no failure path:
//
//   v0_10_3::ShowFile migrate_v0_10_2_to_v0_10_3(v0_10_2::ShowFile show);
//
// Next to its steps each generation module offers the overload
//
//   migrations::CurrentShow carry_forward(vX::ShowFile show);   // = carry_forward(migrate_vX_to_next(show))
//
// so that one call runs every remaining step (`CurrentShow`: the current typed `ShowFile`, or
// the text of a conversion whose invariant broke, which fails the read as a whole). The early
// generations (V0_7_1 to V0_10_1) end theirs with `migrate_v0_10_1_to_v0_10_2`.
// `read_generation` below reads the envelope of the declared version with that generation's
// show reader, then calls `carry_forward`. Every one of the nineteen versions has its reader;
// an error is the text of the reader's or a conversion's failure.
#pragma once

#include <boost/json/value.hpp>

#include <string>

#include "base/result.hpp"
#include "common/showfile/backend_data.hpp"
#include "common/showfile/schema_version.hpp"
#include "common/show/show_file.hpp"

namespace wrenfold {

struct MigratedEnvelope {
  ShowFile show;
  std::string pdf_base64;
  BackendData backend_data;
};

base::Result<MigratedEnvelope, std::string> read_generation(FileSchemaVersion version, const boost::json::value& raw);

}  // namespace wrenfold
