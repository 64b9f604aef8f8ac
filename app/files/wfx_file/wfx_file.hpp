// Reading and saving show files on disk.
//
// `read_wfx_file` reads the whole file and decodes it (any schema version, migrated to the
// current show, its references repaired); the file is never written. When the repair changed
// something it logs the warning "Repaired show file references while reading PATH: REPORT"
// under the target app_lib::wfx_file::read_wfx_file. `write_wfx_file` writes the show as it is
// (its cues in the order the show holds them) in the current layout. It streams the text into a
// temporary file beside the target and renames it over the target, where a write in place would
// truncate the target first: a failed or interrupted save then left an empty or half-written
// show file, and the show in it was lost. A failure now leaves an existing file as it was.
#pragma once

#include <cstddef>
#include <string>

#include "app/files/atomic_file/atomic_file.hpp"
#include "base/result.hpp"
#include "common/wfx_codec/wfx_codec.hpp"

namespace wrenfold {

// The largest script PDF a user-chosen file may be (2 GiB, what the import jobs hold at most).
inline constexpr std::size_t kMaxPdfFileBytes = std::size_t{2} << 30;
// What a show file holding a PDF of at most `max_pdf_bytes` may take: the PDF as base64 and
// room for the show's own JSON beside it.
constexpr std::size_t show_file_read_limit(std::size_t max_pdf_bytes) {
  constexpr std::size_t kShowTextRoom = std::size_t{256} << 20;
  if (max_pdf_bytes > (kNoReadLimit - kShowTextRoom) / 4 * 3) return kNoReadLimit;
  return (max_pdf_bytes + 2) / 3 * 4 + kShowTextRoom;
}
inline constexpr std::size_t kMaxShowFileBytes = show_file_read_limit(kMaxPdfFileBytes);

// A file larger than `max_bytes` (or not a regular file: a FIFO or a device is refused without
// waiting) is refused before it is read, as Io.
base::Result<DecodedWfxFile, ShowFileReadError> read_wfx_file(std::string path, std::size_t max_bytes = kMaxShowFileBytes);

// The show of a file read for merging into an open document (its PDF and the rest dropped); a
// failure is "Failed to read WFX file: " followed by the reader's display text.
base::Result<ShowFile, std::string> read_show_file_for_merge(const std::string& path);

struct WriteWfxFileError {
  enum class Kind { Serialize, Io };
  Kind kind = Kind::Io;
  std::string detail;  // the JSON writer's or the system's text

  std::string display() const;
};

// On success hands the input back unchanged.
base::Result<DecodedWfxFile, WriteWfxFileError> write_wfx_file(const std::string& path, DecodedWfxFile file,
                                                               std::string app_version);

}  // namespace wrenfold
