/*
 * Checks how a chosen script file becomes an import job, and which files are refused on the way. A
 * load answers a JSON selection that carries a job id, and the PDF's bytes are then fetched from
 * the job store under that id until the job is consumed. Tests that load files make their own job
 * store, so ids start again from 0 in each. The files are real ones in a temporary folder named
 * after the process id, removed at the end of the test. Refusals are compared by their text, in
 * full or by its beginning.
 */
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

// A one-page PDF with a correct cross-reference table.
std::string one_page_pdf() {
  // The object at index k gets number k + 1, and the references rely on that: catalog 1 points to
  // page tree 2, that to page 3, and that to the empty content stream 4.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length 0 >>\nstream\n\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    // Taken before the object is appended, so it is the position of its "N 0 obj" line. The first
    // is 9, the length of "%PDF-1.4\n".
    offsets.push_back(pdf.size());
    pdf += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The 5 counts the free entry 0 and the four objects. Another object would need this count and
  // the trailer's Size raised together.
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    std::string digits = std::to_string(offset);
    // A cross-reference entry is exactly 20 bytes, which lets a reader find one by multiplication:
    // offset 9 becomes "0000000009 00000 n " and a newline. The space before the newline is part
    // of that length.
    pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  return pdf + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

TEST(PdfImportCommandsTest, ImportCommands) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-import-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string pdf = one_page_pdf();
  // The temporary stream is closed at the end of the statement, so the contents are on file before
  // the load reads them. The capital extension checks that case does not matter.
  std::ofstream(folder / "Script.PDF") << pdf;
  std::ofstream(folder / "notes.txt") << "x";
  std::ofstream(folder / "broken.wfx") << "{";
  PdfImportJobs jobs;
  const auto selection = load_pdf_import_file(jobs, (folder / "Script.PDF").string(), std::nullopt);
  ASSERT_TRUE(selection) << selection.error();
  EXPECT_EQ(*selection, R"({"jobId":"pdf-import-0","fileName":"Script.PDF","filePath":")" +
                            (folder / "Script.PDF").string() + R"("})");
  EXPECT_EQ(*get_pdf_import_bytes(jobs, "pdf-import-0"), text_bytes(pdf));
  // The second fetch shows that reading leaves the job in place; it takes consume to end it.
  EXPECT_EQ(*get_pdf_import_bytes(jobs, "pdf-import-0"), text_bytes(pdf));
  jobs.consume("pdf-import-0");
  EXPECT_EQ(get_pdf_import_bytes(jobs, "pdf-import-0").error(), "PDF import job not found or already consumed");
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "notes.txt").string(), std::nullopt).error(),
            "Please choose a PDF or WFX file.");
  // This file does not exist, yet the answer is about its type: the extension is judged before the
  // file is opened. The missing.pdf case below passes that check and fails on the read.
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "noextension").string(), std::nullopt).error(),
            "Please choose a PDF or WFX file.");
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "missing.pdf").string(), std::nullopt).error(),
            "Unable to read PDF file: No such file or directory (os error 2)");
  // rfind with position 0 matches at the start alone, so this pins the prefix and leaves the JSON
  // reader's own words free.
  EXPECT_EQ(load_pdf_import_file(jobs, (folder / "broken.wfx").string(), std::nullopt).error().rfind(
                "Failed to read WFX file: ", 0),
            0u);
  EXPECT_EQ(jobs.bytes_held(), 0u);  // no job made by the failures
  // Clearing an id that was not handed out has to pass quietly; there is no result to compare.
  clear_pdf_import_job(jobs, "pdf-import-77");
  PendingPdfImportPath pending;
  pending.set("/a.pdf");
  EXPECT_EQ(take_pending_pdf_import(pending), "/a.pdf");
  // Taking the path also empties the slot, so a second take finds nothing.
  EXPECT_EQ(take_pending_pdf_import(pending), std::nullopt);
  // The root path has no last component to use as a name.
  EXPECT_EQ(pdf_file_name_or_default("/"), "PDF");
  std::filesystem::remove_all(folder);
}

