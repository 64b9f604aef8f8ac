// Reading and saving show files on disk.
//
// `read_wfx_file` reads the whole file and decodes it (any schema version, migrated to the
// current show, its references repaired); the file is never written. When the repair changed
// something it logs the warning "Repaired show file references while reading PATH: REPORT"
// under the target app_lib::wfx_file::read_wfx_file. `write_wfx_file` streams the current layout
// into a temporary file and replaces the target atomically: a failure leaves an existing file
// as it was. Files list their cues in cue order (common/cues/cue_order.hpp), whatever order the
// show holds them in.
#pragma once

#include <string>

#include "app/atomic_file/atomic_file.hpp"
#include "base/result.hpp"
#include "common/wfx_codec/wfx_codec.hpp"

namespace wrenfold {

// A file larger than `max_bytes` (or not a regular file) is refused before it is read, as Io.
base::Result<DecodedWfxFile, ShowFileReadError> read_wfx_file(std::string path, std::size_t max_bytes = kNoReadLimit);

struct WriteWfxFileError {
  enum class Kind { Serialize, Io };
  Kind kind = Kind::Io;
  std::string detail;  // the JSON writer's or the system's text

  std::string display() const;
};

// On success hands the input back, its cues in cue order.
base::Result<DecodedWfxFile, WriteWfxFileError> write_wfx_file(const std::string& path, DecodedWfxFile file,
                                                               std::string app_version);

}  // namespace wrenfold
