/*
 * Connects the size-limited file reader, the show codec and the atomic file writer, so that
 * reading is load, decode and warn, and saving is encode straight into the replacement file. Both
 * directions report failures as values, with file trouble marked Io.
 */
#include "app/files/wfx_file/wfx_file.hpp"

#include <spdlog/spdlog.h>

#include "app/files/atomic_file/atomic_file.hpp"

namespace wrenfold {

namespace {

constexpr const char* kReadLogTarget = "app_lib::wfx_file::read_wfx_file";

// A logger named after the reader that writes to wherever the application log goes.
void warn_from_reader(const std::string& text) {
  // The clone shares the default logger's sinks under another name and is not registered, so
  // repeated calls cannot clash over that name.
  auto logger = spdlog::default_logger()->clone(kReadLogTarget);
  logger->warn(text);
}

}  // namespace

base::Result<DecodedWfxFile, ShowFileReadError> read_wfx_file(std::string path, std::size_t max_bytes) {
  auto text = read_file_contents(path, max_bytes);
  if (!text) return base::Err(ShowFileReadError{ShowFileReadError::Kind::Io, std::move(text).error()});
  std::optional<std::string> repair_report;
  auto decoded = decode_wfx_text(*text, &repair_report);
  // A repair is only logged; the caller gets the decoder's result either way.
  if (repair_report) warn_from_reader("Repaired show file references while reading " + path + ": " + *repair_report);
  return decoded;
}

base::Result<ShowFile, std::string> read_show_file_for_merge(const std::string& path) {
  auto read = read_wfx_file(path);
  if (!read) return base::Err("Failed to read WFX file: " + read.error().display());
  return std::move(read->show_file);
}

std::string WriteWfxFileError::display() const {
  return (kind == Kind::Serialize ? "Failed to serialize WFX file: " : "Failed to create or write to file: ") + detail;
}

base::Result<DecodedWfxFile, WriteWfxFileError> write_wfx_file(const std::string& path, DecodedWfxFile file,
                                                               std::string app_version) {
  auto written = replace_file_with(path, [&](FileSink& sink) {
    // Each piece goes to the sink as it is produced, so the whole text is never gathered here.
    write_wfx_text(file, app_version, [&sink](std::string_view piece) { sink.write(piece); });
  });
  if (!written) return base::Err(WriteWfxFileError{WriteWfxFileError::Kind::Io, std::move(written).error()});
  return file;
}

}  // namespace wrenfold
