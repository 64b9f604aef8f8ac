/*
 * Reads a document model from JSON, nested as pages, lines and words, and offers two helpers that
 * work on a single line. The traits name the keys of each level, and parse_document_model_json
 * reads the whole tree through them, passing on the reader's error text as it is.
 */
#include "common/cue_migration/document_model.hpp"

#include "common/alignment_text/alignment_text.hpp"
#include "common/json/record_codec.hpp"

namespace wrenfold::json {
template <>
struct RecordTraits<ExtractedWord> {
  static constexpr std::string_view name = "ExtractedWord";
  // Every key is required, so one word without baselineY fails the whole document.
  static constexpr auto fields = std::make_tuple(
      required("text", &ExtractedWord::text), required("page", &ExtractedWord::page), required("x", &ExtractedWord::x),
      required("y", &ExtractedWord::y), required("x2", &ExtractedWord::x2), required("y2", &ExtractedWord::y2),
      required("baselineY", &ExtractedWord::baselineY));
};
template <>
struct RecordTraits<ExtractedLine> {
  static constexpr std::string_view name = "ExtractedLine";
  static constexpr auto fields =
      std::make_tuple(required("page", &ExtractedLine::page), required("words", &ExtractedLine::words));
};
template <>
struct RecordTraits<PageModel> {
  static constexpr std::string_view name = "PageModel";
  static constexpr auto fields = std::make_tuple(required("lines", &PageModel::lines));
};
template <>
struct RecordTraits<DocumentModel> {
  static constexpr std::string_view name = "DocumentModel";
  static constexpr auto fields = std::make_tuple(required("pages", &DocumentModel::pages));
};
}  // namespace wrenfold::json

namespace wrenfold {

WF_JSON_RECORD(ExtractedWord)
WF_JSON_RECORD(ExtractedLine)
WF_JSON_RECORD(PageModel)
WF_JSON_RECORD(DocumentModel)

std::string line_text(const ExtractedLine& line) { return alignment::line_text(line); }

// The first word's page takes precedence over the line's own: a line marked 4 whose first word is
// on 5 gives 5. Later words are not consulted. The empty check must come first, since front() on
// an empty vector is undefined.
std::uint32_t effective_page(const ExtractedLine& line) {
  return line.words.empty() ? line.page : line.words.front().page;
}

base::Result<DocumentModel, std::string> parse_document_model_json(std::string_view text) {
  return json::read_json_text<DocumentModel>(text);
}

}  // namespace wrenfold
