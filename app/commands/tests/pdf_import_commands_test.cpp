#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/commands/pdf_import_commands.hpp"
#include "common/json/text_reader.hpp"

namespace wrenfold {
namespace {

std::vector<std::uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(PdfImportCommandsTest, ImportCommands) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Script.PDF") << "%PDF-1.4 fake";
  std::ofstream(folder / "notes.txt") << "x";
  std::ofstream(folder / "broken.wfx") << "{";
  PdfImportJobs jobs;
  const auto selection = load_pdf_import_file(jobs, (folder / "Script.PDF").string(), std::nullopt);
  ASSERT_TRUE(selection) << selection.error();
  EXPECT_EQ(*selection, R"({"jobId":"pdf-import-0","fileName":"Script.PDF","filePath":")" +
                            (folder / "Script.PDF").string() + R"("})");
  EXPECT_EQ(*get_pdf_import_bytes(jobs, "pdf-import-0"), text_bytes("%PDF-1.4 fake"));
  EXPECT_EQ(*get_pdf_import_bytes(jobs, "pdf-import-0"), text_bytes("%PDF-1.4 fake"));
  jobs.consume("pdf-import-0");
  EXPECT_EQ(get_pdf_import_bytes(jobs, "pdf-import-0").error(), "PDF import job not found or already consumed");
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "notes.txt").string(), std::nullopt).error(),
            "Please choose a PDF or WFX file.");
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "noextension").string(), std::nullopt).error(),
            "Please choose a PDF or WFX file.");
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "missing.pdf").string(), std::nullopt).error(),
            "Unable to read PDF file: No such file or directory (os error 2)");
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "broken.wfx").string(), std::nullopt).error().rfind(
                "Failed to read WFX file: ", 0),
            0u);
  EXPECT_EQ(jobs.bytes_held(), 0u);  // no job made by the failures
  clear_pdf_import_job(jobs, "pdf-import-77");
  PendingPdfImportPath pending;
  pending.set("/a.pdf");
  EXPECT_EQ(take_pending_pdf_import(pending), "/a.pdf");
  EXPECT_EQ(take_pending_pdf_import(pending), std::nullopt);
  EXPECT_EQ(pdf_file_name_or_default("/"), "PDF");
  std::filesystem::remove_all(folder);
}

// File names on this system are bytes: one that is not UTF-8 is named "PDF" and its path has the
// bad bytes replaced, so that the selection is valid JSON naming the job it made.
TEST(PdfImportCommandsTest, AFileNameThatIsNotUtf8) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-import-bytes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = folder.string() + "/Sc\xff\xfeript.pdf";
  std::ofstream(path) << "%PDF-1.4 fake";
  PdfImportJobs jobs;
  const auto selection = load_pdf_import_file(jobs, path, std::nullopt);
  ASSERT_TRUE(selection) << selection.error();
  const auto parsed = json::parse_json_text(*selection);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  EXPECT_EQ(parsed->at("fileName").as_string(), "PDF");
  EXPECT_EQ(parsed->at("filePath").as_string(), folder.string() + "/Sc\xef\xbf\xbd\xef\xbf\xbdript.pdf");
  EXPECT_EQ(*get_pdf_import_bytes(jobs, std::string(parsed->at("jobId").as_string())), text_bytes("%PDF-1.4 fake"));
  std::filesystem::remove_all(folder);
}

// A user-chosen file goes through the one reader: a FIFO named like a PDF is refused at once
// (never waiting for a writer) and a file above the cap before a byte of it is read.
TEST(PdfImportCommandsTest, FifosAndOversizedFilesAreRefusedUnread) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-import-fifo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto fifo = folder / "x.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_pdf_or_wfx_file(fifo.string()).error(), "Unable to read PDF file: Not a regular file");
  const auto show_fifo = folder / "x.wfx";
  ASSERT_EQ(::mkfifo(show_fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_pdf_or_wfx_file(show_fifo.string()).error().rfind("Failed to read WFX file: ", 0), 0u);
  std::ofstream(folder / "big.pdf") << "%PDF-1.4 twelve";
  EXPECT_EQ(read_pdf_or_wfx_file((folder / "big.pdf").string(), 8).error(),
            "Unable to read PDF file: File too large (os error 27): 15 bytes, at most 8 are read");
  // A sparse file past the default cap is refused by its size.
  const auto huge = folder / "huge.pdf";
  std::ofstream(huge).put('%');
  std::filesystem::resize_file(huge, kMaxPdfFileBytes + 1);
  EXPECT_EQ(read_pdf_or_wfx_file(huge.string()).error(),
            "Unable to read PDF file: File too large (os error 27): 2147483649 bytes, at most 2147483648 are read");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wrenfold