// A file that is no readable PDF never becomes an import job, so it can replace no script and
// make no document.
TEST(PdfImportCommandsTest, UnreadablePdfsAreRefused) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-import-bad-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string pdf = one_page_pdf();
  const std::pair<const char*, std::string> cases[] = {
      {"Notes.pdf", "Act one, scene one. Enter Jack.\n"},
      {"Empty.pdf", ""},
      {"Cut.pdf", pdf.substr(0, pdf.size() / 2)},
      {"Header only.pdf", "%PDF-1.7\n%%EOF\n"},
  };
  // Matched to the cases by index, so the two lists must keep the same order. The empty last
  // reason leaves that case checked by its prefix alone.
  const char* reasons[] = {"the file is not a PDF", "the file is empty", "the file is cut short", ""};
  PdfImportJobs jobs;
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    std::ofstream(folder / cases[k].first, std::ios::binary) << cases[k].second;
    const auto refused = load_pdf_import_file(jobs, (folder / cases[k].first).string(), std::nullopt);
    ASSERT_FALSE(refused) << cases[k].first;
    const std::string prefix = std::string("Cannot use ") + cases[k].first + " as a script: ";
    EXPECT_EQ(refused.error().rfind(prefix + reasons[k], 0), 0u) << refused.error();
  }
  EXPECT_EQ(jobs.bytes_held(), 0u);
  std::filesystem::remove_all(folder);
}

// File names on this system are bytes: one that is not UTF-8 is named "PDF" and its path has the
// bad bytes replaced, so that the selection is valid JSON naming the job it made.
TEST(PdfImportCommandsTest, AFileNameThatIsNotUtf8) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-import-bytes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The letter after an escape matters: a hex escape takes in as many hex digits as follow, and
  // "r" is not one, so the byte ends at fe.
  const std::string path = folder.string() + "/Sc\xff\xfeript.pdf";
  std::ofstream(path, std::ios::binary) << one_page_pdf();
  PdfImportJobs jobs;
  const auto selection = load_pdf_import_file(jobs, path, std::nullopt);
  ASSERT_TRUE(selection) << selection.error();
  const auto parsed = json::parse_json_text(*selection);
  ASSERT_TRUE(parsed.ok()) << parsed.error().text();
  EXPECT_EQ(parsed->at("fileName").as_string(), "PDF");
  // EF BF BD is U+FFFD in UTF-8, once for each of the two bad bytes.
  EXPECT_EQ(parsed->at("filePath").as_string(), folder.string() + "/Sc\xef\xbf\xbd\xef\xbf\xbdript.pdf");
  EXPECT_EQ(*get_pdf_import_bytes(jobs, std::string(parsed->at("jobId").as_string())), text_bytes(one_page_pdf()));
  std::filesystem::remove_all(folder);
}

// A user-chosen file goes through the one reader: a FIFO named like a PDF is refused at once
// (never waiting for a writer) and a file above the cap before a byte of it is read.
TEST(PdfImportCommandsTest, FifosAndOversizedFilesAreRefusedUnread) {
  const auto folder = std::filesystem::temp_directory_path() / ("wf-import-fifo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto fifo = folder / "x.pdf";
  // Nothing opens the other end, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_pdf_or_wfx_file(fifo.string()).error(), "Unable to read PDF file: Not a regular file");
  const auto show_fifo = folder / "x.wfx";
  ASSERT_EQ(::mkfifo(show_fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_pdf_or_wfx_file(show_fifo.string()).error().rfind("Failed to read WFX file: ", 0), 0u);
  std::ofstream(folder / "big.pdf") << "%PDF-1.4 twelve";
  // The text is 15 bytes long, 8 for the header and 7 for " twelve", against a cap of 8 passed in
  // for this call.
  EXPECT_EQ(read_pdf_or_wfx_file((folder / "big.pdf").string(), 8).error(),
            "Unable to read PDF file: File too large (os error 27): 15 bytes, at most 8 are read");
  // A sparse file past the default cap is refused by its size.
  const auto huge = folder / "huge.pdf";
  std::ofstream(huge).put('%');
  // Growing the file leaves a hole instead of writing data, so one byte over the cap, 2147483648 +
  // 1, costs next to no disk space.
  std::filesystem::resize_file(huge, kMaxPdfFileBytes + 1);
  EXPECT_EQ(read_pdf_or_wfx_file(huge.string()).error(),
            "Unable to read PDF file: File too large (os error 27): 2147483649 bytes, at most 2147483648 are read");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace wrenfold
